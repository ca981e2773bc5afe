/*
 * Looks for signs that a dump does not hold what the ROMs hold. CheckDumpSanity tests each area
 * for a single repeated value and for mirroring, then compares areas with one another; all checks
 * add to one list, sorted by area at the end. Checks of a whole area need all its blocks and pass
 * over an incomplete one, while the test of single blocks still covers the blocks it has. An area
 * of one value is reported by the first check and left out by the others.
 */
#include "rom/DumpSanity.h"

#include "rom/AreaBytes.h"

#include <algorithm>
#include <cstdio>
#include <optional>

namespace {

constexpr RomArea AREA_N88 = 0;
constexpr RomArea AREA_N = 1;
// CheckBanks counts from IE0 to IE3, so these areas must keep consecutive numbers.
constexpr RomArea AREA_IE0 = 2;
constexpr RomArea AREA_IE3 = 5;
constexpr RomArea AREA_KANJI2 = 8;
// Shorter periods than this are left to the one-value check.
constexpr std::size_t MIN_PERIOD = 256;

std::string Hex(unsigned nValue, int nDigits) {
    char sz[16];
    std::snprintf(sz, sizeof sz, "%0*X", nDigits, nValue);
    return sz;
}

// Rounds down to whole KB: 8192 gives "8 KB", 512 gives "512 bytes".
std::string SizeText(std::size_t nBytes) {
    return nBytes >= 1024 ? std::to_string(nBytes / 1024) + " KB"
                          : std::to_string(nBytes) + " bytes";
}

RomBlockCode LastBlock(RomArea area) {
    return MakeBlockCode(area, static_cast<std::uint8_t>(GetAreaBlockCount(area) - 1));
}

// "KANJI1 block 5 (0705)", or "IE2 (0400)" for a one-block area.
std::string NameBlock(RomBlockCode nCode) {
    const RomArea area = GetBlockArea(nCode);
    std::string strName = GetAreaLabel(area);
    if (GetAreaBlockCount(area) > 1) {
        strName += " block " + std::to_string(GetBlockIndex(nCode));
    }
    return strName + " (" + Hex(nCode, 4) + ")";
}

// "N (blocks 0100-0103)", or "IE2 (0400)".
std::string NameArea(RomArea area) {
    if (GetAreaBlockCount(area) == 1) {
        return NameBlock(MakeBlockCode(area, 0));
    }
    return std::string(GetAreaLabel(area)) + " (blocks " +
           FormatBlockRange(MakeBlockCode(area, 0), LastBlock(area)) + ")";
}

// The value every byte has, if one does.
std::optional<std::uint8_t> OneValue(std::span<const std::uint8_t> bytes) {
    // The empty test has to come first, as front() needs at least one byte.
    if (bytes.empty() || std::any_of(bytes.begin(), bytes.end(),
                                     [&](std::uint8_t b) { return b != bytes.front(); })) {
        return std::nullopt;
    }
    return bytes.front();
}

// Tries the whole area first and returns on a hit, so a uniform area gives one warning and not one
// more for each block.
void CheckOneValue(const CVeltrinDoc& doc, RomArea area, std::vector<CDumpWarning>& warnings) {
    const std::optional<ByteVector> areaBytes = GetAreaBytes(doc, area);
    if (const std::optional<std::uint8_t> nValue =
            areaBytes ? OneValue(*areaBytes) : std::nullopt) {
        CDumpWarning warning;
        warning.nArea = area;
        warning.nValue = *nValue;
        warning.strText = NameArea(area) + ": every byte is " + Hex(*nValue, 2) + "h: ";
        // Only FF means a missing level 2 ROM; any other single value in this area gets the
        // general text.
        if (area == AREA_KANJI2 && *nValue == 0xFF) {
            warning.nKind = DumpWarningKind::NoLevel2Kanji;
            warning.strText += "this machine has no level 2 kanji ROM; KANJI2 files made from "
                               "this dump (KANJI2.ROM) are not usable";
        } else {
            warning.nKind = DumpWarningKind::SameByteArea;
            warning.strText += "the ROM is not there, or its bank was not selected";
        }
        warnings.push_back(warning);
        return;
    }
    // Reached when the area has mixed bytes or is incomplete, so a single bad bank still shows up.
    for (int i = 0; i < GetAreaBlockCount(area); ++i) {
        const RomBlockCode nCode = MakeBlockCode(area, static_cast<std::uint8_t>(i));
        if (!doc.IsBlockComplete(nCode)) {
            continue;
        }
        if (const std::optional<std::uint8_t> nValue =
                OneValue(doc.GetBlock(area, static_cast<std::uint8_t>(i)))) {
            warnings.push_back({.nKind = DumpWarningKind::SameByteBlock,
                                .nArea = area,
                                .nBlock = nCode,
                                .nValue = *nValue,
                                .strText = NameBlock(nCode) + ": every byte is " + Hex(*nValue, 2) +
                                           "h: a ROM that is not there, or a bank that was "
                                           "not selected"});
        }
    }
}

// The shortest power-of-two period at which the area repeats, below its size.
std::optional<std::size_t> RepeatPeriod(const ByteVector& bytes) {
    std::optional<std::size_t> nPeriod;
    // Tries half the size, then a quarter and so on. Stopping at the first miss is enough: bytes
    // that repeat every p also repeat every 2p. In a 32 KB area holding four copies of 8 KB, 16384
    // and 8192 match and 4096 does not, so the result is 8192.
    for (std::size_t p = bytes.size() / 2; p >= MIN_PERIOD; p /= 2) {
        // Comparing the area with itself shifted by p covers all copies at once, as each is
        // matched with the one before it.
        if (!std::equal(bytes.begin() + static_cast<std::ptrdiff_t>(p), bytes.end(),
                        bytes.begin())) {
            break;
        }
        nPeriod = p;
    }
    return nPeriod;
}

void CheckRepeat(const CVeltrinDoc& doc, RomArea area, std::vector<CDumpWarning>& warnings) {
    const std::optional<ByteVector> bytes = GetAreaBytes(doc, area);
    // A uniform area would match at every period and has already been reported.
    if (!bytes || OneValue(*bytes)) {
        return;
    }
    const std::optional<std::size_t> nPeriod = RepeatPeriod(*bytes);
    if (!nPeriod) {
        return;
    }
    std::string strText = NameArea(area) + ": repeats every " + SizeText(*nPeriod);
    // Block numbers make sense only for a period of whole blocks: 16384 in a four-block area gives
    // "blocks 2-3 repeat blocks 0-1", while 4096 gets no such note.
    if (*nPeriod >= ROM_BLOCK_SIZE) {
        const int nBlocks = static_cast<int>(*nPeriod / ROM_BLOCK_SIZE);
        strText += " (blocks " + std::to_string(nBlocks) + "-" +
                   std::to_string(GetAreaBlockCount(area) - 1) + " repeat blocks 0-" +
                   std::to_string(nBlocks - 1) + ")";
    }
    warnings.push_back({.nKind = DumpWarningKind::Mirrored,
                        .nArea = area,
                        .nPeriod = *nPeriod,
                        .strText = strText + ": a smaller ROM mirrored, or an address line "
                                             "that does not reach the ROM"});
}

void CheckBanks(const CVeltrinDoc& doc, std::vector<CDumpWarning>& warnings) {
    for (RomArea later = AREA_IE0 + 1; later <= AREA_IE3; ++later) {
        const std::optional<ByteVector> bytes = GetAreaBytes(doc, later);
        if (!bytes || OneValue(*bytes)) {
            continue;
        }
        for (RomArea earlier = AREA_IE0; earlier < later; ++earlier) {
            // An incomplete earlier area yields no value and so never equals the bytes held here.
            if (GetAreaBytes(doc, earlier) == bytes) {
                warnings.push_back({.nKind = DumpWarningKind::IdenticalBanks,
                                    .nArea = later,
                                    .nOtherArea = earlier,
                                    .strText = NameArea(later) + " is identical to " +
                                               NameArea(earlier) +
                                               ": the bank switching of the fourth ROM did "
                                               "not take effect"});
                // One match is enough: four identical banks give three warnings, each naming IE0
                // as the other.
                break;
            }
        }
    }
}

void CheckBasics(const CVeltrinDoc& doc, std::vector<CDumpWarning>& warnings) {
    const std::optional<ByteVector> n88 = GetAreaBytes(doc, AREA_N88);
    // n88 is tested for a value first, because two incomplete areas would both be empty optionals
    // and compare equal.
    if (n88 && !OneValue(*n88) && n88 == GetAreaBytes(doc, AREA_N)) {
        warnings.push_back({.nKind = DumpWarningKind::IdenticalBasics,
                            .nArea = AREA_N,
                            .nOtherArea = AREA_N88,
                            .strText = NameArea(AREA_N88) + " and " + NameArea(AREA_N) +
                                       " are identical: the switch between N88-BASIC and "
                                       "N-BASIC did not take effect"});
    }
}

} // namespace

std::string FormatBlockRange(RomBlockCode nFirst, RomBlockCode nLast) {
    return nFirst == nLast ? Hex(nFirst, 4) : Hex(nFirst, 4) + "-" + Hex(nLast, 4);
}

std::vector<CDumpWarning> CheckDumpSanity(const CVeltrinDoc& doc) {
    std::vector<CDumpWarning> warnings;
    for (RomArea area = 0; area < ROM_AREA_COUNT; ++area) {
        CheckOneValue(doc, area, warnings);
        CheckRepeat(doc, area, warnings);
    }
    CheckBanks(doc, warnings);
    CheckBasics(doc, warnings);
    // The sort is stable, so within an area the warnings stay in the order of the checks, with
    // comparisons between areas last.
    std::stable_sort(
        warnings.begin(), warnings.end(),
        [](const CDumpWarning& a, const CDumpWarning& b) { return a.nArea < b.nArea; });
    return warnings;
}
