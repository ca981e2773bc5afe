#pragma once
// Dumps of the pattern machine spoilt as real dumps go wrong, with the lines
// their identification must show and whether the MAME set can still be
// written; the desktop application's two forms check the same cases.

#include "dump/FileDigest.h"
#include "rom/RomCatalog.h"
#include "rom/VeltrinDoc.h"
#include "tests/support/RomPatterns.h"

#include <functional>
#include <string>
#include <vector>

// The machine line of a dump that is the table's one machine.
inline const std::string IDENTIFIED_MACHINE_LINE = "機種: Virtual PC-8801 (MAMEセット virtual88)";

struct CBadDumpCase {
    const char* pszName;
    // Spoils a document that holds every block of the pattern machine.
    std::function<void(CVeltrinDoc&)> fnSpoil;
    std::vector<std::string> expectedLines;
    bool bMameSetOffered;
};

inline void StoreWholeArea(CVeltrinDoc& doc, RomArea area, const ByteVector& block) {
    for (int i = 0; i < GetAreaBlockCount(area); ++i) {
        doc.StoreBlock(MakeBlockCode(area, static_cast<std::uint8_t>(i)), block);
    }
}

inline std::vector<CBadDumpCase> GetBadDumpCases() {
    return {
        {"N all FFh: the machine still named, its set lacks N",
         [](CVeltrinDoc& doc) { StoreWholeArea(doc, 1, ByteVector(ROM_BLOCK_SIZE, 0xFF)); },
         {"警告: N (0100-0103) は全バイト FFh "
          "でおさる。ROMがないか、バンクが切り替わってないでおさる",
          IDENTIFIED_MACHINE_LINE, "MAMEセットに足りないもの:",
          "  v_n80.rom (n80rom): N: ROMがないでおさる(全バイト同じ値)"},
         true},
        {"IE2 a copy of IE0: not a known dump",
         [](CVeltrinDoc& doc) { doc.StoreBlock(0x0400, PatternBlock(0x0200)); },
         {"IE2     crc32 " + FormatCrc32(Crc32Of(PatternBlock(MakeBlockCode(2, 0)))) +
              "  既知のダンプと一致しないでおさる(表にない版か、読み損ない)",
          "警告: IE2 (0400) が IE0 (0200) "
          "と同じでおさる。切り替えが効いてないでおさる"},
         true},
        {"KANJI2 all FFh and a block of zeros in KANJI1",
         [](CVeltrinDoc& doc) {
             // The other areas blank too: nothing matches the machine's ROMs.
             doc.StoreBlock(0x0705, ByteVector(ROM_BLOCK_SIZE, 0x00));
             StoreWholeArea(doc, 8, ByteVector(ROM_BLOCK_SIZE, 0xFF));
             for (RomArea area = 0; area < 7; ++area) {
                 StoreWholeArea(doc, area, ByteVector(ROM_BLOCK_SIZE, 0x5A));
             }
         },
         {"警告: KANJI1 (0705) は全バイト 00h "
          "でおさる。ROMがないか、バンクが切り替わってないでおさる",
          "警告: KANJI2 (0800-080F) は全バイト "
          "FFh。第2水準漢字ROMのない機種で、KANJI2.ROMは使えないでおさる",
          "機種: 不明(既知の機種のROMと一致しないでおさる)"},
         false},
    };
}
