// The fast loader text on the virtual PC-8801 and its strict BASIC, turn by
// turn: both kinds of request, the ways out between lines, and the standard
// loader's silence on a fast request.

#include "loader/LoaderProgram.h"
#include "sim/basic/BasicError.h"
#include "sim/target/VirtualPc88.h"
#include "tests/sim/target/TargetTestSupport.h"
#include "tests/support/FastLineReference.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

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

class FastLoaderTarget : public testing::Test {
protected:
    FastLoaderTarget() { m_machine.SetLineOut(&m_line); }

    void Receive(std::string_view text) {
        for (const char c : text) {
            ASSERT_TRUE(m_machine.ReceiveByte(static_cast<std::uint8_t>(c)));
        }
    }
    bool RunUntil(const std::function<bool()>& done, int nTurns = 200000) {
        for (int i = 0; i < nTurns && !done() && Stopped().empty(); ++i) {
            m_machine.Run(64);
        }
        return done();
    }
    std::string Stopped() const {
        return m_machine.GetBasic().GetState() == BasicRunState::Error
                   ? FormatBasicFailure(m_machine.GetBasic().GetFailure())
                   : std::string();
    }
    // Waits until the loader is back at "Waiting..." for the nth time.
    bool RunUntilWaiting(std::size_t nTimes) {
        return RunUntil([&] { return CountOf(m_machine.GetScreen(), "Waiting...") >= nTimes; });
    }
    void StartLoader(std::string_view text) {
        m_machine.SetRunAfterTakeIn(true);
        ASSERT_TRUE(RunUntil([&] {
            while (!text.empty() && m_machine.ReceiveByte(static_cast<std::uint8_t>(text[0]))) {
                text.remove_prefix(1);
            }
            return text.empty() && CountOf(m_machine.GetScreen(), "Waiting...") == 1;
        })) << m_machine.GetScreen()
            << Stopped();
        m_line.m_strSent.clear();
    }
    ByteVector Block(RomBlockCode nCode) const {
        return m_machine.GetMachine().GetRoms().GetBlock(nCode);
    }

    CVirtualPc88 m_machine;
    CRecordingLine m_line;
};

} // namespace

TEST_F(FastLoaderTarget, AnswersBothKindsOfRequestForEachArea) {
    StartLoader(GetFastLoaderText());
    std::size_t nWaits = 1;
    for (const RomBlockCode nCode : std::initializer_list<RomBlockCode>{
             0x0000, 0x0103, 0x0200, 0x0500, 0x0600, 0x070F, 0x0801}) {
        m_line.m_strSent.clear();
        Receive("FAST:" + fastref::HexCode(nCode) + "\r\n");
        ASSERT_TRUE(RunUntilWaiting(++nWaits)) << Stopped();
        EXPECT_EQ(m_line.m_strSent, fastref::BlockText(nCode, Block(nCode))) << std::hex << nCode;

        m_line.m_strSent.clear();
        Receive(HeaderLine(nCode));
        ASSERT_TRUE(RunUntilWaiting(++nWaits)) << Stopped();
        EXPECT_EQ(m_line.m_strSent, BlockText(nCode, Block(nCode))) << std::hex << nCode;
    }
}

// "ABORT" from the PC and ESC at the machine end a fast block between two
// lines, after the line under way, and the loader serves the next request.
TEST_F(FastLoaderTarget, AbortAndEscEndAFastBlockBetweenLines) {
    StartLoader(GetFastLoaderText());
    constexpr RomBlockCode nCode = 0x0701;
    const std::string strWhole = fastref::BlockText(nCode, Block(nCode));
    const std::size_t nHeader = strWhole.find("\r\n") + 2;
    const std::size_t nLine = 325;
    const struct {
        const char* pszName;
        std::function<void()> interrupt;
    } cases[] = {
        {"ABORT from the PC", [&] { Receive("ABORT\r\n"); }},
        {"ESC at the machine", [&] { m_machine.PressKey(CVirtualPc88::KEY_ESC); }},
    };
    std::size_t nWaits = 1;
    for (const auto& c : cases) {
        m_line.m_strSent.clear();
        // During the second data line: the line goes out whole, then the block ends.
        m_line.m_onByte = [&] {
            if (m_line.m_strSent.size() == nHeader + nLine + 10) {
                c.interrupt();
            }
        };
        Receive("FAST:0701\r\n");
        ASSERT_TRUE(RunUntilWaiting(++nWaits)) << c.pszName << Stopped();
        m_line.m_onByte = nullptr;
        EXPECT_EQ(m_line.m_strSent, strWhole.substr(0, nHeader + 2 * nLine) + "ABORT\r\n")
            << c.pszName;
        EXPECT_TRUE(m_machine.GetScreen().ends_with("Aborted\r\nWaiting...\r\n")) << c.pszName;
    }
    m_line.m_strSent.clear();
    Receive("FAST:0701\r\n");
    ASSERT_TRUE(RunUntilWaiting(++nWaits)) << Stopped();
    EXPECT_EQ(m_line.m_strSent, strWhole);
}

// The standard loader acts only on "ABORT" and "ROM:": a fast request gets
// no answer, and the "ROM:" request after it is served as ever.
TEST_F(FastLoaderTarget, TheStandardLoaderIgnoresAFastRequest) {
    StartLoader(GetLoaderText());
    Receive("FAST:0000\r\n");
    for (int i = 0; i < 2000; ++i) {
        m_machine.Run(64);
    }
    EXPECT_EQ(m_line.m_strSent, "");
    EXPECT_EQ(CountOf(m_machine.GetScreen(), "Reading..."), 0u);
    Receive(HeaderLine(0x0000));
    ASSERT_TRUE(RunUntilWaiting(2)) << Stopped();
    EXPECT_EQ(m_line.m_strSent, BlockText(0x0000, Block(0x0000)));
}
