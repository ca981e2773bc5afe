#pragma once
// A machine for the BASIC made of plain buffers: 64 KB of memory, the screen
// as one string, the line as a queue in and a string out, a key queue, and
// USR routines as a function of address and argument.

#include "sim/basic/BasicHost.h"
#include "sim/basic/BasicInterpreter.h"

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class CFakeBasicHost : public CBasicHost {
public:
    struct CUsrCall {
        std::uint16_t nAddress;
        std::int16_t nArgument;
    };

    std::uint8_t Peek(std::uint16_t address) override { return m_memory[address]; }
    void Poke(std::uint16_t address, std::uint8_t value) override { m_memory[address] = value; }

    bool CallUsr(std::uint16_t address, std::int16_t& value) override {
        m_usrCalls.push_back(CUsrCall{address, value});
        value = m_onUsr ? m_onUsr(address, value) : value;
        m_nUsrResult = value;
        m_nUsrStepsLeft = m_nUsrSteps;
        return m_nUsrStepsLeft == 0;
    }
    bool ContinueUsr(std::int16_t& value) override {
        ++m_nContinueCalls;
        value = m_nUsrResult;
        return --m_nUsrStepsLeft <= 0;
    }

    void Beep() override { ++m_nBeeps; }
    void PrintScreen(std::string_view text) override { m_strScreen += text; }

    void OpenCom(const CComMode& mode) override {
        m_openMode = mode;
        m_bComOpen = true;
    }
    void CloseCom() override {
        m_bComOpen = false;
        ++m_nCloseCount;
    }
    int GetComWaiting() override { return static_cast<int>(m_comIn.size()); }
    std::uint8_t ReadCom() override {
        const std::uint8_t byte = m_comIn.front();
        m_comIn.pop_front();
        return byte;
    }
    void WriteCom(std::string_view bytes) override { m_strComOut += bytes; }

    int ReadKey() override {
        if (m_keys.empty()) {
            return -1;
        }
        const int key = m_keys.front();
        m_keys.pop_front();
        return key;
    }

    // Bytes arriving on the line.
    void Receive(std::string_view bytes) {
        m_comIn.insert(m_comIn.end(), bytes.begin(), bytes.end());
    }

    std::array<std::uint8_t, 0x10000> m_memory{};
    std::string m_strScreen;
    std::string m_strComOut;
    std::deque<std::uint8_t> m_comIn;
    std::deque<int> m_keys;
    int m_nBeeps = 0;
    std::optional<CComMode> m_openMode;
    bool m_bComOpen = false;
    int m_nCloseCount = 0;
    std::vector<CUsrCall> m_usrCalls;
    // The routine's result from its address and argument; without it the argument comes back.
    std::function<std::int16_t(std::uint16_t, std::int16_t)> m_onUsr;
    // How many ContinueUsr calls a routine runs for before it returns.
    int m_nUsrSteps = 0;
    int m_nContinueCalls = 0;

private:
    std::int16_t m_nUsrResult = 0;
    int m_nUsrStepsLeft = 0;
};

// Enters a program text line by line, as typed: lines end in LF, a CR before
// it is dropped.
inline void EnterText(CBasicInterpreter& basic, std::string_view text) {
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        basic.EnterLine(line);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
}

// Steps until the BASIC stops running or condition holds; false when the
// statement budget ran out first.
inline bool StepUntil(CBasicInterpreter& basic, const std::function<bool()>& condition,
                      int maxStatements = 2000000) {
    constexpr int STEP = 100;
    for (int done = 0; done < maxStatements; done += STEP) {
        if (condition()) {
            return true;
        }
        const BasicRunState state = basic.Step(STEP);
        if (state != BasicRunState::Running && state != BasicRunState::Waiting) {
            return condition();
        }
    }
    return condition();
}
