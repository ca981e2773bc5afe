#include "cli/JournalCommands.h"

#include "cli/CountText.h"

#include "cli/CliReceiver.h"
#include "cli/ReadyOutputFolder.h"
#include "dump/FileDigest.h"
#include "rom/BlockJournal.h"
#include "rom/OutputFolderCheck.h"
#include "rom/VeltrinDoc.h"
#include "transfer/LineTrace.h"
#include "transfer/TranscriptReader.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <ostream>

namespace {

// A whole dump's transcript is under 1 MB and its trace under 2 MB.
constexpr std::uintmax_t MAX_TRANSCRIPT_BYTES = 64u << 20;

std::string DescribeBlocks(const std::vector<RomBlockCode>& codes) {
    std::string strText;
    for (const RomBlockCode nCode : codes) {
        strText += (strText.empty() ? "" : ", ") + DescribeBlock(nCode).substr(6);
    }
    return strText;
}

bool LoadJournal(CBlockJournal& journal, CConsole& console) {
    std::string strError;
    if (!journal.Load(strError)) {
        console.Message(strError + (journal.IsFromNewerVersion()
                                        ? "; it is left as it is. Use a newer Veltrin"
                                        : "; the blocks kept there cannot be trusted"));
        return false;
    }
    return true;
}

// Writes every chosen file whose blocks the journal holds, and lists it.
ExitCode WriteFiles(const BlockMap& blocks, const std::filesystem::path& outDir,
                    const std::vector<RomFileType>& fileTypes, CConsole& console) {
    CVeltrinDoc doc;
    doc.SetOutputDirectory(outDir);
    for (const auto& [nCode, bytes] : blocks) {
        doc.StoreBlock(nCode, bytes);
    }
    bool bWriteFailed = false;
    doc.SetSaveFailureHandler([&](const std::filesystem::path& file, const std::string& strCause) {
        console.Message(file.string() + ": cannot write: " + strCause);
        bWriteFailed = true;
    });
    ExitCode nResult = ExitCode::Success;
    for (const RomFileType type : fileTypes) {
        std::vector<RomBlockCode> missing;
        for (int i = 0; i < GetFileBlockCount(type); ++i) {
            if (!doc.IsBlockComplete(GetFileBlockCode(type, i))) {
                missing.push_back(GetFileBlockCode(type, i));
            }
        }
        const std::filesystem::path path = doc.GetRomFilePath(type);
        if (!missing.empty()) {
            console.Message(path.string() +
                            ": not written, blocks missing: " + DescribeBlocks(missing));
            nResult = nResult == ExitCode::Success ? ExitCode::Transfer : nResult;
            continue;
        }
        if (!doc.WriteRomFile(type)) {
            nResult = ExitCode::File;
            continue;
        }
        CFileDigest digest;
        std::string strCause;
        if (!ReadFileDigest(path, digest, strCause)) {
            console.Message(path.string() + ": cannot read back: " + strCause);
            nResult = ExitCode::File;
            continue;
        }
        console.Out() << FormatDigestLine(path, digest) << "\n";
    }
    console.Out().flush();
    return bWriteFailed ? ExitCode::File : nResult;
}

bool ReadWholeFile(const std::filesystem::path& file, std::string& text, std::string& strError) {
    std::error_code ec;
    const std::uintmax_t nSize = std::filesystem::file_size(file, ec);
    if (ec) {
        strError = file.string() + ": cannot read: " + ec.message();
        return false;
    }
    if (nSize > MAX_TRANSCRIPT_BYTES) {
        strError =
            file.string() + ": too large for a transcript (" + std::to_string(nSize) + " bytes)";
        return false;
    }
    // Memory in proportion to the file: its size read, no more.
    std::ifstream in(file, std::ios::binary);
    text.resize(static_cast<std::size_t>(nSize));
    in.read(text.data(), static_cast<std::streamsize>(nSize));
    if (in.bad() || !in.is_open()) {
        strError = file.string() + ": cannot read";
        return false;
    }
    text.resize(static_cast<std::size_t>(in.gcount()));
    return true;
}

// A good copy of a block and where it was found.
struct CFoundBlock {
    ByteVector bytes;
    std::string strPlace; // FILE:LINE
};
using FoundBlocks = std::map<RomBlockCode, CFoundBlock>;

std::string DescribeConflict(RomBlockCode nCode, const std::string& strFirst,
                             const std::string& strOther) {
    return DescribeBlock(nCode) + ": the copies at " + strFirst + " and " + strOther + " differ";
}

// Lines of a list, the first MAX_TRANSCRIPT_FAULTS of them, then how many more.
void ReportSome(const std::vector<std::string>& lines, std::size_t nTotal,
                const std::string& strMore, CConsole& console) {
    for (std::size_t i = 0; i < lines.size() && i < MAX_TRANSCRIPT_FAULTS; ++i) {
        console.Message(lines[i]);
    }
    const std::size_t nShown = std::min(lines.size(), MAX_TRANSCRIPT_FAULTS);
    if (nTotal > nShown) {
        console.Message("and " + std::to_string(nTotal - nShown) + " more " + strMore);
    }
}

// The good blocks of one file added to found, its faults reported by file
// and line; a good copy that differs from one found before is a conflict.
bool ReadBlocksOf(const std::filesystem::path& file, FoundBlocks& found,
                  std::vector<std::string>& conflicts, CConsole& console) {
    std::string text;
    std::string strError;
    if (!ReadWholeFile(file, text, strError)) {
        console.Message(strError);
        return false;
    }
    // A trace: what the PC received, with the trace line each burst began on.
    std::vector<std::pair<std::size_t, std::size_t>> burstStarts; // offset, trace line
    if (IsLineTrace(text)) {
        std::vector<CTraceBurst> bursts;
        std::size_t nCutLine = 0;
        if (!ParseLineTrace(text, bursts, nCutLine, strError)) {
            console.Message(file.string() + ": " + strError);
            return false;
        }
        if (nCutLine != 0) {
            console.Message("warning: " + file.string() + ":" + std::to_string(nCutLine) +
                            ": the trace ends part-way through this line (cut short); what is "
                            "whole of it is read");
        }
        text.clear();
        for (const CTraceBurst& burst : bursts) {
            if (burst.nDirection == TraceDirection::Received) {
                burstStarts.emplace_back(text.size(), burst.nLine);
                text.append(burst.bytes.begin(), burst.bytes.end());
            }
        }
    }
    const auto placeOf = [&](std::size_t nLine, std::size_t nOffset) {
        if (!burstStarts.empty()) {
            const auto it =
                std::upper_bound(burstStarts.begin(), burstStarts.end(),
                                 std::pair(nOffset, std::numeric_limits<std::size_t>::max()));
            nLine = std::prev(it)->second;
        }
        return file.string() + ":" + std::to_string(nLine);
    };
    const CTranscript transcript = ReadTranscript(text);
    std::vector<std::string> faults;
    for (const CTranscriptFault& fault : transcript.faults) {
        faults.push_back(placeOf(fault.nLine, fault.nOffset) + ": " + DescribeBlock(fault.nCode) +
                         ": " + fault.strWhy);
    }
    ReportSome(faults, transcript.nFaultCount, "failed blocks in " + file.string(), console);
    console.Message(
        file.string() + ": " +
        CountText(static_cast<long long>(transcript.blocks.size()), "good block", "good blocks") +
        (transcript.nFaultCount == 0 ? ""
                                     : ", " + std::to_string(transcript.nFaultCount) + " failed"));
    for (const CTranscriptConflict& conflict : transcript.conflicts) {
        conflicts.push_back(
            DescribeConflict(conflict.nCode, placeOf(conflict.first.nLine, conflict.first.nOffset),
                             placeOf(conflict.other.nLine, conflict.other.nOffset)));
    }
    for (const auto& [nCode, bytes] : transcript.blocks) {
        const CTranscriptPlace& place = transcript.places.at(nCode);
        const std::string strPlace = placeOf(place.nLine, place.nOffset);
        const auto [it, bFirst] = found.try_emplace(nCode, CFoundBlock{bytes, strPlace});
        if (!bFirst && it->second.bytes != bytes) {
            conflicts.push_back(DescribeConflict(nCode, it->second.strPlace, strPlace));
        }
    }
    return true;
}

// The output folder checked for the chosen files and locked, then the
// blocks kept there read.
std::optional<ExitCode> OpenOutputJournal(const std::filesystem::path& outDir,
                                          const std::vector<RomFileType>& fileTypes,
                                          CFolderLock& lock, CBlockJournal& journal,
                                          CConsole& console) {
    if (const std::optional<ExitCode> nCode = ReadyOutputFolder(outDir, fileTypes, console)) {
        return nCode;
    }
    if (const std::optional<ExitCode> nLocked = LockOutputFolder(lock, outDir, console)) {
        return nLocked;
    }
    return LoadJournal(journal, console) ? std::nullopt : std::optional(ExitCode::File);
}

} // namespace

std::optional<ExitCode> LockOutputFolder(CFolderLock& lock, const std::filesystem::path& outDir,
                                         CConsole& console) {
    std::string strError;
    switch (lock.Lock(outDir, strError)) {
    case CFolderLock::Result::Locked:
        return std::nullopt;
    case CFolderLock::Result::InUse:
        console.Message(strError);
        return ExitCode::FolderInUse;
    case CFolderLock::Result::Failed:
        break;
    }
    console.Message(strError);
    return ExitCode::File;
}

ExitCode WriteFromJournal(const std::filesystem::path& outDir,
                          const std::vector<RomFileType>& fileTypes, CConsole& console) {
    CFolderLock lock;
    CBlockJournal journal(outDir / BLOCK_JOURNAL_NAME);
    if (const std::optional<ExitCode> nFailed =
            OpenOutputJournal(outDir, fileTypes, lock, journal, console)) {
        return *nFailed;
    }
    if (journal.GetBlocks().empty()) {
        console.Message(journal.GetPath().string() +
                        ": no blocks kept there; receive or import into this folder first");
        return ExitCode::Transfer;
    }
    return WriteFiles(journal.GetBlocks(), outDir, fileTypes, console);
}

ExitCode ImportTranscripts(const std::vector<std::filesystem::path>& files,
                           const std::filesystem::path& outDir,
                           const std::vector<RomFileType>& fileTypes, CConsole& console) {
    CFolderLock lock;
    CBlockJournal journal(outDir / BLOCK_JOURNAL_NAME);
    if (const std::optional<ExitCode> nFailed =
            OpenOutputJournal(outDir, fileTypes, lock, journal, console)) {
        return *nFailed;
    }
    if (std::string strError; !journal.CheckWritable(strError)) {
        console.Message(strError);
        return ExitCode::File;
    }
    FoundBlocks found;
    std::vector<std::string> conflicts;
    for (const std::filesystem::path& file : files) {
        if (!ReadBlocksOf(file, found, conflicts, console)) {
            return ExitCode::File;
        }
    }
    for (const auto& [nCode, block] : found) {
        const auto it = journal.GetBlocks().find(nCode);
        if (it != journal.GetBlocks().end() && it->second != block.bytes) {
            conflicts.push_back(
                DescribeConflict(nCode, journal.GetPath().string() + " (kept)", block.strPlace));
        }
    }
    if (!conflicts.empty()) {
        ReportSome(conflicts, conflicts.size(), "blocks whose copies differ", console);
        console.Message("two good copies of a block differ: blocks of two machines, or a copy "
                        "damaged in a way its checksum cannot show. Import each machine's "
                        "captures into its own --out folder; nothing kept, no file written");
        return ExitCode::Transfer;
    }
    std::string strError;
    for (const auto& [nCode, block] : found) {
        if (journal.GetBlocks().contains(nCode)) {
            continue;
        }
        if (!journal.Append(nCode, block.bytes, strError)) {
            console.Message(strError);
            return ExitCode::File;
        }
    }
    if (journal.NeedsCompaction() && !journal.Compact(strError)) {
        console.Message(strError);
        return ExitCode::File;
    }
    return WriteFiles(journal.GetBlocks(), outDir, fileTypes, console);
}
