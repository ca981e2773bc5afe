// Fast blocks in a transcript: kept when every line's CRC-16 and the CRC-32
// match, named as faults otherwise, amid the terminal's own lines.

#include "tests/support/FastLineReference.h"
#include "tests/support/ProtocolText.h"
#include "transfer/TranscriptReader.h"

#include <gtest/gtest.h>

TEST(FastTranscript, KeepsGoodFastBlocksAndNamesEachFault) {
    const ByteVector block = PatternBlock(0x0702);
    const std::string strGood = fastref::BlockText(0x0702, block);
    const std::size_t nSecondLine = strGood.find("\r\n", strGood.find("\r\n") + 2) + 2;
    std::string strDamaged = strGood;
    std::swap(strDamaged[nSecondLine + 10], strDamaged[nSecondLine + 11]);
    const std::string strBadCrc = strGood.substr(0, strGood.rfind("CRC:")) + "CRC:!!!!!\r\n";

    const struct {
        const char* pszName;
        std::string strText;
        bool bKept;
        const char* pszFault; // "" when none
    } cases[] = {
        {"a fast block after the terminal's words", "Ok\r\nrun\r\n" + strGood, true, ""},
        {"words of the terminal between its lines",
         strGood.substr(0, nSecondLine) + "[log paused]\r\n" + strGood.substr(nSecondLine), true,
         ""},
        {"two characters of a line swapped", strDamaged, false, "data line 1 fails its CRC-16"},
        {"the CRC-32 of other bytes", strBadCrc, false, "bad CRC-32 line"},
        {"cut short by a hex block", strGood.substr(0, nSecondLine) + BlockText(0x0703), false,
         "cut short by another header"},
        {"abandoned", strGood.substr(0, nSecondLine) + "ABORT\r\n", false, "abandoned with ABORT"},
    };
    for (const auto& c : cases) {
        const CTranscript transcript = ReadTranscript(c.strText);
        EXPECT_EQ(transcript.blocks.count(0x0702), c.bKept ? 1u : 0u) << c.pszName;
        if (c.bKept) {
            EXPECT_EQ(transcript.blocks.at(0x0702), block) << c.pszName;
            EXPECT_TRUE(transcript.faults.empty()) << c.pszName;
        } else {
            ASSERT_FALSE(transcript.faults.empty()) << c.pszName;
            EXPECT_EQ(transcript.faults[0].strWhy, c.pszFault) << c.pszName;
            EXPECT_EQ(transcript.faults[0].nCode, 0x0702) << c.pszName;
        }
    }
}
