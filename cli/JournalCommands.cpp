#include "cli/JournalCommands.h"

#include "cli/CliReceiver.h"
#include "cli/FileDigest.h"
#include "cli/OutputFolder.h"
#include "rom/BlockJournal.h"
#include "rom/VeltrinDoc.h"
#include "transfer/LineTrace.h"
#include "transfer/TranscriptReader.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <limits>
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
        console.Message(strError + "; the blocks kept there cannot be trusted");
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
    std::ifstream in(file, std::ios::binary);
    text.assign(std::istreambuf_iterator<char>(in), {});
    if (!in && !in.eof()) {
        strError = file.string() + ": cannot read";
        return false;
    }
    return true;
}

// The blocks of one file, its faults reported by file and line.
bool ReadBlocksOf(const std::filesystem::path& file, BlockMap& blocks, CConsole& console) {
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
    const CTranscript transcript = ReadTranscript(text);
    for (const CTranscriptFault& fault : transcript.faults) {
        std::size_t nLine = fault.nLine;
        if (!burstStarts.empty()) {
            const auto it =
                std::upper_bound(burstStarts.begin(), burstStarts.end(),
                                 std::pair(fault.nOffset, std::numeric_limits<std::size_t>::max()));
            nLine = std::prev(it)->second;
        }
        console.Message(file.string() + ":" + std::to_string(nLine) + ": " +
                        DescribeBlock(fault.nCode) + ": " + fault.strWhy);
    }
    console.Message(
        file.string() + ": " + std::to_string(transcript.blocks.size()) + " good blocks" +
        (transcript.faults.empty() ? ""
                                   : ", " + std::to_string(transcript.faults.size()) + " failed"));
    for (const auto& [nCode, bytes] : transcript.blocks) {
        blocks[nCode] = bytes;
    }
    return true;
}

// The output folder checked for the chosen files, then the blocks kept there read.
bool OpenOutputJournal(const std::filesystem::path& outDir,
                       const std::vector<RomFileType>& fileTypes, CBlockJournal& journal,
                       CConsole& console) {
    std::string strError;
    if (!CheckOutputFolder(outDir, fileTypes, strError)) {
        console.Message(strError);
        return false;
    }
    return LoadJournal(journal, console);
}

} // namespace

ExitCode WriteFromJournal(const std::filesystem::path& outDir,
                          const std::vector<RomFileType>& fileTypes, CConsole& console) {
    CBlockJournal journal(outDir / BLOCK_JOURNAL_NAME);
    if (!OpenOutputJournal(outDir, fileTypes, journal, console)) {
        return ExitCode::File;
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
    CBlockJournal journal(outDir / BLOCK_JOURNAL_NAME);
    if (!OpenOutputJournal(outDir, fileTypes, journal, console)) {
        return ExitCode::File;
    }
    BlockMap found;
    for (const std::filesystem::path& file : files) {
        if (!ReadBlocksOf(file, found, console)) {
            return ExitCode::File;
        }
    }
    for (const auto& [nCode, bytes] : found) {
        const auto it = journal.GetBlocks().find(nCode);
        if (it != journal.GetBlocks().end() && it->second != bytes) {
            console.Message(journal.GetPath().string() + ": " + DescribeBlock(nCode) +
                            " differs from the one imported: the folder holds another "
                            "machine's dump. Import into another --out folder; nothing kept, "
                            "no file written");
            return ExitCode::Transfer;
        }
    }
    std::string strError;
    for (const auto& [nCode, bytes] : found) {
        if (journal.GetBlocks().contains(nCode)) {
            continue;
        }
        if (!journal.Append(nCode, bytes, strError)) {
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
