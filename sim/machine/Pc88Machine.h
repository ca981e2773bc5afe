#pragma once
// A PC-8801 as the loader's machine code meets it: a Z80 (z80ex) with 64 KB
// of RAM; the main ROMs banked in through ports 31h, 32h and 71h; the fourth
// ROM's four banks at 6000h-7FFFh; the kanji ROMs behind ports E8h-EBh and
// ECh-EDh; the beeper on bit 5 of port 40h; the vertical-retrace interrupt in
// mode 2 with I = F3h and vector 02h, so that its handler address is the word
// at F302h; and the N88-BASIC ROM routines the loader calls (the disk unit at
// 37C9h, 37D2h and 3847h, the RS-232C output at 3226h), which the machine
// plays itself when the CPU reaches them with that ROM mapped.
//
// The machine is strict: a routine that runs into ROM it does not provide,
// misuses the disk unit, loops or returns with a wrong stack ends its call
// with an error that names the address.

#include "sim/machine/DiskUnit.h"
#include "sim/machine/Pc88Roms.h"

#include <z80ex/z80ex.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

// A beep that has ended, timed in vertical-retrace ticks.
struct CBeep {
    std::uint64_t nStartTick; // the retrace count when the beeper went on
    std::uint64_t nLengthTicks;
    bool operator==(const CBeep&) const = default;
};

enum class BusEventKind {
    PortRead,
    PortWrite,
    Interrupt, // the CPU accepted the retrace interrupt
};

// One port access or accepted interrupt, for tests that check order and timing.
struct CBusEvent {
    BusEventKind nKind;
    std::uint8_t nPort;
    std::uint8_t nValue;
    bool bInterruptsEnabled; // the CPU's IFF1 at the time
    std::uint64_t nTState;   // the machine's T-state count at the time
};

class CPc88Machine {
public:
    // Work-area cells kept by N88-BASIC.
    static constexpr std::uint16_t PORT40_COPY = 0xE6C1;
    static constexpr std::uint16_t PORT31_COPY = 0xE6C2;
    static constexpr std::uint16_t RETRACE_HOOK = 0xF302;

    // N88-BASIC ROM routines the machine plays.
    static constexpr std::uint16_t DISK_COMMAND = 0x37C9;
    static constexpr std::uint16_t DISK_DATA = 0x37D2;
    static constexpr std::uint16_t DISK_RECEIVE = 0x3847;
    static constexpr std::uint16_t RS232_PUT = 0x3226;
    // Where BASIC goes on after a USR call, and its own retrace handler, which
    // counts the call and returns with interrupts enabled.
    static constexpr std::uint16_t USR_RETURN = 0x1000;
    static constexpr std::uint16_t SYSTEM_RETRACE_HANDLER = 0x1100;

    // BASIC's stack top when it calls USR (its memory ends at AFFFh), and
    // where the argument's two bytes lie.
    static constexpr std::uint16_t USR_STACK_TOP = 0xB000;
    static constexpr std::uint16_t USR_ARGUMENT = 0xEF00;

    // Start-up values: every bit that a routine must keep is set where
    // clearing or setting it by mistake would show. The fourth ROM is mapped
    // with bank 2, so a copy of area 0 that forgets to unmap it is caught.
    static constexpr std::uint8_t INITIAL_PORT31 = 0xC9; // N88-BASIC ROM at 0000h-7FFFh
    static constexpr std::uint8_t INITIAL_PORT32 = 0x9E; // fourth ROM bank 2
    static constexpr std::uint8_t INITIAL_PORT71 = 0xFE; // fourth ROM on
    static constexpr std::uint8_t INITIAL_PORT40 = 0x99; // beeper off

    static constexpr std::uint64_t RETRACE_PERIOD_60HZ = 66'667; // at 4 MHz
    static constexpr std::uint64_t DEFAULT_USR_TSTATE_LIMIT = 100'000'000;

    using SerialSink = std::function<void(std::uint8_t)>;

    explicit CPc88Machine(CPc88Roms roms = CPc88Roms());
    ~CPc88Machine();
    CPc88Machine(const CPc88Machine&) = delete;
    CPc88Machine& operator=(const CPc88Machine&) = delete;

    const CPc88Roms& GetRoms() const { return m_roms; }

    // Memory as the CPU reads it now, ROM where ROM is mapped. Writes always
    // go to RAM, as the CPU's do.
    std::uint8_t Peek(std::uint16_t nAddress) const;
    void Poke(std::uint16_t nAddress, std::uint8_t nValue);
    std::uint16_t PeekWord(std::uint16_t nAddress) const;
    void PokeWord(std::uint16_t nAddress, std::uint16_t nValue);
    std::span<const std::uint8_t> GetRam() const { return m_ram; }

    // The CPU's IN and OUT. Ports 31h, 32h and 71h read back the last value
    // written; unmodelled ports read FFh and ignore writes.
    std::uint8_t ReadPort(std::uint8_t nPort);
    void WritePort(std::uint8_t nPort, std::uint8_t nValue);

    // Calls the routine at nEntry as N88-BASIC's USR does: A = nArgType, HL
    // at the argument's two bytes (nArgument), interrupts enabled. On return
    // nArgument holds what the routine left there. False, with GetLastError
    // naming the entry and the address, when the routine does not return
    // within nTStateLimit, fails in a device, reaches ROM that holds no
    // routine, or returns with another stack pointer or without the
    // N88-BASIC ROM mapped.
    bool CallUsr(std::uint16_t nEntry, std::uint8_t nArgType, std::uint16_t& nArgument,
                 std::uint64_t nTStateLimit = DEFAULT_USR_TSTATE_LIMIT);
    const std::string& GetLastError() const { return m_strLastError; }
    // The T-states of the last call; a played ROM routine counts as its RET.
    std::uint64_t GetLastCallTStates() const { return m_nLastCallTStates; }
    std::uint64_t GetTStates() const { return m_nTStates; }
    bool AreInterruptsEnabled() const;

    // Every character handed to the RS-232C output routine; dropped if unset.
    void SetSerialSink(SerialSink fnSink) { m_fnSerialSink = std::move(fnSink); }

    bool IsBeeperOn() const { return m_bBeeperOn; }
    const std::vector<CBeep>& GetBeeps() const { return m_beeps; }

    // Vertical retrace: raised every nTStates of CPU time (0: only when the
    // caller raises it). A raised interrupt waits until the CPU accepts it; a
    // second one raised meanwhile is lost, as on the real line.
    void SetRetracePeriod(std::uint64_t nTStates);
    void RaiseRetrace();
    std::uint64_t GetRetraceCount() const { return m_nRetraceCount; }
    std::uint64_t GetSystemRetraceCalls() const { return m_nSystemRetraceCalls; }

    const CDiskUnit& GetDiskUnit() const { return m_diskUnit; }

    void SetBusLogging(bool bOn) { m_bBusLogging = bOn; }
    const std::vector<CBusEvent>& GetBusLog() const { return m_busLog; }
    void ClearBusLog() { m_busLog.clear(); }

private:
    static Z80EX_BYTE OnMemoryRead(Z80EX_CONTEXT* pCpu, Z80EX_WORD nAddress, int nM1,
                                   void* pMachine);
    static void OnMemoryWrite(Z80EX_CONTEXT* pCpu, Z80EX_WORD nAddress, Z80EX_BYTE nValue,
                              void* pMachine);
    static Z80EX_BYTE OnPortRead(Z80EX_CONTEXT* pCpu, Z80EX_WORD nPort, void* pMachine);
    static void OnPortWrite(Z80EX_CONTEXT* pCpu, Z80EX_WORD nPort, Z80EX_BYTE nValue,
                            void* pMachine);
    static Z80EX_BYTE OnInterruptVector(Z80EX_CONTEXT* pCpu, void* pMachine);

    bool IsRomMappedAt(std::uint16_t nAddress) const;
    bool IsN88RomMappedAt(std::uint16_t nAddress) const;
    std::uint8_t ReadKanji(std::span<const std::uint8_t> rom, std::uint16_t nWord,
                           bool bFirstByte) const;
    void AddTStates(std::uint64_t nTStates);
    void LogBusEvent(BusEventKind nKind, std::uint8_t nPort, std::uint8_t nValue);
    void SetBeeper(bool bOn);

    // Plays the ROM routine at nAddress and returns from it; false, with
    // strError set, when nothing is there or the routine is misused.
    bool PlayRomRoutine(std::uint16_t nAddress, std::string& strError);
    // The disk unit's three routines: A in, or A out for a received byte.
    bool PlayDiskUnit(std::uint16_t nAddress, std::uint8_t& nA, std::string& strError);
    void ReturnFromRoutine();
    void ScrambleRegisters();

    CPc88Roms m_roms;
    CDiskUnit m_diskUnit;
    std::array<std::uint8_t, 0x10000> m_ram{};
    std::unique_ptr<Z80EX_CONTEXT, void (*)(Z80EX_CONTEXT*)> m_pCpu;

    std::uint8_t m_nPort31 = INITIAL_PORT31;
    std::uint8_t m_nPort32 = INITIAL_PORT32;
    std::uint8_t m_nPort71 = INITIAL_PORT71;
    std::uint8_t m_nPort40 = INITIAL_PORT40;
    std::uint8_t m_nPortFF = 0; // the disk unit's 8255 control port
    std::uint16_t m_nKanji1Word = 0;
    std::uint16_t m_nKanji2Word = 0;

    std::uint64_t m_nTStates = 0;
    bool m_bInStep = false; // the CPU is inside an instruction
    std::uint64_t m_nLastCallTStates = 0;
    std::string m_strLastError;

    std::uint64_t m_nRetracePeriod = 0;
    std::uint64_t m_nNextRetrace = 0;
    std::uint64_t m_nRetraceCount = 0;
    std::uint64_t m_nSystemRetraceCalls = 0;
    bool m_bRetracePending = false;

    bool m_bBeeperOn = false;
    std::uint64_t m_nBeepStart = 0;
    std::vector<CBeep> m_beeps;

    SerialSink m_fnSerialSink;
    bool m_bBusLogging = false;
    std::vector<CBusEvent> m_busLog;
};
