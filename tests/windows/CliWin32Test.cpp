// The CLI's Windows files: digests from zlib and bcrypt, the output folder's
// checks with the read-only attribute, UTF-8 paths through the wide API,
// Ctrl-C through the console handler, --simulate refused, the loader into a
// device, and the modem lines.

#include "cli/CliLine.h"
#include "cli/CliMain.h"
#include "cli/EventLoop.h"
#include "cli/LoaderCommands.h"
#include "dump/FileDigest.h"
#include "dump/SystemPath.h"
#include "rom/OutputFolderCheck.h"
#include "rom/Utf8Path.h"
#include "serial/ComPortName.h"
#include "serial/ModemLines.h"
#include "tests/support/TempDir.h"

#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

namespace {

std::span<const std::uint8_t> Bytes(const std::string& strText) {
    return {reinterpret_cast<const std::uint8_t*>(strText.data()), strText.size()};
}

// "日本語" in UTF-8: a folder name that the ANSI code page cannot carry.
const std::string JAPANESE = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E";

constexpr RomFileType DISK_ROM = 6; // "DISK.ROM"

TEST(DigestWin32Test, KnownAnswers) {
    EXPECT_EQ(FormatCrc32(Crc32Of(Bytes("abc"))), "352441c2");
    EXPECT_EQ(Sha1Of(Bytes("abc")), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(Sha1Of(Bytes("")), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
}

TEST(DigestWin32Test, FileUnderAJapaneseNameIsRead) {
    CTempDir dir;
    const std::filesystem::path file = dir.Path() / PathFromUtf8(JAPANESE + ".ROM");
    const std::string strContent(200000, 'x');
    std::ofstream(file, std::ios::binary) << strContent;
    CFileDigest digest;
    std::string strCause;
    ASSERT_TRUE(ReadFileDigest(file, digest, strCause)) << strCause;
    EXPECT_EQ(digest.nSize, strContent.size());
    EXPECT_EQ(digest.strSha1, Sha1Of(Bytes(strContent)));
    EXPECT_THAT(FormatDigestLine(file, digest),
                testing::HasSubstr(JAPANESE + ".ROM  200000 bytes"));
    EXPECT_FALSE(ReadFileDigest(dir.Path() / "missing.rom", digest, strCause));
    EXPECT_EQ(strCause, "No such file or directory");
}

TEST(OutputFolderWin32Test, ReadOnlyAttributeMissingFolderAndFile) {
    CTempDir dir;
    std::string strError;
    const std::filesystem::path japanese = dir.Path() / PathFromUtf8(JAPANESE);
    std::filesystem::create_directory(japanese);
    EXPECT_TRUE(CheckOutputFolder(japanese, {0, 1}, strError)) << strError;

    const std::filesystem::path disk = japanese / "DISK.ROM";
    std::ofstream(disk) << "old";
    ASSERT_TRUE(::SetFileAttributesW(disk.c_str(), FILE_ATTRIBUTE_READONLY));
    ASSERT_STREQ(GetRomFileName(DISK_ROM), "DISK.ROM");
    EXPECT_FALSE(CheckOutputFolder(japanese, {DISK_ROM}, strError));
    EXPECT_EQ(strError, PathToUtf8(disk) + ": cannot write: read-only file");
    EXPECT_TRUE(CheckOutputFolder(japanese, {0}, strError)) << "only chosen files count";
    ::SetFileAttributesW(disk.c_str(), FILE_ATTRIBUTE_NORMAL);

    EXPECT_FALSE(CheckOutputFolder(dir.Path() / "missing", {0}, strError));
    EXPECT_THAT(strError, testing::StartsWith(PathToUtf8(dir.Path() / "missing") + ": "));
    EXPECT_FALSE(CheckOutputFolder(disk, {0}, strError));
    EXPECT_EQ(strError, PathToUtf8(disk) + ": not a folder");

    // A folder under a chosen file's name shows before the dump, not after it.
    std::filesystem::remove(disk);
    std::filesystem::create_directory(disk);
    EXPECT_FALSE(CheckOutputFolder(japanese, {DISK_ROM}, strError));
    EXPECT_THAT(strError, testing::StartsWith(PathToUtf8(disk) + ": cannot write: "));
}

// NUL is a device: the loader goes into it as it is, and a plain file beside
// it is still replaced whole.
TEST(CliWin32Test, LoaderIntoADeviceOrAFile) {
    CTempDir dir;
    const std::filesystem::path file = dir.Path() / "loader.txt";
    const std::string strFile = PathToUtf8(file);
    for (const char* pszTarget : {"NUL", strFile.c_str()}) {
        const char* argv[] = {"veltrin-cli", "loader", "-o", pszTarget};
        std::ostringstream out;
        std::ostringstream err;
        EXPECT_EQ(RunCli(4, argv, out, err, false), ExitCode::Success) << pszTarget << err.str();
        EXPECT_EQ(err.str(), "");
    }
    std::ifstream in(file, std::ios::binary);
    const std::string strWritten{std::istreambuf_iterator<char>(in), {}};
    EXPECT_EQ(strWritten, std::string(GetLoaderSendText()));
}

// veltrin-cli.exe run as a user's shell runs it: the system hands it the
// command line in UTF-16, and a Japanese path in it must reach the file
// system whole, not as one character per byte.
TEST(CliWin32Test, AJapanesePathOnTheCommandLineReachesTheFileSystemWhole) {
    CTempDir dir;
    const std::filesystem::path folder = dir.Path() / PathFromUtf8(JAPANESE);
    std::filesystem::create_directory(folder);
    const std::filesystem::path file = folder / PathFromUtf8(JAPANESE + ".txt");
    std::wstring strCommand = L"\"" + PathFromUtf8(VELTRIN_CLI_EXE).wstring() + L"\" loader -o \"" +
                              file.wstring() + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(::CreateProcessW(nullptr, strCommand.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                 nullptr, &startup, &process))
        << ::GetLastError();
    ASSERT_EQ(::WaitForSingleObject(process.hProcess, 60000), WAIT_OBJECT_0);
    DWORD nStatus = 1;
    ::GetExitCodeProcess(process.hProcess, &nStatus);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);

    EXPECT_EQ(nStatus, 0u);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(PathToUtf8(entry.path().filename()));
    }
    EXPECT_EQ(names, std::vector<std::string>{JAPANESE + ".txt"});
    std::ifstream in(file, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}),
              std::string(GetLoaderSendText()));
}

// The arguments are UTF-8 for the commands that read a folder.
TEST(CliWin32Test, JapaneseFoldersForWriteAndImport) {
    CTempDir dir;
    const std::string strFolder = PathToUtf8(dir.Path()) + "/" + JAPANESE;
    const std::string strFile = strFolder + "/" + JAPANESE + ".txt";
    std::filesystem::create_directory(PathFromUtf8(strFolder));
    std::ofstream(PathFromUtf8(strFile)) << "no trace here\n";
    std::ostringstream out;
    std::ostringstream err;

    // No block kept in the folder yet: the journal is looked for where it was named.
    const char* write[] = {"veltrin-cli", "write", "--out", strFolder.c_str(), "--file", "N88.ROM"};
    EXPECT_EQ(RunCli(6, write, out, err, false), ExitCode::Transfer);
    EXPECT_THAT(err.str(), testing::AllOf(testing::HasSubstr(JAPANESE),
                                          testing::HasSubstr("no blocks kept there")));

    err.str("");
    const char* import[] = {"veltrin-cli",     "import", strFile.c_str(), "--out",
                            strFolder.c_str(), "--file", "N88.ROM"};
    EXPECT_NE(RunCli(7, import, out, err, false), ExitCode::Usage) << err.str();
    EXPECT_THAT(err.str(), testing::Not(testing::HasSubstr("does not exist")));
}

// A folder path longer than MAX_PATH: --out takes it, and so does identify.
TEST(CliWin32Test, IdentifyTakesAFolderPathAsLongAsOutDoes) {
    CTempDir dir;
    const std::filesystem::path folder =
        dir.Path() / std::string(100, 'a') / std::string(100, 'b') / std::string(100, 'c');
    ASSERT_GT(folder.native().size(), 300u);
    std::filesystem::create_directories(ToSystemPath(folder));
    std::ofstream(ToSystemPath(folder / "N88.ROM"), std::ios::binary)
        << std::string(32 * 1024, 'x');
    std::string strError;
    EXPECT_TRUE(CheckOutputFolder(folder, {0}, strError)) << strError;

    const std::string strFolder = PathToUtf8(folder);
    const char* identify[] = {"veltrin-cli", "identify", strFolder.c_str()};
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(RunCli(3, identify, out, err, false), ExitCode::Success) << err.str();
    EXPECT_THAT(out.str(), testing::HasSubstr("N88"));
}

// A handle that is no COM port has no modem lines, and says why.
TEST(ModemLinesWin32Test, NoLinesOnAPlainFile) {
    CTempDir dir;
    const std::filesystem::path file = dir.Path() / "plain";
    const HANDLE hFile = ::CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                       CREATE_ALWAYS, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    ASSERT_NE(hFile, INVALID_HANDLE_VALUE);
    const CModemLineReading reading =
        ReadModemLines(static_cast<int>(reinterpret_cast<std::intptr_t>(hFile)));
    ::CloseHandle(hFile);
    EXPECT_FALSE(reading.lines.has_value());
    EXPECT_FALSE(reading.bPseudoTerminal);
    EXPECT_FALSE(reading.strCause.empty());
}

// Asked only when no handler installed later took the event. Without one, a
// Ctrl-C would end the test's process with status 0, which ctest counts as a
// pass; with it, a loop that installs no handler of its own fails the test.
BOOL WINAPI KeepRunningOnCtrlC(DWORD) {
    return TRUE;
}

TEST(EventLoopWin32Test, CtrlCReachesTheLoopAndIsReportedOnce) {
    ASSERT_TRUE(::SetConsoleCtrlHandler(KeepRunningOnCtrlC, TRUE));
    CEventLoop loop;
    EXPECT_TRUE(loop.Wait(std::chrono::milliseconds(0)).bTimedOut);
    // To every process on this console, this one included; the loop's handler
    // takes it. Run by ctest the test has a console that takes no events (under
    // wine one without a terminal): it leaves that and makes one of its own.
    if (!::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) {
        ::FreeConsole();
        ASSERT_TRUE(::AllocConsole()) << ::GetLastError();
        ASSERT_TRUE(::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) << ::GetLastError();
    }
    CLoopEvents events;
    for (int i = 0; i < 100 && !events.bInterrupted; ++i) {
        events = loop.Wait(std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(events.bInterrupted);
    EXPECT_FALSE(loop.Wait(std::chrono::milliseconds(0)).bInterrupted);
    ::SetConsoleCtrlHandler(KeepRunningOnCtrlC, FALSE);
}

TEST(EventLoopWin32Test, PortNotificationsWakeTheLoop) {
    CEventLoop loop;
    loop.PostSerialReceived();
    loop.PostSerialFailed();
    const CLoopEvents events = loop.Wait(std::nullopt);
    EXPECT_TRUE(events.bSerialReceived);
    EXPECT_TRUE(events.bSerialFailed);
    EXPECT_FALSE(events.bTimedOut);
    EXPECT_TRUE(loop.Wait(std::chrono::milliseconds(0)).bTimedOut);
}

TEST(CliWin32Test, ComPortsAreNamedAsWindowsNamesThem) {
    EXPECT_EQ(DescribeDevice("COM3"), "COM3");
    EXPECT_EQ(DescribeDevice("com12"), "COM12");
}

TEST(CliWin32Test, SimulateIsRefusedWithAClearMessage) {
    const char* argv[] = {"veltrin-cli", "receive", "--simulate", "--all", "--out", "."};
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(RunCli(6, argv, out, err, false), ExitCode::Device);
    EXPECT_THAT(err.str(), testing::HasSubstr("--simulate is not available on Windows"));
}

} // namespace
