// The machine check as a front end without a loop of its own drives it: the
// bytes handed over as they would arrive, time made up at each call, nothing
// waited for. The paths a window takes that the command's tests do not: a
// cancel mid-answer or while the machine settles, a port lost meanwhile,
// and the wake-up times that stand in for the command's waiting.

#include "dump/MachineCheck.h"
#include "tests/support/ProtocolText.h"
#include "tests/support/RomPatterns.h"
#include "tests/support/ScriptedSerialPort.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::ElementsAre;

namespace {

using namespace std::chrono_literals;

constexpr RomBlockCode FIRST = 0x0000;
constexpr RomBlockCode SECOND = 0x0100;

struct CRetry {
    RomBlockCode nCode;
    BlockAnswerFault nFault;
    RomBlockCode nAnsweredCode;
    int nRetry, nRetries;
    bool operator==(const CRetry&) const = default;
};

class CRecordingListener : public CMachineCheckListener {
public:
    void OnProgress(const CMachineCheckProgress& progress) override {
        m_progress.push_back(progress);
    }
    void OnRetry(RomBlockCode nCode, const CBlockAnswerFailure& failure, int nRetry,
                 int nRetries) override {
        m_retries.push_back({nCode, failure.nFault, failure.nAnsweredCode, nRetry, nRetries});
    }

    std::vector<CMachineCheckProgress> m_progress;
    std::vector<CRetry> m_retries;
};

class MachineCheckExchangeTest : public ::testing::Test {
protected:
    MachineCheckExchangeTest() {
        m_settings.nRetries = 1;
        m_settings.dTimeoutSeconds = 2;
        m_settings.quietTime = 100ms;
        m_settings.settleLimit = 1000ms;
    }

    CMachineCheck& Start(std::vector<RomBlockCode> codes) {
        std::vector<CKeptBlock> kept;
        for (const RomBlockCode nCode : codes) {
            kept.push_back({nCode, &m_blocks.emplace(nCode, PatternBlock(nCode)).first->second});
        }
        m_pCheck = std::make_unique<CMachineCheck>(m_port, kept, m_settings, &m_listener);
        m_pCheck->Start(m_now);
        return *m_pCheck;
    }
    // Bytes from the machine at now.
    void Arrive(const std::string& strBytes) {
        m_port.QueueBurst(strBytes);
        m_pCheck->OnSerialReceived(m_now);
    }
    // The header and the first lines of the kept block's copy: enough to compare.
    std::string FirstLines(RomBlockCode nCode) {
        return HeaderLine(nCode) + DataLines(PatternBlock(nCode), 0, MACHINE_CHECK_BYTES);
    }

    CScriptedSerialPort m_port;
    CMachineCheckSettings m_settings;
    CRecordingListener m_listener;
    std::map<RomBlockCode, ByteVector> m_blocks;
    std::unique_ptr<CMachineCheck> m_pCheck;
    MachineCheckClock::time_point m_now{1h};
};

// A silent first answer, its retry after the quiet time, then both areas
// match; each wait is the wake time the check names, reached by OnTimer.
TEST_F(MachineCheckExchangeTest, ATimeOutAndItsRetryRunOnTheWakeTimesAlone) {
    CMachineCheck& check = Start({FIRST, SECOND});
    EXPECT_EQ(m_port.TakeSent(), "ROM:0000\r\n");
    EXPECT_EQ(check.GetWakeTime(), m_now + 2s);

    m_pCheck->OnTimer(m_now + 1s); // early: nothing happens
    EXPECT_EQ(m_port.TakeSent(), "");
    m_now += 2s;
    m_pCheck->OnTimer(m_now);
    EXPECT_THAT(m_listener.m_retries,
                ElementsAre(CRetry{FIRST, BlockAnswerFault::NoAnswer, NO_BLOCK_CODE, 1, 1}));
    EXPECT_EQ(m_port.TakeSent(), "ABORT\r\n"); // in case the machine sends unheard
    // A silent machine never answers that "ABORT": the quiet time ends the wait.
    EXPECT_EQ(check.GetWakeTime(), m_now + 100ms);
    m_now += 100ms;
    m_pCheck->OnTimer(m_now);
    EXPECT_EQ(m_port.TakeSent(), "ROM:0000\r\n");

    Arrive(FirstLines(FIRST));
    EXPECT_EQ(m_port.TakeSent(), "ABORT\r\n");
    EXPECT_FALSE(check.IsOver());
    Arrive(DataLines(PatternBlock(FIRST), MACHINE_CHECK_BYTES, 16) + "ABORT\r\n");
    EXPECT_EQ(m_port.TakeSent(), "ROM:0100\r\n"); // answered: no need to wait out the quiet
    EXPECT_EQ(check.GetProgress().nBlock, 1);

    Arrive(FirstLines(SECOND));
    Arrive("ABORT\r\n");
    ASSERT_TRUE(check.IsOver());
    EXPECT_EQ(check.GetResult().nEnd, MachineCheckEnd::SameMachine);
    EXPECT_EQ(m_port.TakeSent(), "ABORT\r\n");
    EXPECT_EQ(check.GetWakeTime(), std::nullopt);
    ASSERT_FALSE(m_listener.m_progress.empty());
    EXPECT_FALSE(m_listener.m_progress.back().bOpen);
    EXPECT_EQ(m_listener.m_progress.back().nCode, SECOND);
}

TEST_F(MachineCheckExchangeTest, ACancelMidAnswerSendsAbortAndEndsCancelled) {
    CMachineCheck& check = Start({FIRST});
    m_port.TakeSent();
    Arrive(HeaderLine(FIRST) + DataLines(PatternBlock(FIRST), 0, 80));
    EXPECT_TRUE(check.GetProgress().bOpen);
    EXPECT_EQ(check.GetProgress().nBytes, 80);

    check.Cancel();

    ASSERT_TRUE(check.IsOver());
    EXPECT_EQ(check.GetResult().nEnd, MachineCheckEnd::Cancelled);
    EXPECT_EQ(check.GetResult().nCode, FIRST);
    EXPECT_EQ(m_port.TakeSent(), "ABORT\r\n");
    EXPECT_FALSE(check.GetProgress().bOpen);
    EXPECT_EQ(check.GetWakeTime(), std::nullopt);
    Arrive(DataLines(PatternBlock(FIRST), 80, 16) + "ABORT\r\n"); // late bytes change nothing
    EXPECT_EQ(m_port.TakeSent(), "");
}

// While the machine settles after our "ABORT", a cancel or a lost port ends
// the check without a further request; a verdict reached before still stands.
struct CSettlingCase {
    const char* pszName;
    bool bOtherMachine; // the first lines differ from the kept copy
    bool bPortFails;    // else the user cancels
    MachineCheckEnd nEnd;
};

class MachineCheckSettlingTest : public MachineCheckExchangeTest,
                                 public ::testing::WithParamInterface<CSettlingCase> {};

TEST_P(MachineCheckSettlingTest, EndsWithoutAFurtherRequest) {
    const CSettlingCase& row = GetParam();
    CMachineCheck& check = Start({FIRST, SECOND});
    ByteVector answer = PatternBlock(FIRST);
    if (row.bOtherMachine) {
        answer[100] ^= 0x5A;
    }
    Arrive(HeaderLine(FIRST) + DataLines(answer, 0, MACHINE_CHECK_BYTES));
    EXPECT_EQ(m_port.TakeSent(), "ROM:0000\r\nABORT\r\n");
    ASSERT_FALSE(check.IsOver());
    EXPECT_EQ(check.GetWakeTime(), m_now + 100ms);

    if (row.bPortFails) {
        m_port.SimulateFailure(SerialError::DeviceGone, "gone");
        check.OnSerialFailed();
    } else {
        check.Cancel();
    }

    ASSERT_TRUE(check.IsOver());
    EXPECT_EQ(check.GetResult().nEnd, row.nEnd);
    EXPECT_EQ(check.GetResult().nCode, FIRST);
    EXPECT_EQ(m_port.TakeSent(), ""); // one "ABORT" is out already
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MachineCheckSettlingTest,
    ::testing::Values(
        CSettlingCase{"CancelAfterAMatch", false, false, MachineCheckEnd::Cancelled},
        CSettlingCase{"PortLostAfterAMatch", false, true, MachineCheckEnd::PortFailed},
        CSettlingCase{"CancelAfterADifference", true, false, MachineCheckEnd::BlockDiffers},
        CSettlingCase{"PortLostAfterADifference", true, true, MachineCheckEnd::BlockDiffers}),
    [](const ::testing::TestParamInfo<CSettlingCase>& row) { return row.param.pszName; });

// A damaged header digit reads as another block's answer: the failure names it.
TEST_F(MachineCheckExchangeTest, AWrongBlockWithNoRetryLeftNamesTheAnswer) {
    m_settings.nRetries = 0;
    CMachineCheck& check = Start({FIRST});
    Arrive(BlockText(0x0001, PatternBlock(FIRST)));

    ASSERT_TRUE(check.IsOver());
    EXPECT_EQ(check.GetResult().nEnd, MachineCheckEnd::Failed);
    EXPECT_EQ(check.GetResult().failure.nFault, BlockAnswerFault::WrongBlock);
    EXPECT_EQ(check.GetResult().failure.nAnsweredCode, 0x0001);
    EXPECT_THAT(m_listener.m_retries, ElementsAre());
}

} // namespace
