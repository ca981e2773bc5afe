/*
 * Reads tab-separated tables of known ROMs and maps a row to the ROM area it describes. AddText
 * cuts the text into lines, ParseRow checks the fields of each, and the rows wait in a local list
 * until the text has passed to its end. The functions after it sort rows by region, offset and
 * length; the set planner relies on them to tell a machine's files from a disk unit's.
 */
#include "rom/KnownRomTable.h"

#include "rom/PortableName.h"

#include <algorithm>
#include <charconv>

namespace {

constexpr std::uint32_t KIB = 1024;
constexpr std::uint32_t DISK_ROM_SMALL = 2 * KIB; // the early disk units' ROM
// The set and file names become a folder and a file under the folder the
// user chose: far longer than any the emulator uses is a broken table.
constexpr std::size_t SET_NAME_MAX = 64;
constexpr std::size_t FILE_NAME_MAX = 128;
// Editors on Windows start UTF-8 text with it.
constexpr std::string_view UTF8_BYTE_ORDER_MARK = "\xEF\xBB\xBF";

std::vector<std::string_view> SplitTabs(std::string_view line) {
    std::vector<std::string_view> fields;
    for (;;) {
        // Adjoining tabs and a tab at the end give empty fields, so the count is the number of
        // tabs plus one; ParseRow depends on this to tell an empty column from a lacking one.
        const std::size_t nTab = line.find('\t');
        fields.push_back(line.substr(0, nTab));
        if (nTab == std::string_view::npos) {
            return fields;
        }
        line.remove_prefix(nTab + 1);
    }
}

// "0x8000" (hexadecimal) or "32768".
bool ParseNumber(std::string_view text, std::uint32_t& nValue) {
    int nBase = 10;
    // A bare "0x" stays in base 10, where parsing stops at the x and the text is refused.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        nBase = 16;
    }
    const auto [pEnd, ec] = std::from_chars(text.data(), text.data() + text.size(), nValue, nBase);
    // from_chars stops at the first character it cannot use, so the end must be compared: "32K"
    // would otherwise pass as 32. A value above 32 bits is refused through ec, and a minus sign is
    // not accepted for an unsigned type.
    return !text.empty() && ec == std::errc() && pEnd == text.data() + text.size();
}

bool IsHexDigits(std::string_view text, std::size_t nCount) {
    return text.size() == nCount && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
           });
}

// A name that stays one name inside a folder on either system, of at most nMax bytes.
bool IsPlainName(std::string_view name, std::size_t nMax, const char* pszColumn,
                 std::string& strError) {
    std::string strWhy;
    if (name.size() > nMax) {
        strWhy = "is longer than " + std::to_string(nMax) + " characters";
    } else {
        strWhy = CheckPortableName(name);
    }
    if (strWhy.empty()) {
        return true;
    }
    // The name is cut to nMax bytes and its control characters become question marks, which keeps
    // the message short and on one line.
    std::string strShown(name.substr(0, std::min<std::size_t>(name.size(), nMax)));
    std::replace_if(
        strShown.begin(), strShown.end(),
        [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }, '?');
    strError = std::string("the ") + pszColumn + " \"" + strShown + "\" " + strWhy +
               " (it names a folder or file of the set)";
    return false;
}

std::string ToLower(std::string_view text) {
    std::string strLower(text);
    // Only A to Z change, whatever the locale. Digests are later compared as plain strings, so
    // they must share one case.
    std::transform(strLower.begin(), strLower.end(), strLower.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
    return strLower;
}

// One row from its fields; strError says what is wrong with it.
bool ParseRow(const std::vector<std::string_view>& fields, CKnownRom& row, std::string& strError) {
    // The note may be left off together with its tab.
    if (fields.size() != 8 && fields.size() != 9) {
        strError = "expected 9 tab-separated columns (" + std::string(KNOWN_ROM_HEADER) +
                   "), found " + std::to_string(fields.size());
        return false;
    }
    const char* names[] = {"machine", "model", "region", "file"};
    for (std::size_t i = 0; i < 4; ++i) {
        if (fields[i].empty()) {
            strError = std::string("the ") + names[i] + " column is empty";
            return false;
        }
    }
    if (!IsPlainName(fields[0], SET_NAME_MAX, "machine", strError) ||
        !IsPlainName(fields[3], FILE_NAME_MAX, "file", strError)) {
        return false;
    }
    // A later check can still fail and leave row half filled; AddText drops it in that case.
    row.strMachine = fields[0];
    row.strModel = fields[1];
    row.strRegion = fields[2];
    row.strFile = fields[3];
    if (!ParseNumber(fields[4], row.nOffset)) {
        strError = "offset \"" + std::string(fields[4]) + "\" is not a number";
        return false;
    }
    if (!ParseNumber(fields[5], row.nLength) || row.nLength == 0) {
        strError = "length \"" + std::string(fields[5]) + "\" is not a number above 0";
        return false;
    }
    if (!IsHexDigits(fields[6], 8)) {
        strError = "crc32 \"" + std::string(fields[6]) + "\" is not 8 hexadecimal digits";
        return false;
    }
    // Eight hexadecimal digits were confirmed above and fit 32 bits exactly, so this conversion
    // needs no check of its own.
    std::from_chars(fields[6].data(), fields[6].data() + 8, row.nCrc32, 16);
    if (!IsHexDigits(fields[7], 40)) {
        strError = "sha1 \"" + std::string(fields[7]) + "\" is not 40 hexadecimal digits";
        return false;
    }
    row.strSha1 = ToLower(fields[7]);
    row.strNote = fields.size() == 9 ? std::string(fields[8]) : std::string();
    return true;
}

} // namespace

bool CKnownRomTable::AddText(std::string_view text, const std::string& strSource,
                             std::string& strError) {
    std::vector<CKnownRom> rows;
    if (text.starts_with(UTF8_BYTE_ORDER_MARK)) {
        text.remove_prefix(UTF8_BYTE_ORDER_MARK.size());
    }
    int nLine = 0;
    while (!text.empty()) {
        const std::size_t nEnd = text.find('\n');
        std::string_view line = text.substr(0, nEnd);
        // A last line without a newline uses up the rest of the text, which ends the loop.
        text.remove_prefix(nEnd == std::string_view::npos ? text.size() : nEnd + 1);
        ++nLine;
        // Left in place, the carriage return of a Windows line ending would hide an empty line or
        // the header from the test below and stick to the last column.
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (line.empty() || line.front() == '#' || line == KNOWN_ROM_HEADER) {
            continue;
        }
        CKnownRom row;
        std::string strWhy;
        if (!ParseRow(SplitTabs(line), row, strWhy)) {
            strError = strSource + ":" + std::to_string(nLine) + ": " + strWhy;
            return false;
        }
        rows.push_back(std::move(row));
    }
    // Reached only when no line was refused, which is what leaves m_rows untouched on failure.
    // Rows are appended without a search for duplicates, so text added twice is listed twice.
    m_rows.insert(m_rows.end(), rows.begin(), rows.end());
    return true;
}

CKnownRomTable LoadBuiltInKnownRoms() {
    CKnownRomTable table;
    std::string strError;
    table.AddText(GetBuiltInKnownRomText(), "built-in table", strError);
    return table;
}

bool IsDeviceSetRow(const CKnownRom& row) {
    return row.strRegion.find(':') != std::string::npos;
}

// This region has no colon, so a row never passes both this test and IsDeviceSetRow.
bool IsCarriedDiskRomRow(const CKnownRom& row) {
    return row.strRegion == "fdccpu";
}

std::optional<RomArea> GetKnownRomArea(const CKnownRom& row) {
    constexpr std::uint32_t BASIC = 32 * KIB;
    constexpr std::uint32_t KANJI = 128 * KIB;
    constexpr std::uint32_t BANK = 8 * KIB;
    const std::string& strRegion = row.strRegion;
    if (strRegion == "n88rom" && row.nOffset == 0 && row.nLength == BASIC) {
        return RomArea{0};
    }
    // The IE banks follow the 32 KiB of BASIC in steps of 8 KiB: offsets 0x8000, 0xA000, 0xC000
    // and 0xE000 give areas 2 to 5, while 0x10000 is past the last bank. The lower bound also
    // keeps the unsigned subtraction from wrapping.
    if (strRegion == "n88rom" && row.nLength == BANK && row.nOffset >= BASIC &&
        row.nOffset % BANK == 0 && row.nOffset < BASIC + 4 * BANK) {
        return static_cast<RomArea>(2 + (row.nOffset - BASIC) / BANK); // IE0 to IE3
    }
    if (strRegion == "n80rom" && row.nOffset == 0 && row.nLength == BASIC) {
        return RomArea{1};
    }
    const bool bDiskRegion = IsCarriedDiskRomRow(row) || strRegion.ends_with(":fdc_rom");
    // Rows of 2 KiB and of 8 KiB both map to area 6, so whoever takes the area's bytes for a row
    // must also heed its nLength.
    if (bDiskRegion && row.nOffset == 0 && (row.nLength == BANK || row.nLength == DISK_ROM_SMALL)) {
        return RomArea{6};
    }
    // Only a row that covers the full 128 KiB counts; a file with half of a kanji ROM gives no
    // area.
    if (row.nOffset == 0 && row.nLength == KANJI) {
        if (strRegion == "kanji") {
            return RomArea{7};
        }
        if (strRegion == "kanji_lv2") {
            return RomArea{8};
        }
    }
    return std::nullopt;
}
