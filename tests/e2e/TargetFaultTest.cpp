// The virtual PC-8801's faults against the receive command without retries:
// each ends the command with its own error and exit code, no image file is
// written or changed, and the blocks that did arrive are used by the next
// command of the same run.

#include "cli/CliLine.h"
#include "cli/ReceiveCommand.h"
#include "tests/e2e/E2eSupport.h"

#include <gmock/gmock.h>

using ::testing::HasSubstr;

namespace {

// Block 0000 is lines 1 to 514 (header, 512 data lines, checksum); line 600
// is a data line of block 0001.
constexpr int FAULT_LINE = 600;

struct CFaultCase {
    const char* pszName;
    void (*fnSetFault)(CLineFaultOptions&);
    ExitCode nExpected;
    const char* pszMessage;
    bool bLineSurvives; // a next command can still be served
};

class TargetFaultTest : public ::testing::TestWithParam<CFaultCase> {
protected:
    // One receive command of the run: all fifteen files into m_out.
    ExitCode Receive(int nRetries, std::ostringstream& err) {
        CConsole console(m_out, err, false);
        CReceiveJob job;
        job.fileTypes.resize(ROM_FILE_TYPE_COUNT);
        std::iota(job.fileTypes.begin(), job.fileTypes.end(), 0u);
        job.strDevice = m_session->GetLinePath();
        job.nRetries = nRetries;
        job.dTimeoutSeconds = 1;
        return RunReceive(m_doc, m_port, m_loop, console, job);
    }

    std::ostringstream m_out;
    CTempDir m_dir;
    CVeltrinDoc m_doc;
    CEventLoop m_loop;
    std::optional<CTargetSession> m_session;
    CSerialPort m_port;
};

TEST_P(TargetFaultTest, EndsTheCommandAndKeepsTheBlocksForTheNext) {
    CLineFaultOptions faults;
    GetParam().fnSetFault(faults);
    m_session.emplace(faults);
    ASSERT_TRUE(m_session->IsStarted()) << m_session->GetError();
    m_port.m_hNotifyWnd = &m_loop;
    std::string strError;
    ASSERT_TRUE(OpenSerialLine(m_port, m_session->GetLinePath(), 9600, strError)) << strError;
    std::ostringstream err;
    CConsole console(m_out, err, false);
    ASSERT_EQ(SendLoader(m_port, m_loop, console, m_session->GetLinePath(), 10), ExitCode::Success);
    ASSERT_TRUE(m_session->WaitUntilReady()) << m_session->Target().GetStatus().strScreen;
    m_doc.SetOutputDirectory(m_dir.Path());
    WriteFileBytes(m_dir.Path() / "N88.ROM", ByteVector{'o', 'l', 'd'});

    EXPECT_EQ(Receive(0, err), GetParam().nExpected) << err.str();

    EXPECT_THAT(err.str(), HasSubstr(GetParam().pszMessage));
    EXPECT_THAT(err.str(), HasSubstr("; no file written"));
    EXPECT_EQ(FilesIn(m_dir.Path()), std::vector<std::string>{"N88.ROM"});
    EXPECT_EQ(ReadFileBytes(m_dir.Path() / "N88.ROM"), ByteVector({'o', 'l', 'd'}));
    int nHeld = 0;
    for (RomFileType type = 0; type <= 8; ++type) {
        for (int i = 0; i < GetFileBlockCount(type); ++i) {
            nHeld += m_doc.HasBlock(GetFileBlockCode(type, i)) ? 1 : 0;
        }
    }
    EXPECT_GE(nHeld, 1);
    if (!GetParam().bLineSurvives) {
        return;
    }

    std::ostringstream nextErr;
    const ExitCode nNext = Receive(3, nextErr);
    // The progress is over the whole dump, the kept blocks counted done.
    EXPECT_THAT(nextErr.str(), HasSubstr("receive: " + std::to_string(nHeld) + "/" +
                                         std::to_string(ROM_BLOCK_TOTAL) + " blocks"));
    EXPECT_THAT(nextErr.str(), HasSubstr("veltrin-cli: received " +
                                         std::to_string(ROM_BLOCK_TOTAL - nHeld) + " blocks in "));
    const CVirtualTargetStatus status = m_session->Target().GetStatus();
    ASSERT_EQ(nNext, ExitCode::Success)
        << nextErr.str() << "the PC-8801's screen:\n"
        << status.strScreen << "\n"
        << status.strBasicFailure << status.strMachineFault << status.strLineClosed
        << (status.bHeldByPeer ? "(held by XOFF)" : "") << ", " << m_port.GetSendCount()
        << " bytes not sent";
    for (RomFileType type = 0; type < ROM_FILE_TYPE_COUNT; ++type) {
        EXPECT_EQ(ReadFileBytes(m_dir.Path() / GetRomFileName(type)),
                  IndependentImage(m_session->Target().GetRoms(), type))
            << GetRomFileName(type);
    }
}

// The byte faults are drawn from a seeded sequence over the bytes the
// machine sends, so each row meets the same first fault on every run. A
// corrupted byte stays within seven bits and here turns a hex digit into
// another, so the line keeps its form and only the sum disagrees; a dropped
// or an extra byte lands in a data line here and changes its length, which
// no line of a block has.
INSTANTIATE_TEST_SUITE_P(
    Faults, TargetFaultTest,
    ::testing::Values(
        CFaultCase{"CorruptedBytes",
                   [](CLineFaultOptions& f) {
                       f.nSeed = 3;
                       f.dCorruptRate = 1e-5;
                   },
                   ExitCode::Transfer, "): bad checksum; no file written", true},
        CFaultCase{"DroppedBytes",
                   [](CLineFaultOptions& f) {
                       f.nSeed = 3;
                       f.dDropRate = 1e-5;
                   },
                   ExitCode::Transfer,
                   "): bad data (a line that does not belong to the block): the header came "
                   "right, then a damaged line (noise on the line); no file written",
                   true},
        CFaultCase{"InsertedBytes",
                   [](CLineFaultOptions& f) {
                       f.nSeed = 3;
                       f.dInsertRate = 1e-5;
                   },
                   ExitCode::Transfer,
                   "): bad data (a line that does not belong to the block): the header came "
                   "right, then a damaged line (noise on the line); no file written",
                   true},
        CFaultCase{"Silence", [](CLineFaultOptions& f) { f.nStopAfterLine = FAULT_LINE; },
                   ExitCode::Stalled,
                   "block 0001 (N88): no new byte of the block for 1 s: the answer stalled "
                   "part-way, after the header and ",
                   false},
        CFaultCase{"TargetAbort", [](CLineFaultOptions& f) { f.nAbortAtLine = FAULT_LINE; },
                   ExitCode::Transfer, "the target machine abandoned block 0001 (N88)", true},
        CFaultCase{"Escape", [](CLineFaultOptions& f) { f.nEscapeAtLine = FAULT_LINE; },
                   ExitCode::Transfer, "the target machine abandoned block 0001 (N88)", true},
        CFaultCase{"LineVanishes", [](CLineFaultOptions& f) { f.nVanishAtLine = FAULT_LINE; },
                   ExitCode::Device,
                   "the device has hung up (reading ended; was it unplugged?); no file written",
                   false}),
    [](const auto& testInfo) { return std::string(testInfo.param.pszName); });

} // namespace
