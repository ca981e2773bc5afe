#include "tests/transfer/TransferFixture.h"

#include <optional>
#include <string>
#include <vector>

namespace {

constexpr RomFileType KANJI1_ROM = 7; // 16 blocks: more are pending after the first
constexpr RomFileType DISK_ROM = 6;   // one block: nothing is pending after it

// Where a case begins: a transfer of one type, its first block under way.
enum class Start { Idle, Header, Data, DataShortOf16, CheckSum };

class CStateRig : public CTransferRig {
public:
    // Runs the transfer of type up to start with block's content, then
    // forgets what that recorded.
    void Reach(Start start, RomFileType type, const ByteVector& block) {
        if (start != Start::Idle) {
            m_ctl.ReceiveRom({type});
            if (start != Start::Header) {
                Feed(HeaderLine(GetFileBlockCode(type, 0)));
            }
            if (start == Start::DataShortOf16) {
                Feed(DataLines(block, 0, ROM_BLOCK_SIZE - 16));
            }
            if (start == Start::CheckSum) {
                Feed(DataLines(block));
            }
        }
        m_port.TakeSent();
        m_ctl.m_percents.clear();
        m_ctl.m_messages.clear();
        m_ctl.m_ends.clear();
    }
    void Reach(Start start, RomFileType type) {
        Reach(start, type, PatternBlock(GetFileBlockCode(type, 0)));
    }

    // The transfer ended on a bad line: "ABORT" out, idle, one message, nothing kept.
    void ExpectBadLine(const char* pszMessage, TransferEnd nEnd) {
        EXPECT_EQ(CurrentState(), StateKind::Idle);
        EXPECT_EQ(m_port.TakeSent(), "ABORT\r\n");
        EXPECT_EQ(m_ctl.m_messages, std::vector<std::string>{pszMessage});
        EXPECT_EQ(m_ctl.m_ends, std::vector<TransferEnd>{nEnd});
        EXPECT_FALSE(m_ctl.IsProgressOpen());
        EXPECT_TRUE(m_ctl.GetPendingBlocks().empty());
        EXPECT_TRUE(m_ctl.GetReceiveBuffer().empty());
    }
};

std::string WithoutCrLf(std::string strText) {
    strText.resize(strText.size() - 2);
    return strText;
}

TEST(ReceiveStates, EveryTransition) {
    const ByteVector kanji = PatternBlock(0x0700);
    const std::string strKanjiSum = HexByte(CheckSumOf(kanji));
    const std::string strDiskSum = HexByte(CheckSumOf(PatternBlock(0x0600)));
    const std::string strFirstLine = WithoutCrLf(DataLines(kanji, 0, 16));
    const std::string strLastLine = WithoutCrLf(DataLines(kanji, ROM_BLOCK_SIZE - 16, 16));
    const std::string strWrongSum = HexByte(static_cast<std::uint8_t>(CheckSumOf(kanji) + 1));

    const struct {
        const char* pszName;
        Start start;
        RomFileType type;
        std::string strLine; // without its CR LF
        StateKind next;
        std::string strSent;
        const char* pszMessage; // null: none
        std::optional<TransferEnd> end;
        bool bReceiving;   // the progress display stays open
        bool bProgressSet; // the progress display was moved
        bool bStored;      // the block under way went into the store
    } cases[] = {
        {"idle ignores a header", Start::Idle, KANJI1_ROM, "ROM:0700", StateKind::Idle, "", nullptr,
         std::nullopt, false, false, false},
        {"idle ignores ABORT", Start::Idle, KANJI1_ROM, "ABORT", StateKind::Idle, "", nullptr,
         std::nullopt, false, false, false},
        {"header: ABORT", Start::Header, KANJI1_ROM, "ABORT", StateKind::Idle, "", nullptr,
         TransferEnd::TargetAborted, false, false, false},
        {"header: valid", Start::Header, KANJI1_ROM, "ROM:0700", StateKind::Data, "", nullptr,
         std::nullopt, true, false, false},
        {"header: invalid", Start::Header, KANJI1_ROM, "ROM:07G0", StateKind::Idle, "ABORT\r\n",
         BAD_DATA_MESSAGE, TransferEnd::BadData, false, false, false},
        {"data: ABORT", Start::Data, KANJI1_ROM, "ABORT", StateKind::Idle, "", nullptr,
         TransferEnd::TargetAborted, false, false, false},
        {"data: line, block still short", Start::Data, KANJI1_ROM, strFirstLine, StateKind::Data,
         "", nullptr, std::nullopt, true, true, false},
        {"data: line completing the block", Start::DataShortOf16, KANJI1_ROM, strLastLine,
         StateKind::CheckSum, "", nullptr, std::nullopt, true, true, false},
        {"data: odd length", Start::Data, KANJI1_ROM, strFirstLine.substr(0, 31), StateKind::Idle,
         "ABORT\r\n", BAD_DATA_MESSAGE, TransferEnd::BadData, false, false, false},
        {"data: more bytes than missing", Start::DataShortOf16, KANJI1_ROM, strLastLine + "00",
         StateKind::Idle, "ABORT\r\n", BAD_DATA_MESSAGE, TransferEnd::BadData, false, false, false},
        {"data: invalid pair after valid ones", Start::Data, KANJI1_ROM, "00110G", StateKind::Idle,
         "ABORT\r\n", BAD_DATA_MESSAGE, TransferEnd::BadData, false, false, false},
        {"checksum: ABORT", Start::CheckSum, KANJI1_ROM, "ABORT", StateKind::Idle, "", nullptr,
         TransferEnd::TargetAborted, false, false, false},
        {"checksum: match, more pending", Start::CheckSum, KANJI1_ROM, strKanjiSum,
         StateKind::Header, "ROM:0701\r\n", nullptr, std::nullopt, true, true, true},
        {"checksum: match, nothing pending", Start::CheckSum, DISK_ROM, strDiskSum, StateKind::Idle,
         "", TRANSFER_COMPLETE_MESSAGE, TransferEnd::Completed, false, false, true},
        {"checksum: invalid text", Start::CheckSum, KANJI1_ROM, "XY", StateKind::Idle, "ABORT\r\n",
         BAD_CHECKSUM_MESSAGE, TransferEnd::BadCheckSum, false, false, false},
        {"checksum: value differs", Start::CheckSum, KANJI1_ROM, strWrongSum, StateKind::Idle,
         "ABORT\r\n", BAD_CHECKSUM_MESSAGE, TransferEnd::BadCheckSum, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        CStateRig rig;
        rig.Reach(c.start, c.type);
        const RomBlockCode code = GetFileBlockCode(c.type, 0);
        rig.Feed(c.strLine + "\r\n");

        EXPECT_EQ(rig.CurrentState(), c.next);
        EXPECT_EQ(rig.m_port.TakeSent(), c.strSent);
        EXPECT_EQ(rig.m_ctl.m_messages, c.pszMessage ? std::vector<std::string>{c.pszMessage}
                                                     : std::vector<std::string>{});
        EXPECT_EQ(rig.m_ctl.m_ends,
                  c.end ? std::vector<TransferEnd>{*c.end} : std::vector<TransferEnd>{});
        EXPECT_EQ(rig.m_ctl.IsProgressOpen(), c.bReceiving);
        EXPECT_EQ(!rig.m_ctl.m_percents.empty(), c.bProgressSet);
        EXPECT_EQ(rig.m_doc.HasBlock(code), c.bStored);
        if (c.bStored) {
            EXPECT_EQ(rig.m_doc.GetBlock(GetBlockArea(code), GetBlockIndex(code)),
                      PatternBlock(code));
        }
        if (c.next == StateKind::Idle && c.pszMessage && c.end != TransferEnd::Completed) {
            EXPECT_TRUE(rig.m_ctl.GetReceiveBuffer().empty()); // the bad block is dropped whole
        }
    }
}

TEST(ReceiveStates, HeadersAcceptedAndRefused) {
    const struct {
        const char* pszLine;
        std::optional<RomBlockCode> code; // none: bad data
    } cases[] = {
        {"ROM:0000", 0x0000},        {"ROM:0103", 0x0103},
        {"ROM:0600", 0x0600},        {"ROM:070F", 0x070F},
        {"ROM:080f", 0x080F},        {"ROM:+700", 0x0700}, // as strtol reads it
        {"ROM:0004", std::nullopt},                        // area 0 has blocks 0 to 3 only
        {"ROM:0601", std::nullopt},  {"ROM:0900", std::nullopt},
        {"ROM:07G0", std::nullopt},  {"ROM:-700", std::nullopt}, // low 16 bits F900
        {"ROM:070", std::nullopt},                               // not 8 characters
        {"ROM:07000", std::nullopt}, {"rom:0700", std::nullopt},
        {"ROM 0700", std::nullopt},  {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszLine);
        CStateRig rig;
        rig.Reach(Start::Header, KANJI1_ROM);
        rig.Feed(std::string(c.pszLine) + "\r\n");
        if (c.code) {
            EXPECT_EQ(rig.CurrentState(), StateKind::Data);
            EXPECT_EQ(rig.m_ctl.GetBlockCode(), *c.code);
            EXPECT_TRUE(rig.m_port.TakeSent().empty());
        } else {
            rig.ExpectBadLine(BAD_DATA_MESSAGE, TransferEnd::BadData);
        }
    }
}

// One damaged header digit makes another valid code, and the checksum covers
// only the data: such an answer is not stored, and the block is asked again.
TEST(ReceiveStates, ABlockUnderAnotherCodeIsNotStoredAndTheRequestedOneIsAskedAgain) {
    CStateRig rig;
    rig.m_ctl.ReceiveRom({KANJI1_ROM});
    ASSERT_EQ(rig.m_port.TakeSent(), "ROM:0700\r\n");
    rig.Feed(BlockText(0x0701));
    EXPECT_FALSE(rig.m_doc.HasBlock(0x0701));
    EXPECT_FALSE(rig.m_doc.HasBlock(0x0700));
    EXPECT_EQ(rig.m_ctl.GetPendingBlocks().count(0x0701), 1u);
    EXPECT_EQ(rig.m_port.TakeSent(), "ROM:0700\r\n");
    EXPECT_EQ(rig.CurrentState(), StateKind::Header);
    EXPECT_TRUE(rig.m_ctl.GetReceiveBuffer().empty());
    EXPECT_TRUE(rig.m_ctl.m_messages.empty());
    EXPECT_TRUE(rig.m_ctl.m_ends.empty());
    EXPECT_TRUE(rig.m_ctl.IsProgressOpen());
}

TEST(ReceiveStates, LowerCaseAbortIsABadLine) {
    const struct {
        Start start;
        const char* pszMessage;
        TransferEnd end;
    } cases[] = {
        {Start::Header, BAD_DATA_MESSAGE, TransferEnd::BadData},
        {Start::Data, BAD_DATA_MESSAGE, TransferEnd::BadData}, // odd length
        {Start::CheckSum, BAD_CHECKSUM_MESSAGE, TransferEnd::BadCheckSum},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.start));
        CStateRig rig;
        rig.Reach(c.start, KANJI1_ROM);
        rig.Feed("abort\r\n");
        rig.ExpectBadLine(c.pszMessage, c.end);
    }
}

TEST(ReceiveStates, EmptyLines) {
    {
        SCOPED_TRACE("idle: ignored");
        CStateRig rig;
        rig.Feed("\r\n");
        EXPECT_EQ(rig.CurrentState(), StateKind::Idle);
        EXPECT_TRUE(rig.m_ctl.m_messages.empty());
    }
    {
        SCOPED_TRACE("header: bad data");
        CStateRig rig;
        rig.Reach(Start::Header, KANJI1_ROM);
        rig.Feed("\r\n");
        rig.ExpectBadLine(BAD_DATA_MESSAGE, TransferEnd::BadData);
    }
    {
        SCOPED_TRACE("data: no byte, progress moved, still data");
        CStateRig rig;
        rig.Reach(Start::DataShortOf16, KANJI1_ROM);
        rig.Feed("\r\n");
        EXPECT_EQ(rig.CurrentState(), StateKind::Data);
        EXPECT_EQ(rig.m_ctl.GetReceiveBuffer().size(), ROM_BLOCK_SIZE - 16u);
        EXPECT_EQ(rig.m_ctl.m_percents.size(), 1u);
    }
    {
        SCOPED_TRACE("checksum: the value 0");
        CStateRig rig;
        rig.Reach(Start::CheckSum, DISK_ROM, ByteVector(ROM_BLOCK_SIZE, 0));
        rig.Feed("\r\n");
        EXPECT_TRUE(rig.m_doc.IsBlockComplete(0x0600));
    }
}

TEST(ReceiveStates, ChecksumTexts) {
    // A block of zeros sums to 0.
    const struct {
        const char* pszLine;
        bool bMatches;
    } cases[] = {
        {"0", true},   {"00", true},  {"000", true},
        {" +0", true}, {"0x0", true}, {"100", false}, // 256: no sum modulo 256 is that
        {"0 ", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszLine);
        CStateRig rig;
        rig.Reach(Start::CheckSum, DISK_ROM, ByteVector(ROM_BLOCK_SIZE, 0));
        rig.Feed(std::string(c.pszLine) + "\r\n");
        if (c.bMatches) {
            EXPECT_TRUE(rig.m_doc.IsBlockComplete(0x0600));
            EXPECT_EQ(rig.m_ctl.m_ends, std::vector<TransferEnd>{TransferEnd::Completed});
        } else {
            EXPECT_FALSE(rig.m_doc.HasBlock(0x0600));
            rig.ExpectBadLine(BAD_CHECKSUM_MESSAGE, TransferEnd::BadCheckSum);
        }
    }
}

TEST(ReceiveStates, ABlockMaySplitIntoLinesOfAnyEvenLength) {
    const ByteVector block = PatternBlock(0x0600);
    for (const int nBytesPerLine : {16, 32, 7, ROM_BLOCK_SIZE}) {
        SCOPED_TRACE(nBytesPerLine);
        CStateRig rig;
        rig.Reach(Start::Data, DISK_ROM);
        rig.Feed(DataLines(block, nBytesPerLine));
        EXPECT_EQ(rig.CurrentState(), StateKind::CheckSum);
        rig.Feed(CheckSumLine(block));
        EXPECT_EQ(rig.m_doc.GetBlock(6, 0), block);
    }
}

// A blank or plus sign before a digit reads as the digit; a minus sign
// stores the byte modulo 256 and adds it to the sum.
TEST(ReceiveStates, SignedAndBlankPairs) {
    ByteVector block(ROM_BLOCK_SIZE, 0);
    block[0] = 0x05;
    block[1] = 0x05;
    block[2] = 0xFB;
    CStateRig rig;
    rig.Reach(Start::Data, DISK_ROM);
    rig.Feed(" 5+5-5" + DataLines(block, 3, 13) + DataLines(block, 16, ROM_BLOCK_SIZE - 16));
    rig.Feed("05\r\n"); // 5 + 5 + 251
    EXPECT_EQ(rig.m_doc.GetBlock(6, 0), block);
}

TEST(ReceiveStates, ALfWithoutCrStartsTheNextLine) {
    CStateRig rig;
    rig.Reach(Start::Header, KANJI1_ROM);
    rig.Feed("\n" + HeaderLine(0x0700)); // a header of 9 characters
    rig.ExpectBadLine(BAD_DATA_MESSAGE, TransferEnd::BadData);
}

TEST(ReceiveStates, AnOverlongLineIsBadDataBeforeItEnds) {
    for (const Start start : {Start::Header, Start::Data, Start::CheckSum}) {
        SCOPED_TRACE(static_cast<int>(start));
        CStateRig rig;
        rig.Reach(start, KANJI1_ROM);
        rig.Feed(std::string(MAX_LINE_LENGTH + 2, '0'));
        rig.ExpectBadLine(BAD_DATA_MESSAGE, TransferEnd::BadData);
        // The rest of that line is not taken for a new one.
        rig.Feed("ROM:0700\r\n");
        EXPECT_EQ(rig.m_ctl.m_messages.size(), 1u);
        EXPECT_TRUE(rig.m_port.TakeSent().empty());
    }
}

TEST(ReceiveStates, AnOverlongLineEndingAfterATransferStartedIsBadData) {
    CStateRig rig;
    rig.Feed(std::string(MAX_LINE_LENGTH + 2, 'x'));
    EXPECT_TRUE(rig.m_ctl.m_messages.empty());
    rig.Reach(Start::Header, KANJI1_ROM);
    rig.Feed(HeaderLine(0x0700));
    rig.ExpectBadLine(BAD_DATA_MESSAGE, TransferEnd::BadData);
}

} // namespace
