// The checks that need no table: each sign of a bad dump, named by area and
// block with its likely meaning, and a sound dump left without a warning.

#include "rom/DumpSanity.h"
#include "tests/support/RomPatterns.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

using ::testing::HasSubstr;

namespace {

void FillBlock(CVeltrinDoc& doc, RomBlockCode nCode, std::uint8_t nValue) {
    doc.StoreBlock(nCode, ByteVector(ROM_BLOCK_SIZE, nValue));
}

// Block i of an area has the code area * 256 + i, so block 5 of area 7 is 0705.
void FillArea(CVeltrinDoc& doc, RomArea area, std::uint8_t nValue) {
    for (int i = 0; i < GetAreaBlockCount(area); ++i) {
        FillBlock(doc, MakeBlockCode(area, static_cast<std::uint8_t>(i)), nValue);
    }
}

// The source comes first, the target second. ByteVector(...) copies the source before StoreBlock
// runs, so the store does not work on the source's own bytes.
void CopyBlock(CVeltrinDoc& doc, RomBlockCode nFrom, RomBlockCode nTo) {
    doc.StoreBlock(nTo, ByteVector(doc.GetBlock(GetBlockArea(nFrom), GetBlockIndex(nFrom))));
}

// A warning's figures, as CDumpWarning holds them beside its text: the kind, the
// area, the other area, the block, the byte value and the period.
struct CFigures {
    DumpWarningKind nKind;
    RomArea nArea;
    // 0 where no second area is concerned. As 0 is also the number of the N88 area, the kind
    // decides how to read it: in IdenticalBasics it is a real area.
    RomArea nOtherArea;
    RomBlockCode nBlock;
    std::uint8_t nValue;
    // The distance in bytes after which the content repeats, 0 unless the kind is Mirrored.
    std::size_t nPeriod;
};

struct CExpectedWarning {
    CFigures figures;
    std::vector<const char*> texts; // what the text holds
};

// fnSpoil damages a document that starts out sound; expected lists the warnings in the order
// CheckDumpSanity gives them.
struct CSanityCase {
    const char* pszName;
    std::function<void(CVeltrinDoc&)> fnSpoil;
    std::vector<CExpectedWarning> expected;
};

using enum DumpWarningKind;
constexpr RomBlockCode NO_BLOCK = NO_BLOCK_CODE;

TEST(DumpSanityTest, EachSignOfABadDumpIsNamed) {
    // An area spoiled as a whole counts once: KANJI2 full of FFh gives one SameByteArea warning
    // and not sixteen block warnings. IE2 has a single block, so a blank 0400 is reported as an
    // area too, while a blank 0705 among sixteen is a SameByteBlock.
    const CSanityCase cases[] = {
        {"a sound dump", [](CVeltrinDoc&) {}, {}},
        {"no level 2 kanji ROM",
         [](CVeltrinDoc& doc) { FillArea(doc, 8, 0xFF); },
         {{{NoLevel2Kanji, 8, 0, NO_BLOCK, 0xFF, 0},
           {"KANJI2 (blocks 0800-080F): every byte is FFh", "no level 2 kanji ROM",
            "KANJI2.ROM) are not usable"}}}},
        {"an N-BASIC area of zeros",
         [](CVeltrinDoc& doc) { FillArea(doc, 1, 0x00); },
         {{{SameByteArea, 1, 0, NO_BLOCK, 0x00, 0},
           {"N (blocks 0100-0103): every byte is 00h", "not there"}}}},
        {"one blank block",
         [](CVeltrinDoc& doc) { FillBlock(doc, 0x0705, 0xFF); },
         {{{SameByteBlock, 7, 0, 0x0705, 0xFF, 0},
           {"KANJI1 block 5 (0705): every byte is FFh", "not selected"}}}},
        {"a bank of FF",
         [](CVeltrinDoc& doc) { FillBlock(doc, 0x0400, 0xFF); },
         {{{SameByteArea, 4, 0, NO_BLOCK, 0xFF, 0},
           {"IE2 (0400): every byte is FFh", "bank was not selected"}}}},
        {"identical banks",
         [](CVeltrinDoc& doc) {
             // 0200 goes to 0300 and from there to 0500, so three banks are equal. The two later
             // ones are both reported against the first, area 2, and the pair 0300 and 0500 gets
             // no warning of its own.
             CopyBlock(doc, 0x0200, 0x0300);
             CopyBlock(doc, 0x0300, 0x0500);
         },
         {{{IdenticalBanks, 3, 2, NO_BLOCK, 0, 0},
           {"IE1 (0300) is identical to IE0 (0200)", "bank switching"}},
          {{IdenticalBanks, 5, 2, NO_BLOCK, 0, 0},
           {"IE3 (0500) is identical to IE0 (0200)", "bank switching"}}}},
        {"mirrored kanji halves",
         [](CVeltrinDoc& doc) {
             // Blocks 0700-0707 are copied over 0708-070F, so the period is 8 * 8192 = 0x10000
             // bytes.
             for (std::uint8_t i = 0; i < 8; ++i) {
                 CopyBlock(doc, MakeBlockCode(7, i), MakeBlockCode(7, i + 8));
             }
         },
         {{{Mirrored, 7, 0, NO_BLOCK, 0, 0x10000},
           {"KANJI1 (blocks 0700-070F): repeats every 64 KB", "blocks 8-15 repeat blocks 0-7",
            "address line"}}}},
        {"a 2 KB disk ROM mirrored",
         [](CVeltrinDoc& doc) {
             ByteVector block = PatternBlock(0x0600);
             // The first 0x800 bytes are not written, so the source stays unchanged during the
             // loop: byte 0x800 takes byte 0 and byte 0x1FFF takes byte 0x7FF, which makes four
             // equal parts.
             for (std::size_t i = 0x800; i < block.size(); ++i) {
                 block[i] = block[i % 0x800];
             }
             doc.StoreBlock(0x0600, block);
         },
         {{{Mirrored, 6, 0, NO_BLOCK, 0, 0x800},
           {"SUB (0600): repeats every 2 KB", "smaller ROM mirrored"}}}},
        {"N88 = N-BASIC",
         [](CVeltrinDoc& doc) {
             for (std::uint8_t i = 0; i < 4; ++i) {
                 CopyBlock(doc, MakeBlockCode(0, i), MakeBlockCode(1, i));
             }
         },
         {{{IdenticalBasics, 1, 0, NO_BLOCK, 0, 0},
           {"N88 (blocks 0000-0003) and N (blocks 0100-0103) are identical",
            "N88-BASIC and N-BASIC"}}}},
    };
    for (const CSanityCase& c : cases) {
        CVeltrinDoc doc;
        FillAllBlocks(doc);
        c.fnSpoil(doc);
        const std::vector<CDumpWarning> warnings = CheckDumpSanity(doc);
        // A wrong count has to end the test here, as expected[i] below could otherwise run past
        // its end.
        ASSERT_EQ(warnings.size(), c.expected.size()) << c.pszName;
        for (std::size_t i = 0; i < warnings.size(); ++i) {
            const CFigures& want = c.expected[i].figures;
            const CDumpWarning& got = warnings[i];
            EXPECT_EQ(got.nKind, want.nKind) << c.pszName;
            EXPECT_EQ(got.nArea, want.nArea) << c.pszName;
            EXPECT_EQ(got.nOtherArea, want.nOtherArea) << c.pszName;
            EXPECT_EQ(got.nBlock, want.nBlock) << c.pszName;
            EXPECT_EQ(got.nValue, want.nValue) << c.pszName;
            EXPECT_EQ(got.nPeriod, want.nPeriod) << c.pszName;
            for (const char* pszText : c.expected[i].texts) {
                EXPECT_THAT(warnings[i].strText, HasSubstr(pszText)) << c.pszName;
            }
        }
    }
}

TEST(DumpSanityTest, BlocksNotReceivedAreNotJudged) {
    CVeltrinDoc doc;
    // Just this block may be named: the 100 zeros in 0300 fall short of 8192, and areas that hold
    // nothing give no warning.
    FillBlock(doc, 0x0200, 0x00);
    doc.StoreBlock(0x0300, ByteVector(100, 0x00)); // held but not complete
    const std::vector<CDumpWarning> warnings = CheckDumpSanity(doc);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_THAT(warnings[0].strText, HasSubstr("IE0 (0200): every byte is 00h"));
}

} // namespace
