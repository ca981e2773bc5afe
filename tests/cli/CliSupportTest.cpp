// The small pieces of the CLI: digests, progress text, the event loop, the
// output-folder check and the device names.

#include "cli/CliLine.h"
#include "cli/EventLoop.h"
#include "cli/ProgressDisplay.h"
#include "dump/FileDigest.h"
#include "rom/OutputFolderCheck.h"
#include "serial/ComPortName.h"
#include "serial/SerialFlags.h"
#include "serial/SerialLine.h"
#include "tests/support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <csignal>
#include <fstream>
#include <sstream>
#include <thread>

using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

// Holds the helpers to exact results and wording, mostly by comparing whole strings, so a change
// to a message, a unit or a rounding fails here. Bytes lends text to the digest functions as a
// view without a copy, so the text has to outlive the call. The progress tests hand in their own
// time points and a string stream, which keeps them free of real time and of a terminal. File and
// folder tests work on real entries in a temporary folder, where a refusal is a false result plus
// a text left in the string passed in.
std::span<const std::uint8_t> Bytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// "123456789" and "abc" are the customary check inputs for CRC-32 and SHA-1. The empty input shows
// that nothing read still gives a valid digest, and that a CRC of 0 is padded to eight digits.
TEST(FileDigestTest, PublishedCheckValues) {
    EXPECT_EQ(FormatCrc32(Crc32Of(Bytes("123456789"))), "cbf43926");
    EXPECT_EQ(FormatCrc32(Crc32Of(Bytes(""))), "00000000");
    EXPECT_EQ(Sha1Of(Bytes("abc")), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(Sha1Of(Bytes("")), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
}

TEST(FileDigestTest, AFileReadInPiecesGivesTheDigestOfItsBytes) {
    CTempDir dir;
    // Longer than one read, so that the running digests are carried across reads.
    std::string strContent(200000, '\0');
    for (std::size_t i = 0; i < strContent.size(); ++i) {
        // The pattern repeats every 251 bytes, which divides no power of two, so a piece of such a
        // size that is dropped or read twice changes the digest.
        strContent[i] = static_cast<char>(i * 7 % 251);
    }
    // The temporary stream closes at the end of this statement, so all 200000 bytes are in the
    // file before it is read back.
    std::ofstream(dir.Path() / "big.rom", std::ios::binary) << strContent;

    CFileDigest digest;
    std::string strCause;
    ASSERT_TRUE(ReadFileDigest(dir.Path() / "big.rom", digest, strCause)) << strCause;
    EXPECT_EQ(digest.nSize, strContent.size());
    EXPECT_EQ(digest.nCrc32, Crc32Of(Bytes(strContent)));
    EXPECT_EQ(digest.strSha1, Sha1Of(Bytes(strContent)));
    EXPECT_EQ(FormatDigestLine("roms/N88.ROM", {32768, 0x1a2b3c4d, "0123"}),
              "roms/N88.ROM  32768 bytes  crc32 1a2b3c4d  sha1 0123");

    EXPECT_FALSE(ReadFileDigest(dir.Path() / "missing.rom", digest, strCause));
    EXPECT_EQ(strCause, "No such file or directory");
}

TEST(ProgressTextTest, RatesAndDurations) {
    EXPECT_EQ(FormatRate(0), "0 B/s");
    EXPECT_EQ(FormatRate(1023), "1023 B/s");
    // A KB is 1024 bytes: 1536 / 1024 = 1.5, while 1023 still counts as plain bytes.
    EXPECT_EQ(FormatRate(1536), "1.5 KB/s");
    EXPECT_EQ(FormatRate(40960), "40 KB/s");
    EXPECT_EQ(FormatDuration(0), "0:00");
    EXPECT_EQ(FormatDuration(7.4), "0:07");
    EXPECT_EQ(FormatDuration(754), "12:34");
    // 3723 s is 1 h (3600), 2 min (120) and 3 s. Hours appear only when there are some, and
    // minutes are then padded to two digits.
    EXPECT_EQ(FormatDuration(3723), "1:02:03");
    EXPECT_EQ(FormatSeconds(10), "10 s");
    EXPECT_EQ(FormatSeconds(0.5), "0.5 s");
}

TEST(ProgressDisplayTest, DescribesBlocksBytesRateAndTimeLeft) {
    std::ostringstream err;
    CProgressDisplay progress(err, false, "receive", 8192, 8192);
    const auto start = ProgressClock::time_point();
    progress.Start(45 * 8192, start);

    // At time zero there is no rate to work with, so the text stops after the percentage. In the
    // next case 98404 / 368640 is 26.7 %, shown as 26: percentages are cut, not rounded.
    EXPECT_EQ(progress.Describe(0, start), "0/45 blocks  0/368640 bytes  0%");
    // 12 blocks in 96 s: 1 KB/s, 33 blocks (264 s) to go.
    EXPECT_EQ(progress.Describe(12 * 8192 + 100, start + std::chrono::seconds(96)),
              "12/45 blocks  98404/368640 bytes  26%  1.0 KB/s  4:24 left");
    EXPECT_EQ(progress.Describe(45 * 8192, start + std::chrono::seconds(360)),
              "45/45 blocks  368640/368640 bytes  100%  done in 6:00");
}

TEST(ProgressDisplayTest, PlainOutputHasOneLinePerStep) {
    std::ostringstream err;
    CProgressDisplay progress(err, false, "receive", 8192, 8192);
    const auto now = ProgressClock::time_point();
    progress.Start(2 * 8192, now);
    // 1024 updates of 16 bytes, but only those that complete a block, at 8192 and 16384 bytes, may
    // print. The line for block 0 comes from Start.
    for (int nBytes = 16; nBytes <= 2 * 8192; nBytes += 16) {
        progress.Update(nBytes, now);
    }
    progress.Hide();

    EXPECT_EQ(err.str(), "receive: 0/2 blocks  0/16384 bytes  0%\n"
                         "receive: 1/2 blocks  8192/16384 bytes  50%\n"
                         "receive: 2/2 blocks  16384/16384 bytes  100%  done in 0:00\n");
}

TEST(ProgressDisplayTest, TerminalRedrawsOneLineAtMostTenTimesASecond) {
    std::ostringstream err;
    CProgressDisplay progress(err, true, "send-loader", 0, 512);
    const auto start = ProgressClock::time_point();
    progress.Start(2793, start);
    progress.Update(100, start + std::chrono::milliseconds(50)); // too soon: not drawn
    // 150 ms after the drawing made by Start, so past the tenth of a second. 200 of 2793 bytes is
    // 7.2 %, or 1.7 of the bar's 24 cells, and only whole cells are filled.
    progress.Update(200, start + std::chrono::milliseconds(150));
    progress.Hide();

    const std::string strText = err.str();
    EXPECT_EQ(strText.find('\n'), std::string::npos);
    EXPECT_THAT(strText, StartsWith("\rsend-loader [........................] 0/2793 bytes  0%"));
    EXPECT_THAT(strText, HasSubstr("\rsend-loader [#.......................] 200/2793 bytes  7%"));
    EXPECT_EQ(strText.find("100/2793"), std::string::npos);
    // Hide goes back to the start of the line and erases it, so that whatever is printed next does
    // not land on the remains of the bar.
    EXPECT_THAT(strText, testing::EndsWith("\r\x1b[K"));
}

TEST(EventLoopTest, WakesForThePortAndForCtrlC) {
    CEventLoop loop;
    EXPECT_TRUE(loop.Wait(std::chrono::milliseconds(0)).bTimedOut);

    // Posts from a second thread while the main one waits without a limit. The post may come
    // before or during the wait and has to end it either way; a lost wake-up would hang the test.
    std::thread reader([&loop] { loop.PostSerialReceived(); });
    CLoopEvents events = loop.Wait(std::nullopt);
    reader.join();
    EXPECT_TRUE(events.bSerialReceived);
    EXPECT_FALSE(events.bInterrupted);

    loop.PostSerialFailed();
    ::kill(::getpid(), SIGINT);
    // The failure and the SIGINT are both raised before this wait, so a single return has to carry
    // the two flags together.
    events = loop.Wait(std::nullopt);
    EXPECT_TRUE(events.bSerialFailed);
    EXPECT_TRUE(events.bInterrupted);
    EXPECT_FALSE(events.bSerialReceived);
    // Each event is reported once.
    EXPECT_TRUE(loop.Wait(std::chrono::milliseconds(0)).bTimedOut);
}

TEST(OutputFolderTest, RefusesAFolderThatCannotTakeTheFiles) {
    CTempDir dir;
    std::string strError;
    // The numbers choose ROM files by type: the messages below show 0 as N88.ROM, 6 as DISK.ROM
    // and 8 as KANJI2.ROM.
    EXPECT_TRUE(CheckOutputFolder(dir.Path(), {0, 6}, strError)) << strError;

    EXPECT_FALSE(CheckOutputFolder(dir.Path() / "missing", {0}, strError));
    EXPECT_EQ(strError, (dir.Path() / "missing").string() + ": the folder does not exist");

    std::ofstream(dir.Path() / "file");
    EXPECT_FALSE(CheckOutputFolder(dir.Path() / "file", {0}, strError));
    EXPECT_EQ(strError, (dir.Path() / "file").string() + ": not a folder");

    // A read-only file matters only when it is one of the chosen files.
    std::ofstream(dir.Path() / "DISK.ROM");
    std::filesystem::permissions(dir.Path() / "DISK.ROM", std::filesystem::perms::owner_read);
    EXPECT_TRUE(CheckOutputFolder(dir.Path(), {0}, strError)) << strError;
    EXPECT_FALSE(CheckOutputFolder(dir.Path(), {0, 6}, strError));
    EXPECT_EQ(strError, (dir.Path() / "DISK.ROM").string() + ": cannot write: read-only file");

    // Without the write bit the folder can still be listed and entered, but no new file can be
    // made in it.
    std::filesystem::permissions(dir.Path(), std::filesystem::perms::owner_read |
                                                 std::filesystem::perms::owner_exec);
    EXPECT_FALSE(CheckOutputFolder(dir.Path(), {0}, strError));
    EXPECT_THAT(strError, StartsWith(dir.Path().string() + ": cannot write into it: "));
}

// What would fail only when the files are written, after the whole dump.
TEST(OutputFolderTest, RefusesAChosenNameTakenByAFolderOrTooLongForTheSystem) {
    CTempDir dir;
    std::string strError;
    std::filesystem::create_directory(dir.Path() / "KANJI2.ROM");
    EXPECT_TRUE(CheckOutputFolder(dir.Path(), {7}, strError)) << strError;
    EXPECT_FALSE(CheckOutputFolder(dir.Path(), {7, 8}, strError));
    EXPECT_EQ(strError, (dir.Path() / "KANJI2.ROM").string() + ": cannot write: Is a directory");

    // A folder whose path leaves room for the name "N88.ROM" (or not even
    // that) but not for the writing's temporary name beside it.
    for (const std::size_t nSpare : {12u, 4u}) {
        std::filesystem::path deep = dir.Path();
        const std::size_t nLength = PATH_MAX - nSpare;
        while (deep.string().size() < nLength) {
            // Each round adds a separator and a name, hence the 1 taken off. Names stay at 200
            // characters because file systems commonly allow no more than 255. With 12 to spare,
            // "/N88.ROM" takes 8 and still fits.
            const std::size_t nPart =
                std::min<std::size_t>(200, nLength - deep.string().size() - 1);
            // When just one character is lacking, nPart is 0. An empty name would add only a
            // separator, so one letter is used and the path ends one character over nLength.
            deep /= std::string(std::max<std::size_t>(nPart, 1), 'd');
            std::filesystem::create_directory(deep);
        }
        EXPECT_FALSE(CheckOutputFolder(deep, {0}, strError)) << deep.string().size();
        EXPECT_THAT(strError, HasSubstr("N88.ROM: cannot write: File name too long"));
    }

    // The checks leave nothing behind.
    EXPECT_TRUE(CheckOutputFolder(dir.Path(), {0, 1, 9, 14}, strError)) << strError;
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
        names.push_back(entry.path().filename().string());
    }
    // Directory iteration has no fixed order, so the names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    // Both deep paths begin with the same 200-letter folder, so the two rounds leave one entry
    // here.
    EXPECT_THAT(names, testing::ElementsAre("KANJI2.ROM", std::string(200, 'd')));
}

TEST(CliLineTest, DeviceNamesAndSpeeds) {
    EXPECT_EQ(ParseComPort("COM1"), 1);
    EXPECT_EQ(ParseComPort("com12"), 12);
    EXPECT_EQ(ParseComPort("COM0"), std::nullopt);
    EXPECT_EQ(ParseComPort("COM"), std::nullopt);
    EXPECT_EQ(ParseComPort("COM1a"), std::nullopt);
    EXPECT_EQ(ParseComPort("/dev/ttyS0"), std::nullopt);
    // COM ports count from 1 and ttyS devices from 0, so COM2 is ttyS1. Other names pass through
    // unchanged.
    EXPECT_EQ(DescribeDevice("COM2"), "COM2 (/dev/ttyS1)");
    EXPECT_EQ(DescribeDevice("/dev/ttyUSB0"), "/dev/ttyUSB0");

    EXPECT_EQ(GetBaudFlag(1200), BAUD_1200);
    EXPECT_EQ(GetBaudFlag(19200), BAUD_19200);
    EXPECT_EQ(GetBaudFlag(38400), std::nullopt);
}

} // namespace
