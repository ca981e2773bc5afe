// Why the check of the kept blocks did not finish, in the user's words: each
// end and each fault of a failed answer has its own.

#include "desktop/JournalCheckText.h"

#include <gtest/gtest.h>

namespace {

TEST(JournalCheckTextTest, EachEndAndFaultIsWordedAsItHappened) {
    const struct {
        MachineCheckEnd nEnd;
        BlockAnswerFault nFault;
        const char* pszPortCause;
        const char* pszText;
    } cases[] = {
        {MachineCheckEnd::TargetAborted, {}, "", "相手のマシンが中止したでおさる"},
        {MachineCheckEnd::PortFailed, {}, "", "エラー：ポートが使えなくなったでおさる"},
        {MachineCheckEnd::PortFailed,
         {},
         "/dev/ttyUSB0: unplugged",
         "エラー：ポートが使えなくなったでおさる\n/dev/ttyUSB0: unplugged"},
        {MachineCheckEnd::Failed, BlockAnswerFault::NoAnswer, "",
         "応答なしでおさる。速度とローダーを確かめ、回線のチェックをするでおさる"},
        {MachineCheckEnd::Failed, BlockAnswerFault::OutputHeld, "",
         "応答なしでおさる。速度とローダーを確かめ、回線のチェックをするでおさる"},
        {MachineCheckEnd::Failed, BlockAnswerFault::BadCheckSum, "",
         "エラー：チェックサムが不正でおさる"},
        {MachineCheckEnd::Failed, BlockAnswerFault::BadData, "", "エラー：データが不正でおさる"},
        {MachineCheckEnd::Failed, BlockAnswerFault::WrongBlock, "", "エラー：データが不正でおさる"},
        {MachineCheckEnd::Cancelled, {}, "", ""},
    };
    for (const auto& c : cases) {
        CMachineCheckResult result;
        result.nEnd = c.nEnd;
        result.nCode = 0x0000;
        result.failure.nFault = c.nFault;
        EXPECT_EQ(DescribeJournalCheckFailure(result, c.pszPortCause), c.pszText)
            << static_cast<int>(c.nEnd) << " " << static_cast<int>(c.nFault);
    }
}

} // namespace
