// Why a check of the kept blocks ended, in the words the desktop forms show:
// each failure by its own cause, written out here so that a changed or
// emptied text fails; the ends that are no failure have none.

#include "desktop/JournalCheckText.h"

#include <gtest/gtest.h>

namespace {

TEST(JournalCheckTextTest, EachFailureIsToldByItsOwnCause) {
    const auto failed = [](BlockAnswerFault nFault) {
        CMachineCheckResult result;
        result.nEnd = MachineCheckEnd::Failed;
        result.failure.nFault = nFault;
        return result;
    };
    const auto ended = [](MachineCheckEnd nEnd) {
        CMachineCheckResult result;
        result.nEnd = nEnd;
        return result;
    };
    const std::string strNoAnswer =
        "応答なしでおさる。速度とローダーを確かめ、回線のチェックをするでおさる";
    const struct {
        const char* pszName;
        CMachineCheckResult result;
        std::string strPortCause;
        std::string strExpected;
    } cases[] = {
        {"no answer", failed(BlockAnswerFault::NoAnswer), "", strNoAnswer},
        {"our output held", failed(BlockAnswerFault::OutputHeld), "", strNoAnswer},
        {"bad checksum", failed(BlockAnswerFault::BadCheckSum), "",
         "エラー：チェックサムが不正でおさる"},
        {"bad data", failed(BlockAnswerFault::BadData), "", "エラー：データが不正でおさる"},
        {"wrong block", failed(BlockAnswerFault::WrongBlock), "", "エラー：データが不正でおさる"},
        {"the machine aborted", ended(MachineCheckEnd::TargetAborted), "",
         "相手のマシンが中止したでおさる"},
        {"the port stopped", ended(MachineCheckEnd::PortFailed), "COM3: the device is gone",
         "エラー：ポートが使えなくなったでおさる\nCOM3: the device is gone"},
        {"the port stopped, no cause", ended(MachineCheckEnd::PortFailed), "",
         "エラー：ポートが使えなくなったでおさる"},
        {"the same machine", ended(MachineCheckEnd::SameMachine), "", ""},
        {"another machine", ended(MachineCheckEnd::BlockDiffers), "", ""},
        {"cancelled", ended(MachineCheckEnd::Cancelled), "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DescribeJournalCheckFailure(c.result, c.strPortCause), c.strExpected)
            << c.pszName;
    }
}

} // namespace
