// The check of the kept blocks before a resume, in-process against a
// scripted target on a fake clock: the first lines of one block per area
// compared and each answer stopped, another machine's area refused, and a
// line that only brings noise ends by the time-out.

#include "cli/MachineCheck.h"
#include "rom/BlockJournal.h"
#include "tests/cli/ScriptedTarget.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// The smallest kept block of the N88-BASIC and N-BASIC areas.
constexpr RomBlockCode CHECKED[] = {0x0000, 0x0100};

class MachineCheckTest : public ::testing::Test {
protected:
    MachineCheckTest() {
        m_target.m_hNotifyWnd = &m_loop;
        m_target.m_pClock = &m_clock;
        m_job.strDevice = "/dev/ttyFAKE";
        m_job.dTimeoutSeconds = 2;
        m_job.nRetries = 0;
        for (const RomBlockCode nCode : CHECKED) {
            m_kept[nCode] = m_target.m_roms.GetBlock(nCode);
        }
    }

    std::optional<ExitCode> Check() {
        std::vector<CKeptBlock> kept;
        for (const RomBlockCode nCode : CHECKED) {
            kept.push_back({nCode, &m_kept.at(nCode)});
        }
        const std::optional<ExitCode> nResult = CheckSameMachine(
            m_target, m_loop, m_console, m_job, kept, "DIR/.veltrin-blocks", m_clock);
        EXPECT_FALSE(m_clock.m_bRanOut) << "the check would have waited for ever";
        return nResult;
    }

    CEventLoop m_loop;
    CFakeWaitClock m_clock;
    CScriptedTarget m_target;
    std::ostringstream m_out;
    std::ostringstream m_err;
    CConsole m_console{m_out, m_err, false};
    CReceiveJob m_job;
    BlockMap m_kept;
};

TEST_F(MachineCheckTest, TheSameMachineIsAskedForOneBlockOfEachAreaEachStoppedEarly) {
    EXPECT_EQ(Check(), std::nullopt) << m_err.str();
    EXPECT_THAT(m_target.m_requests, ElementsAre(0x0000, 0x0100));
    EXPECT_EQ(m_target.m_nAborts, 2);
    EXPECT_EQ(m_target.m_nLostRequests, 0);
}

// Two machines of one model share the N88-BASIC ROM; the N-BASIC area tells them apart.
TEST_F(MachineCheckTest, AMachineWhoseSecondAreaDiffersIsRefused) {
    m_target.SetFault(1, TargetFault::OtherBlock);
    EXPECT_EQ(Check(), ExitCode::Transfer);
    EXPECT_THAT(m_err.str(), HasSubstr("DIR/.veltrin-blocks: block 0100 (N) from /dev/ttyFAKE "
                                       "differs from the copy kept there"));
    EXPECT_THAT(m_err.str(), HasSubstr("--fresh"));
}

// Noise is no byte of the block: the time-out of the block still runs out.
TEST_F(MachineCheckTest, ALineOfNoiseEndsByTheTimeOut) {
    m_target.SetFault(0, TargetFault::Noise);
    EXPECT_EQ(Check(), ExitCode::Transfer);
    EXPECT_THAT(m_err.str(), HasSubstr("block 0000 (N88): no answer from the target machine"));
}

} // namespace
