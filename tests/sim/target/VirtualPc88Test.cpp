// The virtual PC-8801 without its line, driven turn by turn: what needs a
// byte-exact moment (an "ABORT" arriving during the last data line), and the
// machine's own failures.

#include "sim/target/VirtualPc88.h"
#include "loader/LoaderProgram.h"
#include "tests/sim/target/TargetTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Keeps what the machine sends; a hook sees each byte as it goes.
class CRecordingLine : public CPc88LineOut {
public:
    void SendByte(std::uint8_t nByte) override {
        m_strSent += static_cast<char>(nByte);
        if (m_onByte) {
            m_onByte();
        }
    }
    bool IsSendBlocked() const override { return false; }

    std::string m_strSent;
    std::function<void()> m_onByte;
};

class VirtualPc88 : public testing::Test {
protected:
    VirtualPc88() { m_machine.SetLineOut(&m_line); }

    void Receive(std::string_view text) {
        for (const char c : text) {
            ASSERT_TRUE(m_machine.ReceiveByte(static_cast<std::uint8_t>(c)));
        }
    }
    // Runs turns until done holds; false when the budget ran out first.
    bool RunUntil(const std::function<bool()>& done, int nTurns = 200000) {
        for (int i = 0; i < nTurns && !done(); ++i) {
            m_machine.Run(64);
        }
        return done();
    }
    bool RunUntilScreenHas(std::string_view text, std::size_t nTimes = 1) {
        return RunUntil([&] { return CountOf(m_machine.GetScreen(), text) >= nTimes; });
    }
    void StartLoader() {
        m_machine.SetRunAfterTakeIn(true);
        Receive(GetLoaderText().substr(0, 200)); // the buffer holds 256 bytes
        std::string_view rest = GetLoaderText().substr(200);
        ASSERT_TRUE(RunUntil([&] {
            while (!rest.empty() && m_machine.ReceiveByte(static_cast<std::uint8_t>(rest[0]))) {
                rest.remove_prefix(1);
            }
            return rest.empty() && CountOf(m_machine.GetScreen(), "Waiting...") == 1;
        })) << m_machine.GetScreen();
    }

    CVirtualPc88 m_machine;
    CRecordingLine m_line;
};

TEST_F(VirtualPc88, AbortArrivingDuringTheLastDataLineReplacesTheCheckSum) {
    StartLoader();
    // The first byte of the last data line, after the header and 511 data lines.
    const std::size_t nLastLineStart = 10 + 511 * 34 + 1;
    m_line.m_onByte = [&] {
        if (m_line.m_strSent.size() == nLastLineStart) {
            Receive("ABORT\r\n");
        }
    };
    Receive(HeaderLine(0x0002));
    ASSERT_TRUE(RunUntilScreenHas("Waiting...", 2));
    const ByteVector block = m_machine.GetMachine().GetRoms().GetBlock(0x0002);
    EXPECT_EQ(m_line.m_strSent, AbortedBlockText(0x0002, block, 512));
    EXPECT_TRUE(m_machine.GetScreen().ends_with("Aborted\r\nWaiting...\r\n"));
}

// A noisy line makes hundreds of aborts in one session; every abort must leave
// the BASIC's stack as it found it, or the loader stops with "Out of memory".
TEST_F(VirtualPc88, AThousandAbortsInOneSessionThenABlockIsStillServedWhole) {
    StartLoader();
    const auto StoppedBasic = [&] {
        return m_machine.GetBasic().GetState() == BasicRunState::Error
                   ? FormatBasicFailure(m_machine.GetBasic().GetFailure())
                   : std::string();
    };
    constexpr RomBlockCode code = 0x0701;
    constexpr std::size_t nFirstDataLineEnd = 10 + 34;
    for (int nAbort = 0; nAbort < 1000; ++nAbort) {
        m_line.m_strSent.clear();
        const std::size_t nScreenBefore = m_machine.GetScreen().size();
        Receive(HeaderLine(code));
        ASSERT_TRUE(RunUntil([&] {
            return m_line.m_strSent.size() >= nFirstDataLineEnd || !StoppedBasic().empty();
        })) << "abort "
            << nAbort;
        ASSERT_EQ(StoppedBasic(), "") << "abort " << nAbort;
        // From the PC and from the keyboard in turn: the loop has two ways out.
        if (nAbort % 2 == 0) {
            Receive("ABORT\r\n");
        } else {
            m_machine.PressKey(CVirtualPc88::KEY_ESC);
        }
        ASSERT_TRUE(RunUntil([&] {
            const std::string& strScreen = m_machine.GetScreen();
            return (strScreen.size() > nScreenBefore && strScreen.ends_with("Waiting...\r\n")) ||
                   !StoppedBasic().empty();
        })) << "abort "
            << nAbort;
        ASSERT_EQ(StoppedBasic(), "") << "abort " << nAbort;
        ASSERT_TRUE(m_machine.GetScreen().ends_with("Aborted\r\nWaiting...\r\n"))
            << "abort " << nAbort;
        ASSERT_TRUE(m_line.m_strSent.starts_with(HeaderLine(code)) &&
                    m_line.m_strSent.ends_with("\r\nABORT\r\n"))
            << "abort " << nAbort << ": " << m_line.m_strSent;
    }

    m_line.m_strSent.clear();
    const std::size_t nScreenBefore = m_machine.GetScreen().size();
    Receive(HeaderLine(0x0002));
    ASSERT_TRUE(RunUntil([&] {
        return (m_machine.GetScreen().size() > nScreenBefore &&
                m_machine.GetScreen().ends_with("Waiting...\r\n")) ||
               !StoppedBasic().empty();
    }));
    ASSERT_EQ(StoppedBasic(), "");
    EXPECT_EQ(m_line.m_strSent,
              BlockText(0x0002, m_machine.GetMachine().GetRoms().GetBlock(0x0002)));
}

TEST_F(VirtualPc88, DirectStatementThatFailsDoesNotStartTheProgram) {
    m_machine.SetRunAfterTakeIn(true);
    Receive("10 PRINT \"RAN\"\r\nBEP\r\n");
    ASSERT_TRUE(RunUntilScreenHas("Ok"));
    EXPECT_EQ(m_machine.GetScreen(), "Syntax error\r\nOk\r\n");
    Receive("BEEP\r\n");
    ASSERT_TRUE(RunUntilScreenHas("RAN"));
    EXPECT_EQ(m_machine.GetScreen(), "Syntax error\r\nOk\r\nOk\r\nRAN\r\nOk\r\n");
    EXPECT_EQ(m_machine.GetBeepStatementCount(), 1);
}

TEST_F(VirtualPc88, RoutineThatFailsInTheZ80HangsTheBasicAndSaysWhere) {
    // 2000h lies in the N88-BASIC ROM, where the machine provides no routine.
    Receive("10 DEF USR0=&H2000:A=USR0(1):PRINT \"AFTER\"\r\nRUN\r\n");
    ASSERT_TRUE(RunUntil([&] { return !m_machine.GetMachineFault().empty(); }));
    EXPECT_NE(m_machine.GetMachineFault().find("2000h"), std::string::npos)
        << m_machine.GetMachineFault();
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(m_machine.Run(64), BasicRunState::Waiting);
    }
    EXPECT_EQ(m_machine.GetScreen().find("AFTER"), std::string::npos);
}

} // namespace
