// Whole dumps with the fast loader on the virtual PC-8801: veltrin-cli sends
// it, finds out by itself that it runs, and the files equal those the
// standard loader gives. Faults on the line are retried and never give a
// wrong image.

#include "tests/e2e/E2eSupport.h"
#include "tests/support/ChildProcess.h"

#include <gmock/gmock.h>

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

class FastDumpTest : public ::testing::Test {
protected:
    int RunCli(std::vector<std::string> args) {
        args.insert(args.begin(), VELTRIN_CLI_PATH);
        m_cli.emplace();
        if (!m_cli->Start(args)) {
            return -1;
        }
        return m_cli->Wait();
    }
    void SendFastLoader(CTargetSession& session) {
        ASSERT_TRUE(session.IsStarted()) << session.GetError();
        ASSERT_EQ(RunCli({"send-loader", "--fast", "--device", session.GetLinePath()}), 0)
            << m_cli->Err();
        ASSERT_TRUE(session.WaitUntilReady()) << session.Target().GetStatus().strScreen;
    }
    int ReceiveAll(CTargetSession& session, const std::filesystem::path& out, int nRetries) {
        return RunCli({"receive", "--device", session.GetLinePath(), "--all", "--out", out.string(),
                       "--retries", std::to_string(nRetries)});
    }

    CTempDir m_out;
    std::optional<CChildProcess> m_cli;
};

} // namespace

TEST_F(FastDumpTest, AllFifteenFilesEqualThoseOfTheStandardLoader) {
    CTargetSession fast;
    SendFastLoader(fast);
    ASSERT_EQ(ReceiveAll(fast, m_out.Path(), 0), 0) << m_cli->Err();
    EXPECT_THAT(m_cli->Err(), HasSubstr("the fast loader answers"));
    EXPECT_THAT(m_cli->Err(), Not(HasSubstr("no answer to a fast request")));

    CTargetSession standard;
    ASSERT_EQ(RunCli({"send-loader", "--device", standard.GetLinePath()}), 0) << m_cli->Err();
    ASSERT_TRUE(standard.WaitUntilReady());
    CTempDir standardOut;
    ASSERT_EQ(ReceiveAll(standard, standardOut.Path(), 0), 0) << m_cli->Err();
    EXPECT_THAT(m_cli->Err(), HasSubstr("no answer to a fast request"));

    for (RomFileType type = 0; type < ROM_FILE_TYPE_COUNT; ++type) {
        const ByteVector image = ReadFileBytes(m_out.Path() / GetRomFileName(type));
        EXPECT_EQ(image, IndependentImage(fast.Target().GetRoms(), type)) << GetRomFileName(type);
        EXPECT_EQ(image, ReadFileBytes(standardOut.Path() / GetRomFileName(type)))
            << GetRomFileName(type);
    }
}

// Corrupted, dropped and extra characters: each bad block is refused and
// asked again. The target abandoning a block ends the command, as with the
// standard loader, and the next command resumes. Every file written is right.
TEST_F(FastDumpTest, FaultsOnTheLineAreRetriedAndNeverGiveAWrongImage) {
    const struct {
        const char* pszName;
        void (*fnSetFault)(CLineFaultOptions&);
        bool bRetried; // else the first command ends and the second finishes
    } cases[] = {
        {"corrupted", [](CLineFaultOptions& f) { f.dCorruptRate = 2e-5; }, true},
        {"dropped", [](CLineFaultOptions& f) { f.dDropRate = 2e-5; }, true},
        {"inserted", [](CLineFaultOptions& f) { f.dInsertRate = 2e-5; }, true},
        {"ABORT in place of a line", [](CLineFaultOptions& f) { f.nAbortAtLine = 40; }, false},
        {"ESC at the machine", [](CLineFaultOptions& f) { f.nEscapeAtLine = 40; }, false},
    };
    for (const auto& c : cases) {
        CLineFaultOptions faults;
        faults.nSeed = 11;
        c.fnSetFault(faults);
        CTargetSession session(faults);
        SendFastLoader(session);
        CTempDir out;
        if (c.bRetried) {
            ASSERT_EQ(ReceiveAll(session, out.Path(), 5), 0) << c.pszName << "\n" << m_cli->Err();
            EXPECT_THAT(m_cli->Err(), HasSubstr("requesting it again")) << c.pszName;
        } else {
            ASSERT_EQ(ReceiveAll(session, out.Path(), 5), 4) << c.pszName << "\n" << m_cli->Err();
            EXPECT_EQ(FilesIn(out.Path()), std::vector<std::string>{".veltrin-blocks"})
                << c.pszName;
            ASSERT_EQ(ReceiveAll(session, out.Path(), 5), 0) << c.pszName << "\n" << m_cli->Err();
        }
        for (RomFileType type = 0; type < ROM_FILE_TYPE_COUNT; ++type) {
            EXPECT_EQ(ReadFileBytes(out.Path() / GetRomFileName(type)),
                      IndependentImage(session.Target().GetRoms(), type))
                << c.pszName << ": " << GetRomFileName(type);
        }
    }
}
