// The PC side of the fast loader: finding out which loader runs, fast blocks
// through the controller, and every fault of a fast block refused. The
// lines are made by the test's own encoder, not by the production one.

#include "tests/support/FastLineReference.h"
#include "tests/transfer/TransferFixture.h"
#include "transfer/FastReceiveStates.h"

#include <functional>
#include <utility>

namespace {

constexpr RomFileType KANJI1_ROM = 7; // 16 blocks from 0700h
constexpr RomFileType DISK_ROM = 6;   // one block, 0600h

class CProbingController : public CRecordingController {
public:
    using CRecordingController::CRecordingController;
    std::vector<LoaderKind> m_found;
    bool m_bSkipsRest = false;
    bool SkipsRestOfAbandonedBlock() const override { return m_bSkipsRest; }

protected:
    void OnLoaderFound(LoaderKind nKind) override { m_found.push_back(nKind); }
};

class FastReceive : public testing::Test {
protected:
    FastReceive() {
        m_doc.SetOutputDirectory(m_dir.Path());
        m_ctl.SetLoaderProbe(true);
    }
    void Feed(std::string_view bytes) {
        m_port.QueueBurst(bytes);
        m_ctl.OnSerialReceived();
    }
    std::vector<std::string> FastLines(RomBlockCode nCode) const {
        return SplitLines(fastref::BlockText(nCode, PatternBlock(nCode)));
    }
    static std::vector<std::string> SplitLines(const std::string& strText) {
        std::vector<std::string> lines;
        for (std::size_t nBegin = 0; nBegin < strText.size();) {
            const std::size_t nEnd = strText.find("\r\n", nBegin);
            lines.push_back(strText.substr(nBegin, nEnd - nBegin));
            nBegin = nEnd + 2;
        }
        return lines;
    }
    static std::string Join(const std::vector<std::string>& lines) {
        std::string strText;
        for (const std::string& strLine : lines) {
            strText += strLine + "\r\n";
        }
        return strText;
    }

    CTempDir m_dir;
    CVeltrinDoc m_doc;
    CScriptedSerialPort m_port;
    CProbingController m_ctl{m_doc, m_port};
};

} // namespace

TEST_F(FastReceive, TheFastLoaderAnswersTheFirstRequestAndEveryLaterOneIsFast) {
    m_ctl.ReceiveRom({KANJI1_ROM});
    EXPECT_EQ(m_port.TakeSent(), "FAST:0700\r\n");
    EXPECT_TRUE(m_ctl.IsProbingLoader());
    for (RomBlockCode nCode = 0x0700; nCode < 0x0710; ++nCode) {
        Feed(fastref::BlockText(nCode, PatternBlock(nCode)));
        EXPECT_FALSE(m_ctl.IsProbingLoader());
        const std::string strNext = m_port.TakeSent();
        if (nCode < 0x070F) {
            EXPECT_EQ(strNext,
                      "FAST:" + fastref::HexCode(static_cast<RomBlockCode>(nCode + 1)) + "\r\n");
        }
        ASSERT_TRUE(m_doc.HasBlock(nCode)) << std::hex << nCode;
        EXPECT_EQ(std::as_const(m_doc).GetBlock(GetBlockArea(nCode), GetBlockIndex(nCode)),
                  PatternBlock(nCode));
    }
    EXPECT_EQ(m_ctl.m_ends, std::vector<TransferEnd>{TransferEnd::Completed});
    EXPECT_EQ(m_ctl.m_found, std::vector<LoaderKind>{LoaderKind::Fast});
    EXPECT_EQ(m_ctl.GetLoaderKind(), LoaderKind::Fast);
}

TEST_F(FastReceive, SilenceMeansTheStandardLoaderSaidOnceThenRomRequests) {
    m_ctl.ReceiveRom({KANJI1_ROM});
    EXPECT_EQ(m_port.TakeSent(), "FAST:0700\r\n");
    m_ctl.OnFastProbeUnanswered();
    EXPECT_EQ(m_port.TakeSent(), "ROM:0700\r\n");
    EXPECT_FALSE(m_ctl.IsProbingLoader());
    m_ctl.OnFastProbeUnanswered(); // a late timer changes nothing
    EXPECT_EQ(m_port.TakeSent(), "");
    Feed(BlockText(0x0700));
    EXPECT_EQ(m_port.TakeSent(), "ROM:0701\r\n");
    EXPECT_TRUE(m_doc.HasBlock(0x0700));
    EXPECT_EQ(m_ctl.m_found, std::vector<LoaderKind>{LoaderKind::Standard});

    // A new receive in the same run asks the standard loader's way at once.
    m_ctl.OnReceiveCancel();
    m_port.TakeSent();
    m_ctl.ReceiveRom({DISK_ROM});
    EXPECT_EQ(m_port.TakeSent(), "ROM:0600\r\n");
    EXPECT_FALSE(m_ctl.IsProbingLoader());
}

// A fast loader that answered after the wait: its block is taken, and the
// run goes on fast.
TEST_F(FastReceive, ALateFastAnswerAfterTheFallbackIsTakenAndTheRunGoesOnFast) {
    m_ctl.ReceiveRom({KANJI1_ROM});
    m_ctl.OnFastProbeUnanswered();
    m_port.TakeSent();
    Feed(fastref::BlockText(0x0700, PatternBlock(0x0700)));
    EXPECT_TRUE(m_doc.HasBlock(0x0700));
    EXPECT_EQ(m_port.TakeSent(), "FAST:0701\r\n");
    EXPECT_EQ(m_ctl.m_found, (std::vector<LoaderKind>{LoaderKind::Standard, LoaderKind::Fast}));
}

// The user cancelled before the wait was over: a late timer asks nothing.
TEST_F(FastReceive, TheWaitEndingAfterACancelSendsNoRequest) {
    m_ctl.ReceiveRom({DISK_ROM});
    m_ctl.OnReceiveCancel();
    EXPECT_EQ(m_port.TakeSent(), "FAST:0600\r\nABORT\r\n");
    EXPECT_FALSE(m_ctl.IsProbingLoader());
    m_ctl.OnFastProbeUnanswered();
    EXPECT_EQ(m_port.TakeSent(), "");
    EXPECT_TRUE(m_ctl.m_found.empty());
}

TEST_F(FastReceive, WithoutTheProbeEveryRequestIsRomAsBefore) {
    m_ctl.SetLoaderProbe(false);
    m_ctl.ReceiveRom({DISK_ROM});
    EXPECT_EQ(m_port.TakeSent(), "ROM:0600\r\n");
    EXPECT_FALSE(m_ctl.IsProbingLoader());
}

TEST_F(FastReceive, EveryDamagedFastBlockIsRefusedAndNothingKept) {
    constexpr RomBlockCode nCode = 0x0701;
    const ByteVector block = PatternBlock(nCode);
    const auto Line = [&](int nLine) {
        return ByteVector(block.begin() + nLine * 256, block.begin() + (nLine + 1) * 256);
    };
    // A line whose bytes are not those its CRC was made for.
    const auto WithBytes = [&](int nLine, const ByteVector& bytes) {
        const std::string strGood = fastref::DataLine(nCode, nLine, Line(nLine));
        return fastref::DataLine(nCode, nLine, bytes).substr(0, 320) + strGood.substr(320);
    };
    ByteVector swapped = Line(4);
    std::swap(swapped[10], swapped[11]);
    ASSERT_NE(swapped, Line(4));
    ByteVector otherBlock = PatternBlock(0x0702);

    const struct {
        const char* pszName;
        std::function<void(std::vector<std::string>&)> damage;
        TransferEnd nEnd;
    } cases[] = {
        {"two bytes swapped", [&](auto& l) { l[5] = WithBytes(4, swapped); }, TransferEnd::BadData},
        {"a line dropped", [](auto& l) { l.erase(l.begin() + 8); }, TransferEnd::BadData},
        {"a line repeated", [](auto& l) { l.insert(l.begin() + 8, l[8]); }, TransferEnd::BadData},
        {"two lines swapped", [](auto& l) { std::swap(l[8], l[9]); }, TransferEnd::BadData},
        {"a line of another block at its place",
         [&](auto& l) {
             l[3] = fastref::DataLine(
                 0x0702, 2, ByteVector(otherBlock.begin() + 512, otherBlock.begin() + 768));
         },
         TransferEnd::BadData},
        {"a character that is no digit", [](auto& l) { l[2][100] = 'v'; }, TransferEnd::BadData},
        {"a group above FFFFFFFFh", [](auto& l) { l[2].replace(0, 5, "uuuuu"); },
         TransferEnd::BadData},
        {"a line a character short", [](auto& l) { l[2].pop_back(); }, TransferEnd::BadData},
        {"a hex data line amid fast ones", [&](auto& l) { l[2] = std::string(32, '0'); },
         TransferEnd::BadData},
        {"the CRC-32 of other bytes",
         [&](auto& l) { l[33] = "CRC:" + fastref::Digits(fastref::Crc32(otherBlock), 5); },
         TransferEnd::BadCheckSum},
        {"no CRC-32 line but a hex checksum",
         [&](auto& l) { l[33] = CheckSumLine(block).substr(0, 2); }, TransferEnd::BadCheckSum},
    };
    for (const auto& c : cases) {
        std::vector<std::string> lines = FastLines(nCode);
        c.damage(lines);
        m_ctl.m_ends.clear();
        m_ctl.ReceiveRom({KANJI1_ROM});
        m_port.TakeSent();
        Feed(fastref::BlockText(0x0700, PatternBlock(0x0700)));
        m_port.TakeSent();
        Feed(Join(lines));
        EXPECT_EQ(m_ctl.m_ends, std::vector<TransferEnd>{c.nEnd}) << c.pszName;
        EXPECT_FALSE(m_doc.HasBlock(nCode)) << c.pszName;
        EXPECT_TRUE(m_port.TakeSent().starts_with("ABORT\r\n")) << c.pszName;
        EXPECT_EQ(KindOf(m_ctl.GetReceiveState()), StateKind::Idle) << c.pszName;
    }
}

TEST_F(FastReceive, AbortBetweenLinesEndsTheBlockAsTheTargetsOwn) {
    m_ctl.ReceiveRom({DISK_ROM});
    m_port.TakeSent();
    const std::vector<std::string> lines = FastLines(0x0600);
    Feed(Join({lines.begin(), lines.begin() + 4}) + "ABORT\r\n");
    EXPECT_EQ(m_ctl.m_ends, std::vector<TransferEnd>{TransferEnd::TargetAborted});
    EXPECT_EQ(m_port.TakeSent(), "");
    EXPECT_FALSE(m_doc.HasBlock(0x0600));

    // And in place of the CRC-32 line.
    m_ctl.ReceiveRom({DISK_ROM});
    m_port.TakeSent();
    Feed(Join({lines.begin(), lines.end() - 1}) + "ABORT\r\n");
    EXPECT_EQ(m_ctl.m_ends,
              (std::vector<TransferEnd>{TransferEnd::TargetAborted, TransferEnd::TargetAborted}));
    EXPECT_FALSE(m_doc.HasBlock(0x0600));
}

// A front end that lets the rest of an abandoned block pass (the CLI) passes
// fast lines over as it does hex ones, until the next header.
TEST_F(FastReceive, TheRestOfAnAbandonedFastBlockIsPassedOver) {
    m_ctl.m_bSkipsRest = true;
    m_ctl.ReceiveRom({KANJI1_ROM});
    const std::vector<std::string> lines = FastLines(0x0700);
    Feed(Join({lines.begin(), lines.begin() + 3}) + "noise\r\n");
    EXPECT_EQ(m_ctl.m_ends, std::vector<TransferEnd>{TransferEnd::BadData});
    m_ctl.ReceiveRom({KANJI1_ROM});
    m_port.TakeSent();
    Feed(Join({lines.begin() + 3, lines.begin() + 6}));
    EXPECT_EQ(m_ctl.m_ends, std::vector<TransferEnd>{TransferEnd::BadData});
    Feed(Join(lines));
    EXPECT_TRUE(m_doc.HasBlock(0x0700));
}

TEST_F(FastReceive, AFastHeaderForAnInvalidCodeIsBadData) {
    m_ctl.ReceiveRom({DISK_ROM});
    m_port.TakeSent();
    Feed("BLOCK:0601\r\n");
    EXPECT_EQ(m_ctl.m_ends, std::vector<TransferEnd>{TransferEnd::BadData});
}
