// The file system as Windows programs see it: a link or junction in the
// output folder (under wine, a symbolic link of the host, which wine shows
// only through the final path of an open handle, or for a folder as a
// reparse point) never carries a write outside the folder; names compare
// without case, and Windows' device names and trailing dots are no names;
// a table of known dumps that is a pipe or a device is refused at once.

#include "dump/DumpReport.h"
#include "dump/FileDigest.h"
#include "dump/KnownRomFiles.h"
#include "dump/MameSetWriter.h"
#include "dump/ReceiveJournal.h"
#include "dump/TraceTarget.h"
#include "rom/AppendFile.h"
#include "rom/BlockJournal.h"
#include "rom/FolderLock.h"
#include "rom/RealPath.h"
#include "rom/Utf8Path.h"
#include "tests/support/RomPatterns.h"
#include "tests/support/TempDir.h"
#include "win32/WinText.h"

#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <fstream>
#include <future>
#include <iterator>

using ::testing::HasSubstr;

namespace fs = std::filesystem;

namespace {

ByteVector ReadAll(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return ByteVector(std::istreambuf_iterator<char>(file), {});
}

void WriteAll(const fs::path& path, const ByteVector& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// The host's name of a Windows path, under wine; empty elsewhere.
std::string GetUnixName(const fs::path& path) {
    using UnixNameFunction = char*(__cdecl*)(const wchar_t*);
    const auto pfnUnixName = reinterpret_cast<UnixNameFunction>(reinterpret_cast<void*>(
        ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    char* pszName = pfnUnixName != nullptr ? pfnUnixName(path.c_str()) : nullptr;
    if (pszName == nullptr) {
        return {};
    }
    std::string strName(pszName);
    ::HeapFree(::GetProcessHeap(), 0, pszName);
    return strName;
}

// A symbolic link at link to target: under wine one of the host, made by
// ln(1) (wine's CreateSymbolicLinkW makes none), as a user's would be; on
// Windows a symbolic link of its own, where the system allows one.
bool MakeLink(const fs::path& target, const fs::path& link, bool bFolder) {
    const std::string strTarget = GetUnixName(target);
    const std::string strLink = GetUnixName(link);
    if (!strTarget.empty() && !strLink.empty()) {
        std::wstring command = ToWide("/bin/ln -s \"" + strTarget + "\" \"" + strLink + "\"");
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                              &startup, &process)) {
            return false;
        }
        ::CloseHandle(process.hThread);
        ::CloseHandle(process.hProcess);
        // Wine does not wait for a host program's end: the link is there
        // once the system shows what it leads to.
        for (int i = 0; i < 500; ++i) {
            if (::GetFileAttributesW(link.c_str()) != INVALID_FILE_ATTRIBUTES) {
                return true;
            }
            ::Sleep(10);
        }
        return false;
    }
    const DWORD nFlags =
        SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE | (bFolder ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0);
    return ::CreateSymbolicLinkW(link.c_str(), target.c_str(), nFlags) != 0 &&
           ::GetFileAttributesW(link.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// A journal of another folder, outside the one the run uses.
class FileSystemWin32Test : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directory(m_out);
        fs::create_directory(m_outside);
    }

    CTempDir m_dir;
    fs::path m_out = m_dir.Path() / "out";
    fs::path m_outside = m_dir.Path() / "outside";
};

TEST_F(FileSystemWin32Test, AJournalThatIsALinkIsRefusedAndWhatItLeadsToLeftAlone) {
    const ByteVector outsideJournal = EncodeBlockJournal({{0x0000, PatternBlock(0x0000)}});
    WriteAll(m_outside / "blocks", outsideJournal);
    const struct {
        const char* pszName;
        fs::path target;
        bool bFolder;
    } cases[] = {
        {"a link to a file", m_outside / "blocks", false},
        {"a link to a folder", m_outside, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        const fs::path folder = m_out / c.pszName;
        fs::create_directory(folder);
        const fs::path journalPath = folder / BLOCK_JOURNAL_NAME;
        if (!MakeLink(c.target, journalPath, c.bFolder)) {
            GTEST_SKIP() << "no symbolic links here";
        }
        EXPECT_TRUE(IsFileLink(journalPath));

        std::vector<CJournalEvent> events;
        CReceiveJournal journal(folder,
                                [&](const CJournalEvent& event) { events.push_back(event); });
        EXPECT_FALSE(journal.Open(false));
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].nKind, JournalEventKind::CannotTrust);
        EXPECT_THAT(events[0].strError, HasSubstr("link, not a file of the folder"));

        // Appends, should anything reach them, do not go through it either.
        CAppendFile file;
        std::string strCause;
        EXPECT_FALSE(file.Open(journalPath, false, strCause));
        EXPECT_EQ(ReadAll(m_outside / "blocks"), outsideJournal);
    }
}

// The lock's file too: a lock taken through a link would hold another folder.
TEST_F(FileSystemWin32Test, AFolderLockFileThatIsALinkIsRefused) {
    std::ofstream(m_outside / "lock") << "";
    if (!MakeLink(m_outside / "lock", m_out / ".veltrin-lock", false)) {
        GTEST_SKIP() << "no symbolic links here";
    }
    CFolderLock lock;
    std::string strError;
    EXPECT_EQ(lock.Lock(m_out, strError), CFolderLock::Result::Failed);
    EXPECT_THAT(strError, HasSubstr(".veltrin-lock is a link, not a file of the folder"));
}

TEST_F(FileSystemWin32Test, AMameSetFolderThatIsALinkIsRefusedAndNothingWrittenOutside) {
    CVeltrinDoc doc;
    ByteVector area;
    for (std::uint8_t i = 0; i < GetAreaBlockCount(0); ++i) {
        const RomBlockCode nCode = MakeBlockCode(0, i);
        doc.StoreBlock(nCode, PatternBlock(nCode));
        const ByteVector block = PatternBlock(nCode);
        area.insert(area.end(), block.begin(), block.end());
    }
    const CRomHash hash = HashRom(area);
    CKnownRomTable table;
    std::string strError;
    ASSERT_TRUE(table.AddText("alpha\tAlpha PC\tn88rom\tn88.rom\t0x0000\t" +
                                  std::to_string(area.size()) + "\t" + FormatCrc32(hash.nCrc32) +
                                  "\t" + hash.strSha1 + "\t\n",
                              "test", strError))
        << strError;
    if (!MakeLink(m_outside, m_out / "alpha", true)) {
        GTEST_SKIP() << "no symbolic links here";
    }
    const CDumpReport report = MakeDumpReport(doc, table);
    const CMameSetResult result = WriteMameSet(doc, table, report.identity, m_out, "");
    EXPECT_EQ(result.nOutcome, MameSetOutcome::FileError);
    EXPECT_THAT(result.strCause, HasSubstr("leads outside"));
    EXPECT_TRUE(result.files.empty());
    EXPECT_EQ(std::distance(fs::directory_iterator(m_outside), {}), 0);
}

// Windows names are one file whatever their case, and a last name's trailing
// dots and spaces are dropped when it is created.
TEST_F(FileSystemWin32Test, TheTraceClashesWithTheJournalOrAnImageWithoutRegardToCase) {
    const std::array<RomFileType, 1> types = {RomFileType(3)};
    const std::string strImage = GetRomFileName(types[0]);
    std::string strLower = strImage;
    for (char& c : strLower) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    const struct {
        fs::path trace;
        std::optional<bool> bJournal; // none: no clash
    } cases[] = {
        {m_out / ".VELTRIN-BLOCKS", true},
        {m_out / ".Veltrin-Blocks.", true},
        {m_out / strLower, false},
        {m_out / (strLower + " "), false},
        {m_out / "sub" / ".." / strLower, false},
        {m_out / "line.trace", std::nullopt},
        {m_outside / strLower, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(PathToUtf8(c.trace));
        const std::optional<CTraceClash> clash = FindTraceClash(c.trace, m_out, types);
        ASSERT_EQ(clash.has_value(), c.bJournal.has_value());
        if (clash) {
            EXPECT_EQ(clash->bJournal, *c.bJournal);
        }
    }
    // Through a link to the journal that is there.
    WriteAll(m_out / BLOCK_JOURNAL_NAME, EncodeBlockJournal({}));
    if (MakeLink(m_out / BLOCK_JOURNAL_NAME, m_outside / "line.trace", false)) {
        const std::optional<CTraceClash> clash =
            FindTraceClash(m_outside / "line.trace", m_out, types);
        ASSERT_TRUE(clash.has_value());
        EXPECT_TRUE(clash->bJournal);
    }
}

TEST_F(FileSystemWin32Test, KnownRowsNamedAfterADeviceOrEndingInADotAreRefused) {
    for (const char* pszFile : {"nul", "CON.rom", "com1", "p_n80.rom.", "n88.rom "}) {
        SCOPED_TRACE(pszFile);
        const fs::path known = m_dir.Path() / "known.tsv";
        std::ofstream(known, std::ios::binary)
            << "alpha\tAlpha PC\tn80rom\t" << pszFile << "\t0\t1\t01234567\t"
            << std::string(40, '0') << "\t\n";
        CKnownRomTable table;
        std::string strError;
        EXPECT_FALSE(LoadKnownRoms({known}, table, strError));
        EXPECT_THAT(strError, HasSubstr(std::string("the file \"") + pszFile + "\""));
    }
}

// A pipe whose server writes nothing, or a device, would hold up the start.
TEST_F(FileSystemWin32Test, AKnownTableThatIsAPipeOrADeviceIsRefusedWithoutWaiting) {
    const std::wstring pipeName =
        L"\\\\.\\pipe\\veltrin-known-" + std::to_wstring(::GetCurrentProcessId());
    const HANDLE hPipe = ::CreateNamedPipeW(pipeName.c_str(), PIPE_ACCESS_OUTBOUND,
                                            PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0, nullptr);
    ASSERT_NE(hPipe, INVALID_HANDLE_VALUE);
    for (const fs::path& path : {fs::path(pipeName), fs::path(L"NUL")}) {
        SCOPED_TRACE(path.string());
        std::future<std::string> load = std::async(std::launch::async, [&] {
            CKnownRomTable table;
            std::string strError;
            return LoadKnownRoms({path}, table, strError) ? std::string("loaded") : strError;
        });
        // Should the load wait on the pipe, its server going away lets it go on,
        // so that the fault shows as a failure, not a hang.
        if (load.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            ::DisconnectNamedPipe(hPipe);
        }
        EXPECT_THAT(load.get(), HasSubstr("cannot read: not a plain file (a pipe or device)"));
    }
    ::CloseHandle(hPipe);
}

} // namespace
