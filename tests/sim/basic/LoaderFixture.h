#pragma once
// A machine for the loader's BASIC whose three USR routines behave as the
// loader's machine code does: USR0 fills the block buffer, USR1 sends one data
// line, USR2 beeps. The Z80 code itself is tested in tests/loader.

#include "loader/LoaderProgram.h"
#include "tests/sim/basic/FakeBasicHost.h"

#include <cstdio>
#include <string>
#include <vector>

inline std::string ToHex(const std::uint8_t* pBytes, std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02X", pBytes[i]);
        text += digits;
    }
    return text;
}

// The loader's text taken in at the prompt and run: on return it has started
// and waits for its first request.
inline bool StartLoader(CBasicInterpreter& basic, const CFakeBasicHost& host) {
    EnterText(basic, GetLoaderText());
    if (basic.Step(10) != BasicRunState::Ready) { // the final BEEP
        return false;
    }
    basic.EnterLine("RUN");
    return StepUntil(basic, [&] { return host.m_strScreen.ends_with("Waiting...\r\n"); });
}

class CLoaderMachineFake : public CFakeBasicHost {
public:
    static constexpr std::uint16_t BUFFER = 0xC000;
    static constexpr int BLOCK_SIZE = 0x2000;

    CLoaderMachineFake() {
        m_onUsr = [this](std::uint16_t address, std::int16_t value) {
            switch (address) {
            case 0xB000:
                FillBuffer(static_cast<std::uint16_t>(value));
                return value;
            case 0xB003:
                return SendDataLine(static_cast<std::uint16_t>(value));
            case 0xB006:
                m_nRoutineBeeps += value & 0xFF;
                return value;
            default:
                return value;
            }
        };
    }

    // The byte at offset of the block named by code; each block differs.
    static std::uint8_t RomByte(std::uint16_t code, int offset) {
        return static_cast<std::uint8_t>(offset * 7 + (offset >> 8) + code * 13);
    }

    std::function<std::uint8_t(std::uint16_t, int)> m_romByte = RomByte;
    std::vector<std::uint16_t> m_blockCodes; // USR0's arguments in order
    int m_nRoutineBeeps = 0;

private:
    void FillBuffer(std::uint16_t code) {
        m_blockCodes.push_back(code);
        for (int i = 0; i < BLOCK_SIZE; ++i) {
            m_memory[static_cast<std::size_t>(BUFFER + i)] = m_romByte(code, i);
        }
    }
    std::int16_t SendDataLine(std::uint16_t address) {
        int sum = 0;
        for (int i = 0; i < 16; ++i) {
            sum += m_memory[static_cast<std::uint16_t>(address + i)];
        }
        m_strComOut += ToHex(&m_memory[address], 16) + "\r\n";
        return static_cast<std::int16_t>(sum & 0xFF);
    }
};
