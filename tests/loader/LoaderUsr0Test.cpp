#include "tests/loader/LoaderMachineTest.h"

#include <algorithm>

namespace {

class LoaderUsr0Test : public CLoaderMachineTest {};

struct CPortWrite {
    std::uint8_t nPort;
    std::uint8_t nValue;
    bool operator==(const CPortWrite&) const = default;
};

std::ostream& operator<<(std::ostream& os, const CPortWrite& write) {
    return os << std::hex << int{write.nPort} << "h<-" << int{write.nValue} << "h";
}

bool IsBankingPort(std::uint8_t nPort) {
    return nPort == 0x31 || nPort == 0x32 || nPort == 0x71;
}

} // namespace

TEST_F(LoaderUsr0Test, EveryBlockOfTheCatalogueArrivesInTheBuffer) {
    for (int area = 0; area < ROM_AREA_COUNT; ++area) {
        for (int i = 0; i < GetAreaBlockCount(static_cast<RomArea>(area)); ++i) {
            const RomBlockCode code =
                MakeBlockCode(static_cast<RomArea>(area), static_cast<std::uint8_t>(i));
            FillBuffer(0xEE);
            EXPECT_EQ(CallUsr(USR0_ENTRY, code), code) << "the argument is left as it was";
            EXPECT_TRUE(GetBuffer() == m_machine.GetRoms().GetBlock(code))
                << "block " << std::hex << code;
        }
    }
}

TEST_F(LoaderUsr0Test, IndexIsTakenModuloTheAreasRule) {
    const struct {
        RomBlockCode nRequest;
        RomBlockCode nBlock;
    } cases[] = {
        {0x0008, 0x0000}, {0x000B, 0x0003}, {0x00FB, 0x0003}, // areas 0, 1: modulo 8
        {0x0109, 0x0101}, {0x0207, 0x0200}, {0x03FF, 0x0300}, // areas 2-6: ignored
        {0x0401, 0x0400}, {0x0580, 0x0500}, {0x0605, 0x0600}, //
        {0x0710, 0x0700}, {0x071F, 0x070F}, {0x08F3, 0x0803}, // areas 7, 8: modulo 16
    };
    for (const auto& c : cases) {
        FillBuffer(0xEE);
        CallUsr(USR0_ENTRY, c.nRequest);
        EXPECT_TRUE(GetBuffer() == m_machine.GetRoms().GetBlock(c.nBlock))
            << "request " << std::hex << c.nRequest;
    }
}

TEST_F(LoaderUsr0Test, Index4OfTheMainRomsCopiesRamFrom8000h) {
    ByteVector ram(ROM_BLOCK_SIZE);
    for (std::size_t i = 0; i < ram.size(); ++i) {
        ram[i] = static_cast<std::uint8_t>(i * 7 + 3);
        m_machine.Poke(static_cast<std::uint16_t>(0x8000 + i), ram[i]);
    }
    for (const RomBlockCode code : {RomBlockCode{0x0004}, RomBlockCode{0x0104}}) {
        FillBuffer(0xEE);
        CallUsr(USR0_ENTRY, code);
        EXPECT_TRUE(GetBuffer() == ram) << std::hex << code;
    }
}

TEST_F(LoaderUsr0Test, AreasAbove8LeaveTheBufferAndTheMachineAlone) {
    m_machine.SetBusLogging(true);
    for (const int nCode : {0x0900, 0x0A03, 0x7F00, 0x8000, 0xFF0F}) {
        const auto code = static_cast<RomBlockCode>(nCode);
        FillBuffer(static_cast<std::uint8_t>(code >> 8));
        const ByteVector before = GetBuffer();
        EXPECT_EQ(CallUsr(USR0_ENTRY, code), code);
        EXPECT_TRUE(GetBuffer() == before) << std::hex << code;
    }
    EXPECT_TRUE(GetPortEvents().empty());
    EXPECT_TRUE(m_machine.GetDiskUnit().GetLog().empty());
}

// The copy of port 31h differs from the port's own latch (C9h), so a value
// taken from the port instead of the copy shows.
TEST_F(LoaderUsr0Test, MainRomAreasSwitchAndRestoreThePortsAsDerived) {
    const struct {
        std::uint8_t nCopy31, nPort32, nPort71;
        int nArea;
        std::vector<CPortWrite> writes;
    } cases[] = {
        {0x39, 0x9E, 0xFE, 0, {{0x31, 0x39}, {0x32, 0x9C}, {0x71, 0xFF}}},
        {0x39, 0x9E, 0xFE, 1, {{0x31, 0x3D}, {0x32, 0x9C}, {0x71, 0xFF}}},
        {0x39, 0x9E, 0xFE, 2, {{0x31, 0x39}, {0x32, 0x9C}, {0x71, 0xFE}}},
        {0x39, 0x9E, 0xFE, 3, {{0x31, 0x39}, {0x32, 0x9D}, {0x71, 0xFE}}},
        {0x39, 0x9E, 0xFE, 4, {{0x31, 0x39}, {0x32, 0x9E}, {0x71, 0xFE}}},
        {0x39, 0x9E, 0xFE, 5, {{0x31, 0x39}, {0x32, 0x9F}, {0x71, 0xFE}}},
        {0xC1, 0x61, 0xA5, 0, {{0x31, 0xC1}, {0x32, 0x60}, {0x71, 0xA5}}},
        {0xC1, 0x61, 0xA5, 1, {{0x31, 0xC5}, {0x32, 0x60}, {0x71, 0xA5}}},
        {0xC1, 0x61, 0xA5, 2, {{0x31, 0xC1}, {0x32, 0x60}, {0x71, 0xA4}}},
        {0xC1, 0x61, 0xA5, 5, {{0x31, 0xC1}, {0x32, 0x63}, {0x71, 0xA4}}},
    };
    for (const auto& c : cases) {
        m_machine.Poke(CPc88Machine::PORT31_COPY, c.nCopy31);
        m_machine.WritePort(0x31, 0xC9);
        m_machine.WritePort(0x32, c.nPort32);
        m_machine.WritePort(0x71, c.nPort71);
        m_machine.SetBusLogging(true);
        m_machine.ClearBusLog();

        CallUsr(USR0_ENTRY, MakeBlockCode(static_cast<RomArea>(c.nArea), 0));

        std::vector<CPortWrite> writes;
        for (const CBusEvent& event : GetPortEvents()) {
            if (event.nKind == BusEventKind::PortWrite) {
                writes.push_back({event.nPort, event.nValue});
            }
        }
        std::vector<CPortWrite> expected = c.writes;
        expected.insert(expected.end(), {{0x31, c.nCopy31}, {0x32, c.nPort32}, {0x71, c.nPort71}});
        EXPECT_EQ(writes, expected)
            << "area " << c.nArea << ", copy " << std::hex << int{c.nCopy31};
        m_machine.SetBusLogging(false);
        EXPECT_EQ(m_machine.ReadPort(0x31), c.nCopy31);
        EXPECT_EQ(m_machine.ReadPort(0x32), c.nPort32);
        EXPECT_EQ(m_machine.ReadPort(0x71), c.nPort71);
        EXPECT_EQ(m_machine.Peek(CPc88Machine::PORT31_COPY), c.nCopy31);
        EXPECT_EQ(m_machine.Peek(CPc88Machine::PORT40_COPY), CPc88Machine::INITIAL_PORT40);
    }
}

TEST_F(LoaderUsr0Test, InterruptsAreOffForTheMainRomsAndOnForTheOthers) {
    for (int area = 0; area <= 8; ++area) {
        m_machine.SetBusLogging(true);
        m_machine.ClearBusLog();
        CallUsr(USR0_ENTRY, MakeBlockCode(static_cast<RomArea>(area), 0));
        const std::vector<CBusEvent> log = m_machine.GetBusLog();
        const bool bMainRom = area <= 5;

        const auto firstPort = std::find_if(log.begin(), log.end(), [](const CBusEvent& e) {
            return e.nKind != BusEventKind::Interrupt;
        });
        const auto lastPort = std::find_if(log.rbegin(), log.rend(), [](const CBusEvent& e) {
            return e.nKind != BusEventKind::Interrupt;
        });
        ASSERT_NE(firstPort, log.end());
        int nInterruptsAmid = 0;
        for (auto it = firstPort; it != lastPort.base(); ++it) {
            if (it->nKind == BusEventKind::Interrupt) {
                ++nInterruptsAmid;
            } else {
                EXPECT_EQ(it->bInterruptsEnabled, !bMainRom)
                    << "area " << area << ", port " << std::hex << int{it->nPort};
            }
        }
        if (bMainRom) {
            EXPECT_EQ(nInterruptsAmid, 0) << "area " << area;
        } else {
            EXPECT_TRUE(
                std::any_of(log.begin(), log.end(),
                            [](const CBusEvent& e) { return e.nKind == BusEventKind::Interrupt; }))
                << "area " << area;
            EXPECT_FALSE(std::any_of(log.begin(), log.end(),
                                     [](const CBusEvent& e) {
                                         return e.nKind == BusEventKind::PortWrite &&
                                                IsBankingPort(e.nPort);
                                     }))
                << "area " << area;
        }
        EXPECT_TRUE(m_machine.AreInterruptsEnabled()) << "area " << area;
    }
}

TEST_F(LoaderUsr0Test, DiskUnitIsAskedForItsMemoryFrom0000hFor2000hBytes) {
    m_machine.SetBusLogging(true);
    CallUsr(USR0_ENTRY, 0x0600);
    const std::vector<CDiskUnitByte> expected = {
        {true, 0x0B}, {false, 0x00}, {false, 0x00}, {false, 0x20}, {false, 0x00}};
    EXPECT_EQ(m_machine.GetDiskUnit().GetLog(), expected);
    const std::vector<CBusEvent> ports = GetPortEvents();
    ASSERT_EQ(ports.size(), 1u) << "the 8255 is set up, the rest goes through the ROM";
    EXPECT_EQ(ports[0].nKind, BusEventKind::PortWrite);
    EXPECT_EQ(ports[0].nPort, 0xFF);
    EXPECT_EQ(ports[0].nValue, 0x91);
}

TEST_F(LoaderUsr0Test, KanjiLevel1ReadsEachWordBetweenStartAndEndOfRead) {
    m_machine.SetBusLogging(true);
    CallUsr(USR0_ENTRY, 0x0703);
    const std::vector<CBusEvent> ports = GetPortEvents();
    constexpr std::size_t WORD_EVENTS = 6;
    ASSERT_EQ(ports.size(), 1 + 4096 * WORD_EVENTS);
    EXPECT_EQ(ports[0].nKind, BusEventKind::PortWrite);
    EXPECT_EQ(ports[0].nPort, 0xEB) << "a read under way is ended first";

    const auto W = BusEventKind::PortWrite;
    const auto R = BusEventKind::PortRead;
    for (std::size_t nWord = 0; nWord < 4096; ++nWord) {
        const std::size_t nAddress = 0x3000 + nWord;
        const CBusEvent* p = &ports[1 + nWord * WORD_EVENTS];
        const std::pair<BusEventKind, std::uint8_t> expected[WORD_EVENTS] = {
            {W, 0xE8}, {W, 0xE9}, {W, 0xEA}, {R, 0xE9}, {R, 0xE8}, {W, 0xEB}};
        for (std::size_t i = 0; i < WORD_EVENTS; ++i) {
            ASSERT_EQ(p[i].nKind, expected[i].first) << "word " << nWord << " event " << i;
            ASSERT_EQ(p[i].nPort, expected[i].second) << "word " << nWord << " event " << i;
        }
        ASSERT_EQ(p[0].nValue, nAddress & 0xFF) << "word " << nWord;
        ASSERT_EQ(p[1].nValue, nAddress >> 8) << "word " << nWord;
        // An OUT (11 T-states) and two NOPs (4 each) between the start of
        // read and the first IN, at the least.
        ASSERT_GE(p[3].nTState - p[2].nTState, 19u) << "word " << nWord;
    }
}

TEST_F(LoaderUsr0Test, KanjiLevel2ReadsEachWordWithoutStartOrEndOfRead) {
    m_machine.SetBusLogging(true);
    CallUsr(USR0_ENTRY, 0x0805);
    const std::vector<CBusEvent> ports = GetPortEvents();
    constexpr std::size_t WORD_EVENTS = 4;
    ASSERT_EQ(ports.size(), 4096 * WORD_EVENTS);

    const auto W = BusEventKind::PortWrite;
    const auto R = BusEventKind::PortRead;
    for (std::size_t nWord = 0; nWord < 4096; ++nWord) {
        const std::size_t nAddress = 0x5000 + nWord;
        const CBusEvent* p = &ports[nWord * WORD_EVENTS];
        const std::pair<BusEventKind, std::uint8_t> expected[WORD_EVENTS] = {
            {W, 0xEC}, {W, 0xED}, {R, 0xED}, {R, 0xEC}};
        for (std::size_t i = 0; i < WORD_EVENTS; ++i) {
            ASSERT_EQ(p[i].nKind, expected[i].first) << "word " << nWord << " event " << i;
            ASSERT_EQ(p[i].nPort, expected[i].second) << "word " << nWord << " event " << i;
        }
        ASSERT_EQ(p[0].nValue, nAddress & 0xFF) << "word " << nWord;
        ASSERT_EQ(p[1].nValue, nAddress >> 8) << "word " << nWord;
    }
}

// The kanji ROM gives each word as two bytes from two ports; the block must
// hold them in the image file's order. Each row of the machine's ROM begins
// with its area, block index and offset, so the rows below, written out by
// hand, show a swapped pair or a shifted word at once.
TEST_F(LoaderUsr0Test, KanjiBlocksHoldTheWordsInTheImageFilesByteOrder) {
    const struct {
        RomBlockCode nCode;
        std::uint8_t firstRow[16];
        std::uint8_t lastRow[16]; // at 1FF0h
    } cases[] = {
        {0x0700,
         {0x07, 0x00, 0x00, 0x00, 0x0F, 0x20, 0x31, 0x42, 0x53, 0x64, 0x75, 0x86, 0x97, 0xA8, 0xB9,
          0xCA},
         {0x07, 0x00, 0x1F, 0xF0, 0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F, 0x70, 0x81, 0x92, 0xA3, 0xB4,
          0xC5}},
        {0x0709,
         {0x07, 0x09, 0x00, 0x00, 0x72, 0x83, 0x94, 0xA5, 0xB6, 0xC7, 0xD8, 0xE9, 0xFA, 0x0B, 0x1C,
          0x2D},
         {0x07, 0x09, 0x1F, 0xF0, 0x6D, 0x7E, 0x8F, 0xA0, 0xB1, 0xC2, 0xD3, 0xE4, 0xF5, 0x06, 0x17,
          0x28}},
        {0x080F,
         {0x08, 0x0F, 0x00, 0x00, 0xD1, 0xE2, 0xF3, 0x04, 0x15, 0x26, 0x37, 0x48, 0x59, 0x6A, 0x7B,
          0x8C},
         {0x08, 0x0F, 0x1F, 0xF0, 0xCC, 0xDD, 0xEE, 0xFF, 0x10, 0x21, 0x32, 0x43, 0x54, 0x65, 0x76,
          0x87}},
    };
    for (const auto& c : cases) {
        CallUsr(USR0_ENTRY, c.nCode);
        const ByteVector block = GetBuffer();
        ASSERT_EQ(block.size(), std::size_t{ROM_BLOCK_SIZE}) << std::hex << c.nCode;
        EXPECT_TRUE(std::equal(std::begin(c.firstRow), std::end(c.firstRow), block.begin()))
            << std::hex << c.nCode << " first row";
        EXPECT_TRUE(std::equal(std::begin(c.lastRow), std::end(c.lastRow), block.end() - 16))
            << std::hex << c.nCode << " last row";
    }
}
