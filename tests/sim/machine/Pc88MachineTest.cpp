/*
 * Checks the simulated PC-8801 from outside: its memory map, kanji ports, ROM contents, retrace
 * interrupt and the errors of failed USR calls. Every test builds its own machine or ROM set, so
 * no state passes from one to the next. Tests that run Z80 code poke hand-assembled bytes into
 * RAM, start them with CallUsr, and then read memory, counters or the error text. Handlers, sinks
 * and the retrace period have to be set before CallUsr, because the routine runs to its end inside
 * that call.
 */
#include "sim/machine/Pc88Machine.h"

#include <gtest/gtest.h>

namespace {

// Lies above 8000h, where the map shows RAM, and leaves 9100h and 9200h free for the handlers and
// results that the tests place there.
constexpr std::uint16_t PROGRAM = 0x9000;

void PokeProgram(CPc88Machine& machine, std::uint16_t nAddress, const ByteVector& code) {
    for (std::size_t i = 0; i < code.size(); ++i) {
        machine.Poke(static_cast<std::uint16_t>(nAddress + i), code[i]);
    }
}

} // namespace

TEST(Pc88MachineTest, MemoryMapFollowsPorts31h32hAnd71h) {
    // Port 31h C9h selects N88-BASIC, CDh N-BASIC and CBh RAM below 8000h. The fourth ROM shows at
    // 6000h-7FFFh when bit 0 of port 71h is clear, with its bank in the low two bits of port 32h.
    // For 9Eh the bank is 2, so the area is 2 + 2 = 4, and address 6000h is offset 0 in it.
    const struct {
        const char* pszName;
        std::uint8_t nPort31, nPort32, nPort71;
        std::uint16_t nAddress;
        int nArea; // -1: RAM
        std::size_t nOffset;
    } cases[] = {
        {"N88-BASIC", 0xC9, 0x9E, 0xFF, 0x0000, 0, 0x0000},
        {"N88-BASIC, fourth ROM off", 0xC9, 0x9E, 0xFF, 0x7FFF, 0, 0x7FFF},
        {"below the fourth ROM", 0xC9, 0x9F, 0xFE, 0x5FFF, 0, 0x5FFF},
        {"fourth ROM bank 2", 0xC9, 0x9E, 0xFE, 0x6000, 4, 0x0000},
        {"fourth ROM bank 0", 0xC9, 0x9C, 0xFE, 0x7FFF, 2, 0x1FFF},
        {"fourth ROM bank 3", 0xC9, 0x03, 0x00, 0x6ABC, 5, 0x0ABC},
        {"N-BASIC hides the fourth ROM", 0xCD, 0x9E, 0xFE, 0x6000, 1, 0x6000},
        {"RAM mode", 0xCB, 0x9E, 0xFE, 0x1234, -1, 0},
        {"RAM above 8000h", 0xC9, 0x9E, 0xFE, 0x8000, -1, 0},
    };
    for (const auto& c : cases) {
        CPc88Machine machine;
        // Marks the RAM cell before the ports are set. The RAM mode case needs this write to reach
        // the RAM at 1234h whatever is mapped there for reading.
        machine.Poke(c.nAddress, 0xA5);
        machine.WritePort(0x31, c.nPort31);
        machine.WritePort(0x32, c.nPort32);
        machine.WritePort(0x71, c.nPort71);
        const std::uint8_t nExpected =
            c.nArea < 0 ? 0xA5
                        : machine.GetRoms().GetArea(static_cast<RomArea>(c.nArea))[c.nOffset];
        EXPECT_EQ(machine.Peek(c.nAddress), nExpected) << c.pszName;
    }
}

TEST(Pc88MachineTest, KanjiPortsGiveTheImageBytesOfTheLatchedWord) {
    CPc88Machine machine;
    const struct {
        std::uint8_t nLowPort, nHighPort;
        RomArea nArea;
    } levels[] = {{0xE8, 0xE9, 7}, {0xEC, 0xED, 8}};
    for (const auto& level : levels) {
        const auto rom = machine.GetRoms().GetArea(level.nArea);
        // The latched word counts 16-bit units: 1234h gives bytes 2468h and 2469h, the even one on
        // the high port and the odd one on the low port. FFFFh reaches the last two bytes of the
        // 128 KB image.
        for (const std::size_t nWord : {0x0000u, 0x1234u, 0xFFFFu}) {
            machine.WritePort(level.nLowPort, static_cast<std::uint8_t>(nWord & 0xFF));
            machine.WritePort(level.nHighPort, static_cast<std::uint8_t>(nWord >> 8));
            EXPECT_EQ(machine.ReadPort(level.nHighPort), rom[2 * nWord]) << nWord;
            EXPECT_EQ(machine.ReadPort(level.nLowPort), rom[2 * nWord + 1]) << nWord;
        }
    }
}

TEST(Pc88MachineTest, SyntheticBlocksNameThemselvesInEveryRow) {
    const ByteVector block = MakeSyntheticBlock(0x0703);
    // A row starts with the block code and its own offset, high bytes first: block 0703h, row
    // 1A30h.
    const std::uint8_t row1A30[] = {0x07, 0x03, 0x1A, 0x30};
    EXPECT_TRUE(std::equal(row1A30, row1A30 + 4, block.begin() + 0x1A30));
    // No two blocks of the catalogue alike, nor two rows of a block.
    const CPc88Roms roms;
    EXPECT_NE(roms.GetBlock(0x0000), roms.GetBlock(0x0100));
    EXPECT_NE(roms.GetBlock(0x0200), roms.GetBlock(0x0300));
    EXPECT_NE(roms.GetBlock(0x0707), roms.GetBlock(0x0807));
    // Leaves out the first four bytes of rows 0 and 1, whose offsets differ anyway, so that the
    // remaining twelve must differ as well.
    EXPECT_FALSE(std::equal(block.begin() + 4, block.begin() + 16, block.begin() + 20));
}

TEST(Pc88MachineTest, RomAreasAcceptOnlyTheirOwnSize) {
    CPc88Roms roms;
    const ByteVector fourth(8192, 0x42);
    EXPECT_TRUE(roms.SetArea(3, fourth));
    EXPECT_EQ(roms.GetBlock(0x0300), fourth);
    EXPECT_FALSE(roms.SetArea(0, fourth)) << "N88-BASIC is 32 KB";
    EXPECT_FALSE(roms.SetArea(9, fourth));
    // The refused SetArea must have left area 0 as it was, not partly overwritten.
    EXPECT_EQ(roms.GetBlock(0x0000), MakeSyntheticBlock(0x0000));
}

// Mode 2 with I = F3h and vector 02h: the handler is the word at F302h.
TEST(Pc88MachineTest, RetraceInterruptRunsTheHandlerAtF302h) {
    CPc88Machine machine;
    // handler: push af; ld a,(9200h); inc a; ld (9200h),a; pop af; ei; reti
    PokeProgram(machine, 0x9100,
                {0xF5, 0x3A, 0x00, 0x92, 0x3C, 0x32, 0x00, 0x92, 0xF1, 0xFB, 0xED, 0x4D});
    machine.PokeWord(CPc88Machine::RETRACE_HOOK, 0x9100);
    // halt; halt; halt; ret
    PokeProgram(machine, PROGRAM, {0x76, 0x76, 0x76, 0xC9});
    // Each HALT is left only by an interrupt, so three of them need three retraces and the counter
    // at 9200h ends at 3. The handler's EI is what lets the next HALT end.
    machine.SetRetracePeriod(1000);
    std::uint16_t nArgument = 0;
    ASSERT_TRUE(machine.CallUsr(PROGRAM, 2, nArgument)) << machine.GetLastError();
    EXPECT_EQ(machine.Peek(0x9200), 3);
    // The hook was pointed at the test's handler, so BASIC's own must not have run.
    EXPECT_EQ(machine.GetSystemRetraceCalls(), 0u);
}

TEST(Pc88MachineTest, RetraceRaisedTwiceWhileWaitingIsTakenOnce) {
    CPc88Machine machine;
    PokeProgram(machine, PROGRAM, {0xC9}); // ret
    machine.RaiseRetrace();
    machine.RaiseRetrace();
    std::uint16_t nArgument = 0;
    ASSERT_TRUE(machine.CallUsr(PROGRAM, 2, nArgument)) << machine.GetLastError();
    // Both retraces are counted, but a waiting request is a single flag and not a queue, so the
    // handler runs once.
    EXPECT_EQ(machine.GetRetraceCount(), 2u);
    EXPECT_EQ(machine.GetSystemRetraceCalls(), 1u);
    EXPECT_TRUE(machine.AreInterruptsEnabled()) << "BASIC's handler ends with EI";
}

TEST(Pc88MachineTest, RomRoutinesKeepOnlyWhatTheyPromise) {
    CPc88Machine machine;
    std::string strSent;
    machine.SetSerialSink([&](std::uint8_t c) { strSent += static_cast<char>(c); });
    // ld bc,1234h; ld a,'Z'; call 3226h; ld (9100h),bc; ret
    PokeProgram(machine, PROGRAM,
                {0x01, 0x34, 0x12, 0x3E, 0x5A, 0xCD, 0x26, 0x32, 0xED, 0x43, 0x00, 0x91, 0xC9});
    std::uint16_t nArgument = 0;
    ASSERT_TRUE(machine.CallUsr(PROGRAM, 2, nArgument)) << machine.GetLastError();
    EXPECT_EQ(strSent, "Z");
    EXPECT_NE(machine.PeekWord(0x9100), 0x1234) << "BC is not kept by the output routine";
}

TEST(Pc88MachineTest, FailedCallsNameTheEntryAndTheCause) {
    // The stack case pops its return address into DE, pushes BC, pushes DE back and returns. SP
    // goes AFFEh, B000h, AFFEh, AFFCh and ends at AFFEh, one word below the B000h expected.
    const struct {
        const char* pszName;
        ByteVector code;
        const char* pszCause;
    } cases[] = {
        {"loops", {0x18, 0xFE}, "did not return within 10000 T-states (PC at 9000h)"},
        {"calls ROM with nothing there", {0xCD, 0x00, 0x20, 0xC9}, "reached ROM address 2000h"},
        {"returns one word short",
         {0xD1, 0xC5, 0xD5, 0xC9},
         "returned with SP at AFFEh instead of B000h"},
        {"leaves N-BASIC mapped", {0x3E, 0xCD, 0xD3, 0x31, 0xC9}, "N88-BASIC ROM not mapped"},
        {"prints with N-BASIC mapped",
         {0x3E, 0xCD, 0xD3, 0x31, 0x3E, 0x41, 0xCD, 0x26, 0x32, 0xC9},
         "reached ROM address 3226h with port 31h CDh"},
        {"disk unit before its 8255 is set", {0x3E, 0x0B, 0xCD, 0xC9, 0x37, 0xC9}, "port FFh"},
        {"disk command not modelled",
         {0x3E, 0x91, 0xD3, 0xFF, 0x3E, 0x01, 0xCD, 0xC9, 0x37, 0xC9},
         "command 01h is not modelled"},
        {"disk byte with no transfer",
         {0x3E, 0x91, 0xD3, 0xFF, 0xCD, 0x47, 0x38, 0xC9},
         "no transfer under way"},
    };
    for (const auto& c : cases) {
        CPc88Machine machine;
        PokeProgram(machine, PROGRAM, c.code);
        std::uint16_t nArgument = 0;
        // The limit of 10000 T-states is the number in the "loops" message, so the two must change
        // together.
        EXPECT_FALSE(machine.CallUsr(PROGRAM, 2, nArgument, 10000)) << c.pszName;
        EXPECT_TRUE(machine.GetLastError().starts_with("USR routine at 9000h: "))
            << machine.GetLastError();
        EXPECT_NE(machine.GetLastError().find(c.pszCause), std::string::npos)
            << c.pszName << ": " << machine.GetLastError();
    }
}
