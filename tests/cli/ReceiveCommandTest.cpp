// The receive command's loop in-process, against a scripted target and on a
// fake clock: the algorithm shared with the GUI, and the retries, time-out,
// verification and Ctrl-C that the CLI adds. Every wait ends.

#include "cli/ReceiveCommand.h"
#include "rom/RomSetKind.h"
#include "tests/cli/ScriptedTarget.h"
#include "tests/support/IndependentImage.h"
#include "tests/support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

std::vector<RomFileType> FamilyTypes(const char* pszFamily) {
    const RomSetKind kind = *FindRomSetKind(pszFamily);
    std::vector<RomFileType> types;
    for (int row = 0; row < GetRomSetFileCount(kind); ++row) {
        types.push_back(GetRomSetFileType(kind, row));
    }
    return types;
}

ByteVector ReadFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return ByteVector(std::istreambuf_iterator<char>(file), {});
}

// One run of the receive command: document, folder, loop and target.
class ReceiveCommandTest : public ::testing::Test {
protected:
    ReceiveCommandTest() {
        m_doc.SetOutputDirectory(m_dir.Path());
        m_target.m_hNotifyWnd = &m_loop;
        m_target.m_pClock = &m_clock;
        m_job.strDevice = "/dev/ttyFAKE";
        m_job.dTimeoutSeconds = 2;
        // It answers a line per wake-up, so that "ABORT" can come between two.
        m_job.takeInterval = {};
    }

    ExitCode Run(std::vector<RomFileType> types) {
        m_job.fileTypes = std::move(types);
        const ExitCode nCode = RunReceive(m_doc, m_target, m_loop, m_console, m_job, m_clock);
        EXPECT_FALSE(m_clock.m_bRanOut) << "the command would have waited for ever";
        return nCode;
    }

    std::vector<std::string> WrittenFiles() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_dir.Path())) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    CTempDir m_dir;
    CVeltrinDoc m_doc;
    CEventLoop m_loop;
    CFakeWaitClock m_clock;
    CScriptedTarget m_target;
    std::ostringstream m_out;
    std::ostringstream m_err;
    CConsole m_console{m_out, m_err, false};
    CReceiveJob m_job;
};

TEST_F(ReceiveCommandTest, WritesTheFamilyAndListsEachFileWithItsDigests) {
    ASSERT_EQ(Run(FamilyTypes("P88SR")), ExitCode::Success) << m_err.str();

    EXPECT_THAT(m_target.m_requests,
                ElementsAre(0x0000, 0x0001, 0x0002, 0x0003, 0x0100, 0x0101, 0x0102, 0x0103, 0x0200,
                            0x0300, 0x0400, 0x0500, 0x0600, 0x0700));
    EXPECT_EQ(ReadFile(m_dir.Path() / "PC88.ROM"), IndependentImage(m_target.m_roms, 9));
    EXPECT_EQ(ReadFile(m_dir.Path() / "PC88.FNT"), IndependentImage(m_target.m_roms, 10));
    const std::string strPath = (m_dir.Path() / "PC88.ROM").string();
    EXPECT_THAT(m_out.str(), HasSubstr(strPath + "  114688 bytes  crc32 "));
    EXPECT_THAT(m_out.str(), HasSubstr((m_dir.Path() / "PC88.FNT").string() + "  6144 bytes"));
    // Plain progress: the start and one line per block.
    EXPECT_THAT(m_err.str(), HasSubstr("receive: 0/14 blocks  0/114688 bytes  0%"));
    EXPECT_THAT(m_err.str(), HasSubstr("receive: 14/14 blocks  114688/114688 bytes  100%"));
}

// A failed block is requested again only after the target has answered the
// PC's "ABORT" (or gone quiet): a request sent while it still sends is lost.
struct CRetryCase {
    const char* pszName;
    TargetFault nFault;
    const char* pszCause;
};

class ReceiveRetryTest : public ReceiveCommandTest,
                         public ::testing::WithParamInterface<CRetryCase> {};

TEST_P(ReceiveRetryTest, RequestsTheBlockAgainAndCompletes) {
    m_target.SetFault(2, GetParam().nFault);

    ASSERT_EQ(Run({11}), ExitCode::Success) << m_err.str(); // 8801-N88.ROM: blocks 0000-0003

    EXPECT_THAT(m_target.m_requests, ElementsAre(0x0000, 0x0001, 0x0002, 0x0002, 0x0003));
    EXPECT_EQ(m_target.m_nLostRequests, 0);
    EXPECT_EQ(ReadFile(m_dir.Path() / "8801-N88.ROM"), IndependentImage(m_target.m_roms, 11));
    EXPECT_THAT(m_err.str(),
                HasSubstr("/dev/ttyFAKE: block 0002 (N88): " + std::string(GetParam().pszCause)));
    EXPECT_THAT(m_err.str(), HasSubstr("; requesting it again (retry 1 of 3)"));
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ReceiveRetryTest,
    ::testing::Values(CRetryCase{"BadDigit", TargetFault::BadDigit, "bad data"},
                      CRetryCase{"FlippedByte", TargetFault::FlippedByte, "bad checksum"},
                      CRetryCase{"Silence", TargetFault::Silent, "no answer"},
                      CRetryCase{"WrongHeader", TargetFault::WrongHeader,
                                 "the answer came as block 0003 (N88)"}),
    [](const auto& testInfo) { return std::string(testInfo.param.pszName); });

// Without retries each fault ends the command with its own exit code and no
// file; the blocks that arrived stay, and the next command asks only for the rest.
struct CStopCase {
    const char* pszName;
    TargetFault nFault;
    ExitCode nExpected;
    const char* pszMessage;
    int nPcAborts; // "ABORT" lines the PC sends
};

class ReceiveStopTest : public ReceiveCommandTest,
                        public ::testing::WithParamInterface<CStopCase> {};

TEST_P(ReceiveStopTest, EndsWithTheRightCodeAndKeepsTheBlocks) {
    m_job.nRetries = 0;
    m_target.SetFault(2, GetParam().nFault);

    EXPECT_EQ(Run({11}), GetParam().nExpected);

    EXPECT_THAT(m_err.str(), HasSubstr(GetParam().pszMessage));
    EXPECT_THAT(m_err.str(), HasSubstr("no file written"));
    EXPECT_EQ(m_target.m_nAborts, GetParam().nPcAborts);
    EXPECT_THAT(WrittenFiles(), ElementsAre());
    EXPECT_TRUE(m_doc.HasBlock(0x0001));
    EXPECT_FALSE(m_doc.HasBlock(0x0002));

    m_target.m_requests.clear();
    m_err.str("");
    EXPECT_EQ(Run({11}), ExitCode::Success) << m_err.str();
    EXPECT_THAT(m_target.m_requests, ElementsAre(0x0002, 0x0003));
    EXPECT_EQ(m_target.m_nLostRequests, 0);
    EXPECT_EQ(ReadFile(m_dir.Path() / "8801-N88.ROM"), IndependentImage(m_target.m_roms, 11));
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ReceiveStopTest,
    ::testing::Values(
        CStopCase{"BadDigit", TargetFault::BadDigit, ExitCode::Transfer,
                  "/dev/ttyFAKE: block 0002 (N88): bad data", 1},
        CStopCase{"FlippedByte", TargetFault::FlippedByte, ExitCode::Transfer,
                  "/dev/ttyFAKE: block 0002 (N88): bad checksum", 1},
        CStopCase{"Silence", TargetFault::Silent, ExitCode::NoAnswer,
                  "block 0002 (N88): no answer from the target machine for 2 s", 1},
        // The block is not stored as the one its header names: 0003 is asked for later.
        CStopCase{"WrongHeader", TargetFault::WrongHeader, ExitCode::Transfer,
                  "/dev/ttyFAKE: block 0002 (N88): the answer came as block 0003 (N88)", 0},
        CStopCase{"TargetAbort", TargetFault::Abort, ExitCode::Transfer,
                  "the target machine abandoned block 0002 (N88)", 0},
        CStopCase{"LineGone", TargetFault::LineGone, ExitCode::Device,
                  "/dev/ttyFAKE: the device is gone", 1},
        CStopCase{"CtrlC", TargetFault::Interrupt, ExitCode::Interrupted,
                  "interrupted at block 0002 (N88); ABORT sent", 1}),
    [](const auto& testInfo) { return std::string(testInfo.param.pszName); });

// The outcomes of a line that never finishes a wait by itself: each ends,
// and says what happened.
struct CEndlessCase {
    const char* pszName;
    TargetFault nFault;
    int nRetries;
    ExitCode nExpected;
    std::vector<const char*> messages;
    std::vector<const char*> absent;
};

class ReceiveEndlessTest : public ReceiveCommandTest,
                           public ::testing::WithParamInterface<CEndlessCase> {};

TEST_P(ReceiveEndlessTest, EndsAndSaysWhatHappened) {
    m_job.nRetries = GetParam().nRetries;
    m_target.SetFault(2, GetParam().nFault);

    EXPECT_EQ(Run({11}), GetParam().nExpected) << m_err.str();

    for (const char* pszMessage : GetParam().messages) {
        EXPECT_THAT(m_err.str(), HasSubstr(pszMessage));
    }
    for (const char* pszMessage : GetParam().absent) {
        EXPECT_THAT(m_err.str(), Not(HasSubstr(pszMessage)));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ReceiveEndlessTest,
    ::testing::Values(
        // Empty data lines carry no byte: they do not keep the block alive.
        CEndlessCase{"EmptyLinesOnceASecond",
                     TargetFault::Trickle,
                     0,
                     ExitCode::Transfer,
                     {"/dev/ttyFAKE: block 0002 (N88): no new byte of the block for 2 s: the "
                      "header came right, then a damaged line (noise on the line); no file "
                      "written"},
                     {}},
        // A line that never goes quiet after "ABORT" does not hold the command.
        CEndlessCase{"BytesAfterAbort",
                     TargetFault::Babble,
                     0,
                     ExitCode::Transfer,
                     {"block 0002 (N88): bad data",
                      "the line is still busy 1.252 s after ABORT; not waiting longer"},
                     {}},
        // The machine stops for longer than the time-out and answers the PC's
        // "ABORT" only after the next request went out: that "ABORT" is the
        // answer, and the block is asked again. (The time counts the wait for
        // an answer to the first, fast request, which this loader ignores.)
        CEndlessCase{"LateAnswerToTheAbort",
                     TargetFault::Stall,
                     3,
                     ExitCode::Success,
                     {"veltrin-cli: 0:04 /dev/ttyFAKE: block 0002 (N88): no new byte of the "
                      "block for 2 s: the answer stalled part-way, after the header and 1 data "
                      "line",
                      "; requesting it again (retry 1 of 3)"},
                     {"abandoned", "retry 2"}},
        // A noise byte read as XOFF holds the PC's output: the requests stay
        // in its queue, and the command says so.
        CEndlessCase{"OutputHeldAfterAnAnswer",
                     TargetFault::HoldAfterAnswer,
                     1,
                     ExitCode::NoAnswer,
                     {"block 0003 (N88): no answer for 2 s, and the request has not gone out: "
                      "our output is held by an XOFF from the line (or noise that reads as one), "
                      "with no XON after it; requesting it again (retry 1 of 1)",
                      "; gave up after 1 retry; no file written"},
                     {}},
        // XOFF holds the PC's output: the "ABORT" of Ctrl-C cannot leave, and
        // the command says so instead of claiming it went out.
        CEndlessCase{"CtrlCWhileOutputIsHeld",
                     TargetFault::HoldAndInterrupt,
                     3,
                     ExitCode::Interrupted,
                     {"interrupted at block 0002 (N88); ABORT could not be sent"},
                     {"ABORT sent"}}),
    [](const auto& testInfo) { return std::string(testInfo.param.pszName); });

TEST_F(ReceiveCommandTest, ALateAnswerToTheAbortCostsNoRetryAndLosesNoBlock) {
    m_target.SetFault(2, TargetFault::Stall);

    ASSERT_EQ(Run({11}), ExitCode::Success) << m_err.str();

    // The request that met the held-up machine was lost; the next one was served.
    EXPECT_THAT(m_target.m_requests, ElementsAre(0x0000, 0x0001, 0x0002, 0x0002, 0x0003));
    EXPECT_EQ(m_target.m_nLostRequests, 1);
    EXPECT_EQ(ReadFile(m_dir.Path() / "8801-N88.ROM"), IndependentImage(m_target.m_roms, 11));
}

TEST_F(ReceiveCommandTest, ABlockSlowerThanTheTimeOutSucceedsWhileEachLineComesInTime) {
    m_target.SetFault(2, TargetFault::Slow); // 514 lines, a second apart; time-out 2 s

    ASSERT_EQ(Run({11}), ExitCode::Success) << m_err.str();

    EXPECT_THAT(m_target.m_requests, ElementsAre(0x0000, 0x0001, 0x0002, 0x0003));
    EXPECT_THAT(m_err.str(), Not(HasSubstr("requesting it again")));
    EXPECT_EQ(ReadFile(m_dir.Path() / "8801-N88.ROM"), IndependentImage(m_target.m_roms, 11));
}

TEST_F(ReceiveCommandTest, GivesUpWhenTheRetriesOfOneBlockAreSpent) {
    for (int nAnswer = 0; nAnswer < 4; ++nAnswer) {
        m_target.SetFault(nAnswer, TargetFault::FlippedByte);
    }

    EXPECT_EQ(Run({13}), ExitCode::Transfer);

    EXPECT_THAT(m_target.m_requests, ElementsAre(0x0200, 0x0200, 0x0200, 0x0200));
    EXPECT_THAT(m_err.str(), HasSubstr("bad checksum; gave up after 3 retries; no file written"));
    EXPECT_THAT(WrittenFiles(), ElementsAre());
}

TEST_F(ReceiveCommandTest, RetriesAreCountedPerBlock) {
    // Three failures on each of two blocks fit a budget of three per block.
    for (const int nAnswer : {0, 1, 2, 4, 5, 6}) {
        m_target.SetFault(nAnswer, TargetFault::BadDigit);
    }

    ASSERT_EQ(Run({2, 3}), ExitCode::Success) << m_err.str(); // blocks 0200 and 0300

    EXPECT_THAT(m_target.m_requests,
                ElementsAreArray(std::vector<RomBlockCode>(
                    {0x0200, 0x0200, 0x0200, 0x0200, 0x0300, 0x0300, 0x0300, 0x0300})));
}

TEST_F(ReceiveCommandTest, VerifyReceivesEveryBlockTwice) {
    m_job.bVerify = true;

    ASSERT_EQ(Run({13}), ExitCode::Success) << m_err.str();

    EXPECT_THAT(m_target.m_requests, ElementsAre(0x0200, 0x0200));
    EXPECT_EQ(ReadFile(m_dir.Path() / "8801-4TH.ROM"), m_target.m_roms.GetBlock(0x0200));
    EXPECT_THAT(m_err.str(), HasSubstr("receive: 2/2 blocks  16384/16384 bytes  100%"));
}

TEST_F(ReceiveCommandTest, VerifyStoresTheBlockOnceTwoReceptionsAgree) {
    m_job.bVerify = true;
    m_target.SetFault(1, TargetFault::OtherBlock);

    ASSERT_EQ(Run({13}), ExitCode::Success) << m_err.str();

    EXPECT_THAT(m_target.m_requests, ElementsAre(0x0200, 0x0200, 0x0200));
    EXPECT_EQ(ReadFile(m_dir.Path() / "8801-4TH.ROM"), m_target.m_roms.GetBlock(0x0200));
    EXPECT_THAT(m_err.str(),
                HasSubstr("/dev/ttyFAKE: block 0200 (IE0): the receptions differ (1 of "
                          "8192 bytes from the last); requesting it again (retry 1 of "
                          "3)"));
}

TEST_F(ReceiveCommandTest, VerifyWithoutRetriesStopsAtAMismatch) {
    m_job.bVerify = true;
    m_job.nRetries = 0;
    m_target.SetFault(1, TargetFault::OtherBlock);

    EXPECT_EQ(Run({13}), ExitCode::Transfer);

    EXPECT_THAT(m_target.m_requests, ElementsAre(0x0200, 0x0200));
    EXPECT_THAT(m_err.str(),
                HasSubstr("/dev/ttyFAKE: block 0200 (IE0): the receptions differ (1 of 8192 bytes "
                          "from the last); no file written"));
    EXPECT_THAT(WrittenFiles(), ElementsAre());
}

TEST_F(ReceiveCommandTest, AFileThatCannotBeWrittenStopsTheFilesAfterIt) {
    const std::filesystem::path disk = m_dir.Path() / "DISK.ROM";
    std::ofstream(disk) << "old";
    std::filesystem::permissions(disk, std::filesystem::perms::owner_read);

    EXPECT_EQ(Run(FamilyTypes("M88")), ExitCode::File);

    EXPECT_THAT(WrittenFiles(), ElementsAre("DISK.ROM", "N80.ROM", "N88.ROM", "N88_0.ROM",
                                            "N88_1.ROM", "N88_2.ROM", "N88_3.ROM"));
    EXPECT_EQ(ReadFile(disk), ByteVector({'o', 'l', 'd'}));
    EXPECT_THAT(m_err.str(), HasSubstr(disk.string() + ": cannot write: "));
    EXPECT_THAT(m_err.str(), HasSubstr("6 of 9 files written"));
    EXPECT_THAT(m_out.str(), HasSubstr("N88_3.ROM  8192 bytes"));
    EXPECT_THAT(m_out.str(), Not(HasSubstr("DISK.ROM")));
}

} // namespace
