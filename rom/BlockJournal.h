#pragma once
// The block journal: every verified block of a dump kept in one file of the
// output folder, so that a dump cut short (Ctrl-C, a pulled cable, a crash)
// resumes where it stopped and image files can be made later without the
// machine. Entries are appended and flushed one block at a time; only the
// last one can be torn by a crash, and it alone is dropped. The file is read
// as untrusted input: anything else that does not check out is refused.
//
// File layout (integers little-endian):
//   header: "VLTBLOCK", format version (u32, 1)
//   entry:  code (u16), length (u32, 8192), the bytes, CRC-32 (u32) of the
//           code, length and bytes
// Later entries of a code replace earlier ones; compaction keeps one per code.
//
// Uses POSIX open/write/fsync/ftruncate for the appends: std::fstream cannot
// flush to the disk.

#include "rom/AppendFile.h"
#include "rom/RomCatalog.h"

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <map>
#include <span>
#include <string>

// The journal's name in the output folder.
inline constexpr const char* BLOCK_JOURNAL_NAME = ".veltrin-blocks";
inline constexpr std::uint32_t BLOCK_JOURNAL_VERSION = 1;
inline constexpr std::size_t BLOCK_JOURNAL_HEADER_SIZE = 12;
inline constexpr std::size_t BLOCK_JOURNAL_ENTRY_SIZE = 2 + 4 + ROM_BLOCK_SIZE + 4;

using BlockMap = std::map<RomBlockCode, ByteVector>;

struct CJournalContents {
    BlockMap blocks;               // the last entry of each code
    std::size_t nEntries = 0;      // good entries read, repeats included
    std::uint64_t nValidBytes = 0; // header and good entries: where the next entry goes
    bool bTornTail = false;        // a last entry cut short or failing its CRC was dropped
    bool bNewerFormat = false;     // refused: the header's format is above ours
};

// Reads a journal. False, with strError saying what is wrong (the caller
// names the file), when it is not a journal, is damaged before its last
// entry, or comes from a newer format (bNewerFormat then set); contents are
// then incomplete.
bool ReadBlockJournal(std::istream& in, CJournalContents& contents, std::string& strError);

// One entry's bytes; bytes must hold ROM_BLOCK_SIZE bytes.
ByteVector EncodeJournalEntry(RomBlockCode nCode, std::span<const std::uint8_t> bytes);
// A whole journal: the header and one entry per block, in code order.
ByteVector EncodeBlockJournal(const BlockMap& blocks);

class CBlockJournal {
public:
    explicit CBlockJournal(std::filesystem::path path);
    ~CBlockJournal();
    CBlockJournal(const CBlockJournal&) = delete;
    CBlockJournal& operator=(const CBlockJournal&) = delete;

    // Reads the file; a missing file is an empty journal. False, with
    // strError naming the file and the fault, when it cannot be trusted (a
    // symbolic link is refused: it could lead out of the folder).
    bool Load(std::string& strError);
    // For a run that adds blocks: the file, if there is one, can be appended
    // to and replaced. A file without its owner's write bit counts as
    // read-only, even for root, as image files do. False with strError set.
    bool CheckWritable(std::string& strError) const;
    const BlockMap& GetBlocks() const { return m_contents.blocks; }
    // Load refused the file because a newer Veltrin wrote it (a format above ours).
    bool IsFromNewerVersion() const { return m_bNewerFormat; }
    // Load dropped a torn last entry.
    bool WasTorn() const { return m_contents.bTornTail; }
    const std::filesystem::path& GetPath() const { return m_path; }

    // Appends one block (ROM_BLOCK_SIZE bytes) and flushes it to the disk,
    // creating the file first when there is none, or when nothing was loaded
    // (a journal started afresh replaces the old file at its first block). A
    // journal removed or renamed since it was loaded or last appended to is
    // first made again at its path with every block held (WasRecreated). On
    // failure the file is cut back to its last whole entry and strError names
    // the file and the cause; a file put in the journal's place is left alone.
    bool Append(RomBlockCode nCode, std::span<const std::uint8_t> bytes, std::string& strError);
    // Closes the file after the last append; one removed or renamed while it
    // was open (on Windows it may go only as it is closed) is made again at
    // its path with every block held, unless its folder is gone too. False
    // with strError set.
    bool Close(std::string& strError);
    // The file has been made again since the last call; the call clears it.
    bool TakeRecreated();
    // Rewrites the file with one entry per block through a temporary file and
    // a rename, so a failure leaves the old file as it was.
    bool Compact(std::string& strError);
    // Compact would shrink the file: a code has more than one entry, or a torn
    // entry is still on the disk.
    bool NeedsCompaction() const;

private:
    bool OpenForAppend(std::string& strError);
    // Replaces the file with one entry per block held, through a temporary
    // file and a rename.
    bool Rewrite(std::string& strError);
    // The journal cannot be found at its path: made again from the blocks
    // held, unless another file now has its name.
    bool Recreate(std::string& strError);
    void CloseFile();

    std::filesystem::path m_path;
    CJournalContents m_contents;
    CAppendFile m_file; // open for appends once the first block is added
    bool m_bRecreated = false;
    bool m_bNewerFormat = false;
};
