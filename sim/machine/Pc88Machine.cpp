#include "sim/machine/Pc88Machine.h"

#include <cstdio>

namespace {

// Port 31h: bit 1 maps RAM at 0000h-7FFFh, bit 2 picks N-BASIC over N88-BASIC.
constexpr std::uint8_t PORT31_RAM = 0x02;
constexpr std::uint8_t PORT31_N_BASIC = 0x04;
// Port 71h bit 0 clear maps the fourth ROM at 6000h-7FFFh; port 32h bits 0, 1
// pick its bank.
constexpr std::uint8_t PORT71_FOURTH_OFF = 0x01;
constexpr std::uint8_t PORT32_BANK = 0x03;
constexpr std::uint8_t PORT40_BEEPER = 0x20;
// The disk unit's 8255 must be in mode 0 with port A in, B out, C upper out
// and C lower in before the ROM routines can talk to the disk unit.
constexpr std::uint8_t DISK_8255_MODE = 0x91;

constexpr std::uint8_t RETRACE_I = 0xF3;
constexpr std::uint8_t RETRACE_VECTOR = 0x02;
constexpr std::uint16_t FOURTH_ROM_START = 0x6000;
constexpr std::uint16_t ROM_END = 0x8000;

// What a played ROM routine leaves in the registers it does not promise to
// keep, so that code relying on them is caught.
constexpr std::uint16_t JUNK = 0x5AA5;
constexpr std::uint64_t RET_TSTATES = 10;

std::string Hex4(unsigned nValue) {
    char sz[8];
    std::snprintf(sz, sizeof(sz), "%04Xh", nValue & 0xFFFF);
    return sz;
}

std::string Hex2(unsigned nValue) {
    char sz[8];
    std::snprintf(sz, sizeof(sz), "%02Xh", nValue & 0xFF);
    return sz;
}

CPc88Machine& Self(void* pMachine) {
    return *static_cast<CPc88Machine*>(pMachine);
}

} // namespace

CPc88Machine::CPc88Machine(CPc88Roms roms)
    : m_roms(std::move(roms)), m_diskUnit(m_roms.GetArea(6)),
      m_pCpu(z80ex_create(OnMemoryRead, this, OnMemoryWrite, this, OnPortRead, this, OnPortWrite,
                          this, OnInterruptVector, this),
             z80ex_destroy) {
    z80ex_set_reg(m_pCpu.get(), regIM, 2);
    z80ex_set_reg(m_pCpu.get(), regI, RETRACE_I);
    m_ram[PORT31_COPY] = INITIAL_PORT31;
    m_ram[PORT40_COPY] = INITIAL_PORT40;
    PokeWord(RETRACE_HOOK, SYSTEM_RETRACE_HANDLER);
}

CPc88Machine::~CPc88Machine() = default;

bool CPc88Machine::IsRomMappedAt(std::uint16_t nAddress) const {
    return nAddress < ROM_END && !(m_nPort31 & PORT31_RAM);
}

bool CPc88Machine::IsN88RomMappedAt(std::uint16_t nAddress) const {
    if (!IsRomMappedAt(nAddress) || (m_nPort31 & PORT31_N_BASIC)) {
        return false;
    }
    return nAddress < FOURTH_ROM_START || (m_nPort71 & PORT71_FOURTH_OFF);
}

std::uint8_t CPc88Machine::Peek(std::uint16_t nAddress) const {
    if (!IsRomMappedAt(nAddress)) {
        return m_ram[nAddress];
    }
    if (m_nPort31 & PORT31_N_BASIC) {
        return m_roms.GetArea(1)[nAddress];
    }
    if (nAddress >= FOURTH_ROM_START && !(m_nPort71 & PORT71_FOURTH_OFF)) {
        const auto nArea = static_cast<RomArea>(2 + (m_nPort32 & PORT32_BANK));
        return m_roms.GetArea(nArea)[nAddress - FOURTH_ROM_START];
    }
    return m_roms.GetArea(0)[nAddress];
}

void CPc88Machine::Poke(std::uint16_t nAddress, std::uint8_t nValue) {
    m_ram[nAddress] = nValue;
}

std::uint16_t CPc88Machine::PeekWord(std::uint16_t nAddress) const {
    return static_cast<std::uint16_t>(Peek(nAddress) |
                                      Peek(static_cast<std::uint16_t>(nAddress + 1)) << 8);
}

void CPc88Machine::PokeWord(std::uint16_t nAddress, std::uint16_t nValue) {
    Poke(nAddress, static_cast<std::uint8_t>(nValue & 0xFF));
    Poke(static_cast<std::uint16_t>(nAddress + 1), static_cast<std::uint8_t>(nValue >> 8));
}

// Word w of a kanji ROM is its bytes 2w and 2w+1: E9h (EDh) gives the first,
// E8h (ECh) the second, so a block read that way equals the image file.
std::uint8_t CPc88Machine::ReadKanji(std::span<const std::uint8_t> rom, std::uint16_t nWord,
                                     bool bFirstByte) const {
    return rom[std::size_t{nWord} * 2 + (bFirstByte ? 0 : 1)];
}

std::uint8_t CPc88Machine::ReadPort(std::uint8_t nPort) {
    std::uint8_t nValue = 0xFF;
    switch (nPort) {
    case 0x31:
        nValue = m_nPort31;
        break;
    case 0x32:
        nValue = m_nPort32;
        break;
    case 0x71:
        nValue = m_nPort71;
        break;
    case 0xE8:
    case 0xE9:
        nValue = ReadKanji(m_roms.GetArea(7), m_nKanji1Word, nPort == 0xE9);
        break;
    case 0xEC:
    case 0xED:
        nValue = ReadKanji(m_roms.GetArea(8), m_nKanji2Word, nPort == 0xED);
        break;
    default:
        break;
    }
    LogBusEvent(BusEventKind::PortRead, nPort, nValue);
    return nValue;
}

void CPc88Machine::WritePort(std::uint8_t nPort, std::uint8_t nValue) {
    LogBusEvent(BusEventKind::PortWrite, nPort, nValue);
    switch (nPort) {
    case 0x31:
        m_nPort31 = nValue;
        break;
    case 0x32:
        m_nPort32 = nValue;
        break;
    case 0x71:
        m_nPort71 = nValue;
        break;
    case 0x40:
        m_nPort40 = nValue;
        SetBeeper(nValue & PORT40_BEEPER);
        break;
    case 0xFF:
        m_nPortFF = nValue;
        break;
    case 0xE8:
        m_nKanji1Word = static_cast<std::uint16_t>((m_nKanji1Word & 0xFF00) | nValue);
        break;
    case 0xE9:
        m_nKanji1Word = static_cast<std::uint16_t>((m_nKanji1Word & 0x00FF) | nValue << 8);
        break;
    case 0xEC:
        m_nKanji2Word = static_cast<std::uint16_t>((m_nKanji2Word & 0xFF00) | nValue);
        break;
    case 0xED:
        m_nKanji2Word = static_cast<std::uint16_t>((m_nKanji2Word & 0x00FF) | nValue << 8);
        break;
    default:
        break;
    }
}

void CPc88Machine::SetBeeper(bool bOn) {
    if (bOn && !m_bBeeperOn) {
        m_nBeepStart = m_nRetraceCount;
    } else if (!bOn && m_bBeeperOn) {
        m_beeps.push_back({m_nBeepStart, m_nRetraceCount - m_nBeepStart});
    }
    m_bBeeperOn = bOn;
}

bool CPc88Machine::AreInterruptsEnabled() const {
    return z80ex_get_reg(m_pCpu.get(), regIFF1) != 0;
}

void CPc88Machine::LogBusEvent(BusEventKind nKind, std::uint8_t nPort, std::uint8_t nValue) {
    if (m_bBusLogging) {
        // Within an instruction, the T-state of the access itself.
        const std::uint64_t nNow =
            m_nTStates +
            (m_bInStep ? static_cast<std::uint64_t>(z80ex_op_tstate(m_pCpu.get())) : 0);
        m_busLog.push_back({nKind, nPort, nValue, AreInterruptsEnabled(), nNow});
    }
}

void CPc88Machine::SetRetracePeriod(std::uint64_t nTStates) {
    m_nRetracePeriod = nTStates;
    m_nNextRetrace = m_nTStates + nTStates;
}

void CPc88Machine::RaiseRetrace() {
    ++m_nRetraceCount;
    m_bRetracePending = true;
}

void CPc88Machine::AddTStates(std::uint64_t nTStates) {
    m_nTStates += nTStates;
    while (m_nRetracePeriod != 0 && m_nTStates >= m_nNextRetrace) {
        RaiseRetrace();
        m_nNextRetrace += m_nRetracePeriod;
    }
}

void CPc88Machine::ReturnFromRoutine() {
    Z80EX_CONTEXT* pCpu = m_pCpu.get();
    const auto nSp = z80ex_get_reg(pCpu, regSP);
    z80ex_set_reg(pCpu, regPC, PeekWord(nSp));
    z80ex_set_reg(pCpu, regSP, static_cast<Z80EX_WORD>(nSp + 2));
    AddTStates(RET_TSTATES);
}

void CPc88Machine::ScrambleRegisters() {
    Z80EX_CONTEXT* pCpu = m_pCpu.get();
    z80ex_set_reg(pCpu, regAF, JUNK);
    z80ex_set_reg(pCpu, regBC, JUNK);
    z80ex_set_reg(pCpu, regDE, JUNK);
    z80ex_set_reg(pCpu, regHL, JUNK);
}

bool CPc88Machine::PlayDiskUnit(std::uint16_t nAddress, std::uint8_t& nA, std::string& strError) {
    if (m_nPortFF != DISK_8255_MODE) {
        strError = "disk unit called through " + Hex4(nAddress) + " with port FFh at " +
                   Hex2(m_nPortFF) + " instead of " + Hex2(DISK_8255_MODE);
        return false;
    }
    if (nAddress == DISK_COMMAND) {
        return m_diskUnit.SendCommand(nA, strError);
    }
    if (nAddress == DISK_DATA) {
        return m_diskUnit.SendData(nA, strError);
    }
    return m_diskUnit.Receive(nA, strError);
}

bool CPc88Machine::PlayRomRoutine(std::uint16_t nAddress, std::string& strError) {
    Z80EX_CONTEXT* pCpu = m_pCpu.get();
    if (!IsN88RomMappedAt(nAddress)) {
        strError = "reached ROM address " + Hex4(nAddress) + " with port 31h " + Hex2(m_nPort31) +
                   ", 71h " + Hex2(m_nPort71) + ": the N88-BASIC ROM is not mapped there";
        return false;
    }
    if (nAddress == SYSTEM_RETRACE_HANDLER) {
        // BASIC's handler keeps every register and ends with EI, RETI.
        ++m_nSystemRetraceCalls;
        z80ex_set_reg(pCpu, regIFF1, 1);
        z80ex_set_reg(pCpu, regIFF2, 1);
        ReturnFromRoutine();
        return true;
    }

    auto nA = static_cast<std::uint8_t>(z80ex_get_reg(pCpu, regAF) >> 8);
    switch (nAddress) {
    case RS232_PUT:
        if (m_fnSerialSink) {
            m_fnSerialSink(nA);
        }
        break;
    case DISK_COMMAND:
    case DISK_DATA:
    case DISK_RECEIVE:
        if (!PlayDiskUnit(nAddress, nA, strError)) {
            return false;
        }
        break;
    default:
        strError =
            "reached ROM address " + Hex4(nAddress) + ", where the machine provides no routine";
        return false;
    }
    ScrambleRegisters();
    if (nAddress == DISK_RECEIVE) {
        z80ex_set_reg(pCpu, regAF, static_cast<Z80EX_WORD>(nA << 8 | (JUNK & 0xFF)));
    }
    ReturnFromRoutine();
    return true;
}

bool CPc88Machine::CallUsr(std::uint16_t nEntry, std::uint8_t nArgType, std::uint16_t& nArgument,
                           std::uint64_t nTStateLimit) {
    Z80EX_CONTEXT* pCpu = m_pCpu.get();
    m_strLastError.clear();
    PokeWord(USR_ARGUMENT, nArgument);
    const auto nCallSp = static_cast<std::uint16_t>(USR_STACK_TOP - 2);
    PokeWord(nCallSp, USR_RETURN);
    z80ex_set_reg(pCpu, regSP, nCallSp);
    z80ex_set_reg(pCpu, regPC, nEntry);
    z80ex_set_reg(pCpu, regAF, static_cast<Z80EX_WORD>(nArgType << 8));
    z80ex_set_reg(pCpu, regHL, USR_ARGUMENT);
    z80ex_set_reg(pCpu, regIFF1, 1);
    z80ex_set_reg(pCpu, regIFF2, 1);

    const std::uint64_t nStart = m_nTStates;
    std::string strError;
    while (strError.empty()) {
        m_nLastCallTStates = m_nTStates - nStart;
        const auto nPc = static_cast<std::uint16_t>(z80ex_get_reg(pCpu, regPC));
        const bool bInstructionStart = z80ex_last_op_type(pCpu) == 0;
        if (m_nLastCallTStates > nTStateLimit) {
            strError = "did not return within " + std::to_string(nTStateLimit) + " T-states";
        } else if (bInstructionStart && nPc == USR_RETURN) {
            const auto nSp = z80ex_get_reg(pCpu, regSP);
            if (nSp != USR_STACK_TOP) {
                strError =
                    "returned with SP at " + Hex4(nSp) + " instead of " + Hex4(USR_STACK_TOP);
            } else if (!IsN88RomMappedAt(nPc)) {
                strError = "returned with the N88-BASIC ROM not mapped (port 31h " +
                           Hex2(m_nPort31) + ", 71h " + Hex2(m_nPort71) + ")";
            } else {
                nArgument = PeekWord(USR_ARGUMENT);
                return true;
            }
        } else if (bInstructionStart && IsRomMappedAt(nPc)) {
            PlayRomRoutine(nPc, strError);
        } else if (bInstructionStart && m_bRetracePending && z80ex_int_possible(pCpu)) {
            m_bRetracePending = false;
            LogBusEvent(BusEventKind::Interrupt, 0, RETRACE_VECTOR);
            AddTStates(static_cast<std::uint64_t>(z80ex_int(pCpu)));
        } else {
            m_bInStep = true;
            const int nStepTStates = z80ex_step(pCpu);
            m_bInStep = false;
            AddTStates(static_cast<std::uint64_t>(nStepTStates));
        }
    }
    m_strLastError = "USR routine at " + Hex4(nEntry) + ": " + strError + " (PC at " +
                     Hex4(z80ex_get_reg(pCpu, regPC)) + ")";
    return false;
}

Z80EX_BYTE CPc88Machine::OnMemoryRead(Z80EX_CONTEXT*, Z80EX_WORD nAddress, int, void* pMachine) {
    return Self(pMachine).Peek(nAddress);
}

void CPc88Machine::OnMemoryWrite(Z80EX_CONTEXT*, Z80EX_WORD nAddress, Z80EX_BYTE nValue,
                                 void* pMachine) {
    Self(pMachine).Poke(nAddress, nValue);
}

Z80EX_BYTE CPc88Machine::OnPortRead(Z80EX_CONTEXT*, Z80EX_WORD nPort, void* pMachine) {
    return Self(pMachine).ReadPort(static_cast<std::uint8_t>(nPort & 0xFF));
}

void CPc88Machine::OnPortWrite(Z80EX_CONTEXT*, Z80EX_WORD nPort, Z80EX_BYTE nValue,
                               void* pMachine) {
    Self(pMachine).WritePort(static_cast<std::uint8_t>(nPort & 0xFF), nValue);
}

Z80EX_BYTE CPc88Machine::OnInterruptVector(Z80EX_CONTEXT*, void*) {
    return RETRACE_VECTOR;
}
