/*
 * Keeps the blocks of a dump in memory and in a file, in step with each other. ReadBlockJournal
 * turns a stream into a block map and a count of the bytes that checked out; CBlockJournal appends
 * behind those bytes, cuts the file back to them and rebuilds the file from the map. Load comes
 * first, since the state it fills decides whether the first Append starts a new file or continues
 * the old one. The map and the counters take in a block only once the disk has accepted it.
 */
#include "rom/BlockJournal.h"

#include "rom/AppendFile.h"
#include "rom/Crc32.h"
#include "rom/RealPath.h"
#include "rom/RomFileWriter.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <istream>
#include <system_error>
#include <utility>

namespace {

constexpr std::array<std::uint8_t, 8> JOURNAL_MAGIC = {'V', 'L', 'T', 'B', 'L', 'O', 'C', 'K'};
// The checksum fills the last four bytes: 2 + 4 + 8192 puts it at offset 8198 of 8202.
constexpr std::size_t ENTRY_CRC_OFFSET = BLOCK_JOURNAL_ENTRY_SIZE - 4;

// Needs four readable bytes at p. Each byte is widened before its shift, so a high p[3] never
// lands in the sign bit of an int.
std::uint32_t ReadLe32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// Writes the low nBytes bytes, lowest first, and drops the rest: 0x0705 in two bytes becomes 05
// 07.
void AppendLe(ByteVector& out, std::uint32_t nValue, int nBytes) {
    for (int i = 0; i < nBytes; ++i) {
        out.push_back(static_cast<std::uint8_t>(nValue >> (8 * i)));
    }
}

std::string ErrorText(int nError) {
    return std::generic_category().message(nError);
}

// Reads up to nSize bytes; fewer only at the end of the input.
std::size_t ReadUpTo(std::istream& in, std::uint8_t* pData, std::size_t nSize) {
    // A short read also sets the stream's fail bit, so the count, not the stream's state, says
    // what arrived.
    in.read(reinterpret_cast<char*>(pData), static_cast<std::streamsize>(nSize));
    return static_cast<std::size_t>(in.gcount());
}

char HexDigit(int n) {
    return "0123456789ABCDEF"[n & 0xF];
}

std::string Hex4(RomBlockCode nCode) {
    return {HexDigit(nCode >> 12), HexDigit(nCode >> 8), HexDigit(nCode >> 4), HexDigit(nCode)};
}

// Anything at path, a dangling link too.
bool Exists(const std::filesystem::path& path) {
    // The error is ignored on purpose: a path that cannot be examined is not "not found", so it
    // counts as taken and Recreate will not write over it.
    std::error_code ec;
    return std::filesystem::symlink_status(path, ec).type() !=
           std::filesystem::file_type::not_found;
}

ByteVector EncodeHeader() {
    ByteVector header(JOURNAL_MAGIC.begin(), JOURNAL_MAGIC.end());
    AppendLe(header, BLOCK_JOURNAL_VERSION, 4);
    return header;
}

} // namespace

// nValidBytes moves on only after an entry has passed every check, so at each return it marks the
// end of the last good entry, or is 0 if the header was refused.
bool ReadBlockJournal(std::istream& in, CJournalContents& contents, std::string& strError) {
    contents = {};
    std::array<std::uint8_t, BLOCK_JOURNAL_HEADER_SIZE> header{};
    const std::size_t nHeader = ReadUpTo(in, header.data(), header.size());
    // Fewer than 8 bytes, an empty file included, is no journal at all; 8 to 11 bytes with the
    // right start is a journal with a cut header.
    if (nHeader < JOURNAL_MAGIC.size() ||
        !std::equal(JOURNAL_MAGIC.begin(), JOURNAL_MAGIC.end(), header.begin())) {
        strError = "not a block journal (it does not begin with VLTBLOCK)";
        return false;
    }
    if (nHeader < header.size()) {
        strError = "damaged block journal: its header is cut short";
        return false;
    }
    const std::uint32_t nVersion = ReadLe32(header.data() + JOURNAL_MAGIC.size());
    if (nVersion > BLOCK_JOURNAL_VERSION) {
        contents.bNewerFormat = true;
        strError = "block journal of format " + std::to_string(nVersion) +
                   ", written by a newer version of Veltrin; this one reads format " +
                   std::to_string(BLOCK_JOURNAL_VERSION);
        return false;
    }
    if (nVersion == 0) {
        strError = "damaged block journal: format 0 in its header";
        return false;
    }
    contents.nValidBytes = BLOCK_JOURNAL_HEADER_SIZE;

    ByteVector entry(BLOCK_JOURNAL_ENTRY_SIZE);
    for (std::size_t nIndex = 1;; ++nIndex) {
        const std::size_t nRead = ReadUpTo(in, entry.data(), entry.size());
        // The input ended exactly between two entries: a clean end, also for a journal with a
        // header alone.
        if (nRead == 0) {
            return true;
        }
        if (nRead < entry.size()) {
            // Cut short by a crash while it was appended.
            contents.bTornTail = true;
            return true;
        }
        // For messages only: entry 1 is at byte 12, entry 2 at byte 8214.
        const std::string strWhere = "entry " + std::to_string(nIndex) + " (at byte " +
                                     std::to_string(contents.nValidBytes) + ")";
        const std::uint32_t nCrc = ReadLe32(entry.data() + ENTRY_CRC_OFFSET);
        if (nCrc != UpdateCrc32(0, std::span(entry.data(), ENTRY_CRC_OFFSET))) {
            // Reading a full entry does not yet touch the end of the input, so peek has to find
            // out whether more follows. A single further byte makes this damage in the middle,
            // which is refused.
            if (in.peek() == std::char_traits<char>::eof()) {
                // The last entry: a crash may have left it half on the disk.
                contents.bTornTail = true;
                return true;
            }
            strError = "damaged block journal: " + strWhere + " fails its checksum";
            return false;
        }
        const auto nCode = static_cast<RomBlockCode>(entry[0] | entry[1] << 8);
        const std::uint32_t nLength = ReadLe32(entry.data() + 2);
        // The checksum has passed by now, so a wrong length or code was written that way and is no
        // torn write: it is refused even in the last entry.
        if (nLength != static_cast<std::uint32_t>(ROM_BLOCK_SIZE)) {
            strError = "damaged block journal: " + strWhere + " claims " + std::to_string(nLength) +
                       " bytes";
            return false;
        }
        if (!IsValidBlockCode(nCode)) {
            strError = "damaged block journal: " + strWhere + " names block " + Hex4(nCode) +
                       ", which does not exist";
            return false;
        }
        // The data starts after the 2-byte code and the 4-byte length.
        const auto* pBytes = entry.data() + 6;
        contents.blocks[nCode].assign(pBytes, pBytes + ROM_BLOCK_SIZE);
        ++contents.nEntries;
        contents.nValidBytes += BLOCK_JOURNAL_ENTRY_SIZE;
    }
}

// The size is not checked here, though the reader steps through the file in fixed strides; Append
// refuses other sizes before calling this.
ByteVector EncodeJournalEntry(RomBlockCode nCode, std::span<const std::uint8_t> bytes) {
    ByteVector entry;
    entry.reserve(BLOCK_JOURNAL_ENTRY_SIZE);
    AppendLe(entry, nCode, 2);
    AppendLe(entry, static_cast<std::uint32_t>(bytes.size()), 4);
    entry.insert(entry.end(), bytes.begin(), bytes.end());
    // The checksum is computed before AppendLe adds to the entry, so it covers the code, length
    // and data but not itself.
    AppendLe(entry, UpdateCrc32(0, entry), 4);
    return entry;
}

ByteVector EncodeBlockJournal(const BlockMap& blocks) {
    ByteVector journal = EncodeHeader();
    journal.reserve(BLOCK_JOURNAL_HEADER_SIZE + blocks.size() * BLOCK_JOURNAL_ENTRY_SIZE);
    for (const auto& [nCode, bytes] : blocks) {
        const ByteVector entry = EncodeJournalEntry(nCode, bytes);
        journal.insert(journal.end(), entry.begin(), entry.end());
    }
    return journal;
}

CBlockJournal::CBlockJournal(std::filesystem::path path) : m_path(std::move(path)) {}

// Only lets go of the handle. The check for a journal removed during the run is in Close, which
// the owner has to call for it.
CBlockJournal::~CBlockJournal() {
    CloseFile();
}

bool CBlockJournal::Load(std::string& strError) {
    CloseFile();
    m_contents = {};
    m_bNewerFormat = false;
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::symlink_status(m_path, ec);
    // Tested before ec, because a missing path may set an error code too.
    if (status.type() == std::filesystem::file_type::not_found) {
        return true;
    }
    if (ec) {
        strError = m_path.string() + ": " + ec.message();
        return false;
    }
    if (IsFileLink(m_path)) {
        strError = m_path.string() + ": a symbolic link, not a file of the folder";
        return false;
    }
    // Checked before opening: opening a FIFO, for one, would wait for a writer.
    if (status.type() != std::filesystem::file_type::regular) {
        strError = m_path.string() + ": not a file";
        return false;
    }
    std::ifstream in(m_path, std::ios::binary);
    if (!in) {
        strError = m_path.string() + ": " + ErrorText(errno);
        return false;
    }
    std::string strWhy;
    if (!ReadBlockJournal(in, m_contents, strWhy)) {
        // Copied out first, as the next line clears the flag along with the partly read blocks.
        m_bNewerFormat = m_contents.bNewerFormat;
        m_contents = {};
        strError = m_path.string() + ": " + strWhy;
        return false;
    }
    // To ReadBlockJournal a read error looks like the end of the input or a torn entry. Accepting
    // it would let the next append cut off good entries behind the failed spot.
    if (in.bad()) {
        m_contents = {};
        strError = m_path.string() + ": cannot read: " + ErrorText(errno);
        return false;
    }
    return true;
}

// Looks at the mode bits only and opens nothing. A missing file passes, since Append will create
// it.
bool CBlockJournal::CheckWritable(std::string& strError) const {
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::symlink_status(m_path, ec);
    if (status.type() == std::filesystem::file_type::regular &&
        (status.permissions() & std::filesystem::perms::owner_write) ==
            std::filesystem::perms::none) {
        strError = m_path.string() + ": cannot write: read-only file";
        return false;
    }
    return true;
}

// Leaves m_file open at the journal's path, ready for the next entry. Every Append comes through
// here, so a journal that was moved away is noticed before the next block is written.
bool CBlockJournal::OpenForAppend(std::string& strError) {
    if (m_file.IsOpen() && m_file.IsAt(m_path)) {
        return true;
    }
    // Read before CloseFile clears it. A journal that was open and no longer matches its path has
    // been lost even if something else now has its name; Recreate then refuses to replace that.
    const bool bWasOpen = m_file.IsOpen();
    // On Windows a file removed while open goes only now.
    CloseFile();
    std::string strCause;
    if (m_contents.nValidBytes == 0) {
        // No journal yet: an empty one appears whole or not at all.
        CRomFileWriter writer;
        const ByteVector header = EncodeHeader();
        if (!writer.WriteFile(m_path, header, strCause)) {
            strError = m_path.string() + ": cannot write: " + strCause;
            return false;
        }
        // No longer 0, so the next call continues this file and does not start another.
        m_contents.nValidBytes = header.size();
    } else if (bWasOpen || !Exists(m_path)) {
        // Removed or renamed under the run: appends to the file we held would
        // be lost with it.
        if (!Recreate(strError)) {
            return false;
        }
    }
    // Opened without the create flag: the steps above have seen to it that the file exists, and
    // one created here would lack its header.
    if (!m_file.Open(m_path, false, strCause)) {
        strError = m_path.string() + ": cannot write: " + strCause;
        return false;
    }
    // A torn last entry goes before the next one is appended after it.
    if (m_contents.bTornTail && !m_file.Truncate(m_contents.nValidBytes, strCause)) {
        strError = m_path.string() + ": cannot write: " + strCause;
        CloseFile();
        return false;
    }
    return true;
}

bool CBlockJournal::Recreate(std::string& strError) {
    if (Exists(m_path)) {
        strError = m_path.string() +
                   ": another file took the journal's place during the run; it is left as it is";
        return false;
    }
    if (!Rewrite(strError)) {
        return false;
    }
    // Set only after the rewrite has succeeded, for TakeRecreated to report.
    m_bRecreated = true;
    return true;
}

bool CBlockJournal::Close(std::string& strError) {
    if (!m_file.IsOpen()) {
        return true;
    }
    // Has to be asked while the handle is still open; Exists is asked again below, after the
    // close.
    const bool bInPlace = m_file.IsAt(m_path);
    CloseFile();
    // A folder removed with its journal took the run's files with it: there
    // is no place left to keep the blocks in.
    const std::filesystem::path dir = m_path.parent_path();
    // The tests run in order: journal in place, folder gone, and only then a rebuild. An empty dir
    // means a bare file name in the current folder, which does not count as gone.
    return (bInPlace && Exists(m_path)) || (!dir.empty() && !Exists(dir)) || Recreate(strError);
}

bool CBlockJournal::TakeRecreated() {
    return std::exchange(m_bRecreated, false);
}

void CBlockJournal::CloseFile() {
    m_file.Close();
}

bool CBlockJournal::Append(RomBlockCode nCode, std::span<const std::uint8_t> bytes,
                           std::string& strError) {
    if (!IsValidBlockCode(nCode) || bytes.size() != static_cast<std::size_t>(ROM_BLOCK_SIZE)) {
        strError = m_path.string() + ": block " + Hex4(nCode) + " is not a whole block";
        return false;
    }
    if (!OpenForAppend(strError)) {
        return false;
    }
    const ByteVector entry = EncodeJournalEntry(nCode, bytes);
    std::string strCause;
    if (!m_file.Write(entry, strCause)) {
        // A half entry in the middle would make the whole journal untrusted.
        // Should the cut fail too, the next load drops it as a torn last entry.
        std::string strCutCause;
        m_file.Truncate(m_contents.nValidBytes, strCutCause);
        CloseFile();
        strError = m_path.string() + ": cannot write: " + strCause;
        return false;
    }
    if (!m_file.Flush(strCause)) {
        strError = m_path.string() + ": cannot write: " + strCause;
        CloseFile();
        return false;
    }
    // Reached only after the flush, so a block listed in the map is also on the disk. Appending a
    // code again replaces its bytes here but still adds an entry to the file.
    m_contents.blocks[nCode].assign(bytes.begin(), bytes.end());
    ++m_contents.nEntries;
    m_contents.nValidBytes += entry.size();
    return true;
}

// Three entries for two codes give 3 > 2: one of them is out of date.
bool CBlockJournal::NeedsCompaction() const {
    return m_contents.nEntries > m_contents.blocks.size() || m_contents.bTornTail;
}

bool CBlockJournal::Compact(std::string& strError) {
    // The rewrite puts a new file at the path; a handle kept open would go on pointing to the old
    // one.
    CloseFile();
    return Rewrite(strError);
}

// Built from the map alone, so replaced and torn entries fall away: three entries for two codes
// shrink from 24618 to 16416 bytes. The counters change only on success, and until then still
// describe the old file.
bool CBlockJournal::Rewrite(std::string& strError) {
    const ByteVector journal = EncodeBlockJournal(m_contents.blocks);
    CRomFileWriter writer;
    std::string strCause;
    if (!writer.WriteFile(m_path, journal, strCause)) {
        strError = m_path.string() + ": cannot write: " + strCause;
        return false;
    }
    m_contents.nEntries = m_contents.blocks.size();
    m_contents.nValidBytes = journal.size();
    m_contents.bTornTail = false;
    return true;
}
