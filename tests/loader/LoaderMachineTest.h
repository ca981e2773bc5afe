#pragma once
// A virtual PC-8801 with the loader routine poked at B000h, as BASIC leaves
// it, and a retrace interrupt that comes often and at odd moments.

#include "tests/loader/LoaderTestSupport.h"

#include <gtest/gtest.h>

class CLoaderMachineTest : public testing::Test {
protected:
    // Prime, so that interrupts land on every instruction of a loop in turn.
    static constexpr std::uint64_t BUSY_RETRACE_PERIOD = 997;

    CLoaderMachineTest() {
        PokeLoaderRoutine(m_machine);
        m_machine.SetRetracePeriod(BUSY_RETRACE_PERIOD);
        m_machine.SetSerialSink([this](std::uint8_t c) { m_strSent += static_cast<char>(c); });
    }

    // Calls a routine with an integer argument; returns what it left there.
    std::uint16_t CallUsr(std::uint16_t nEntry, std::uint16_t nArgument) {
        EXPECT_TRUE(m_machine.CallUsr(nEntry, USR_INTEGER, nArgument)) << m_machine.GetLastError();
        return nArgument;
    }

    ByteVector GetBuffer() const {
        const auto ram = m_machine.GetRam();
        return ByteVector(ram.begin() + 0xC000, ram.begin() + 0xE000);
    }

    void FillBuffer(std::uint8_t nValue) {
        for (int nAddress = 0xC000; nAddress < 0xE000; ++nAddress) {
            m_machine.Poke(static_cast<std::uint16_t>(nAddress), nValue);
        }
    }

    std::vector<CBusEvent> GetPortEvents() const {
        std::vector<CBusEvent> events;
        for (const CBusEvent& event : m_machine.GetBusLog()) {
            if (event.nKind != BusEventKind::Interrupt) {
                events.push_back(event);
            }
        }
        return events;
    }

    CPc88Machine m_machine;
    std::string m_strSent; // through the RS-232C output routine
};
