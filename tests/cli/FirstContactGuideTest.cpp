// send-loader guiding a first contact, in-process on a pseudo-terminal with
// the user's keyboard as a stream: the steps at the machine, the wait for
// Enter, and the steps after the send; none of it when no one is watching.

#include "cli/CliMain.h"
#include "cli/LoaderCommands.h"
#include "tests/serial/SerialTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

class FirstContactGuideTest : public ::testing::Test {
protected:
    // send-loader on the pty, err a terminal or not, Enter read from pInput.
    ExitCode SendLoader(bool bTerminal, std::istream* pInput, bool bNoWait = false) {
        std::vector<const char*> argv = {
            "veltrin-cli", "send-loader", "--device", m_pty.SlavePath().c_str(), "--baud", "19200"};
        if (bNoWait) {
            argv.push_back("--no-wait");
        }
        return RunCli(static_cast<int>(argv.size()), argv.data(), m_out, m_err, bTerminal, pInput);
    }
    bool LoaderArrived() {
        return m_pty.IsReadableWithin(std::chrono::milliseconds(0)) &&
               m_pty.Read(GetLoaderSendText().size()) == GetLoaderSendText();
    }

    CPtyPair m_pty;
    std::ostringstream m_out;
    std::ostringstream m_err;
};

TEST_F(FirstContactGuideTest, SaysTheStepsWaitsForEnterThenSaysWhatFollows) {
    ASSERT_TRUE(m_pty.IsValid());
    std::istringstream enter("\n");

    EXPECT_EQ(SendLoader(true, &enter), ExitCode::Success) << m_err.str();

    EXPECT_TRUE(LoaderArrived());
    const std::string strErr = m_err.str();
    const std::size_t nBefore =
        strErr.find("  2. In N88-BASIC type  LOAD \"COM:N71XN\"  and press");
    const std::size_t nPrompt = strErr.find("Press Enter here to send the loader");
    const std::size_t nAfter = strErr.find("\"Direct statement in file\": that is its normal end");
    ASSERT_NE(nBefore, std::string::npos) << strErr;
    EXPECT_LT(nBefore, nPrompt);
    EXPECT_LT(nPrompt, nAfter);
    EXPECT_THAT(strErr, HasSubstr("Set its RS-232C speed to 19200 bit/s"));
    EXPECT_THAT(strErr,
                HasSubstr("\"Initializing...\", beeps three times and shows \"Waiting...\""));
    EXPECT_THAT(strErr,
                HasSubstr("veltrin-cli check --device " + m_pty.SlavePath() + " --baud 19200\n"));
}

TEST_F(FirstContactGuideTest, InputThatEndsAtThePromptSendsNothing) {
    ASSERT_TRUE(m_pty.IsValid());
    std::istringstream nothing;

    EXPECT_EQ(SendLoader(true, &nothing), ExitCode::Interrupted);

    EXPECT_THAT(m_err.str(), HasSubstr("input ended; nothing sent"));
    EXPECT_FALSE(m_pty.IsReadableWithin(std::chrono::milliseconds(0)));
}

// No keyboard, or the option that says so: the send goes at once. No one at
// a terminal: no steps either, so logs and scripts stay as they were.
TEST_F(FirstContactGuideTest, SendsAtOnceWithoutAKeyboardOrWithNoWait) {
    ASSERT_TRUE(m_pty.IsValid());
    std::istringstream unread("\n");
    const struct {
        bool bTerminal;
        std::istream* pInput;
        bool bNoWait;
        bool bSteps;
    } rows[] = {
        {true, nullptr, false, true}, {true, &unread, true, true}, {false, &unread, false, false}};
    for (const auto& row : rows) {
        m_err.str("");
        EXPECT_EQ(SendLoader(row.bTerminal, row.pInput, row.bNoWait), ExitCode::Success);
        EXPECT_TRUE(LoaderArrived());
        EXPECT_EQ(m_err.str().find("LOAD \"COM:N71XN\"") != std::string::npos, row.bSteps);
        EXPECT_THAT(m_err.str(), Not(HasSubstr("Press Enter")));
    }
    EXPECT_EQ(unread.tellg(), 0) << "Enter was waited for";
}

} // namespace
