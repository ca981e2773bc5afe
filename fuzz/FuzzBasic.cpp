// Mutated program texts through the BASIC interpreter: taken in line by line
// as the machine takes them from the line, then run for a bounded number of
// statements against a machine that answers everything plainly.

#include "sim/basic/BasicHost.h"
#include "sim/basic/BasicInterpreter.h"
#include "transfer/LineProtocol.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

class CPlainHost : public CBasicHost {
public:
    std::uint8_t Peek(std::uint16_t address) override { return m_memory[address]; }
    void Poke(std::uint16_t address, std::uint8_t value) override { m_memory[address] = value; }
    bool CallUsr(std::uint16_t, std::int16_t&) override { return true; }
    bool ContinueUsr(std::int16_t&) override { return true; }
    void Beep() override {}
    void PrintScreen(std::string_view) override {}
    void OpenCom(const CComMode&) override {}
    void CloseCom() override {}
    int GetComWaiting() override { return static_cast<int>(m_request.size() - m_nRead); }
    std::uint8_t ReadCom() override { return static_cast<std::uint8_t>(m_request[m_nRead++]); }
    void WriteCom(std::string_view) override {}
    int ReadKey() override { return -1; }

private:
    std::array<std::uint8_t, 0x10000> m_memory{};
    // A request, an abort, and a request cut short before its CR.
    std::string m_request = GetRequestLine(0x0600) + GetAbortLine() + GetHeaderText(0x0103) + "\n";
    std::size_t m_nRead = 0;
};

constexpr int STATEMENT_BUDGET = 20000;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
    const std::string_view text(reinterpret_cast<const char*>(pData), nSize);
    CPlainHost host;
    CBasicInterpreter basic(host);

    std::size_t nStart = 0;
    while (nStart < text.size()) {
        std::size_t nEnd = text.find('\n', nStart);
        if (nEnd == std::string_view::npos) {
            nEnd = text.size();
        }
        std::string_view line = text.substr(nStart, nEnd - nStart);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        nStart = nEnd + 1;
        if (basic.EnterLine(line)) {
            basic.Step(STATEMENT_BUDGET);
        }
    }
    if (basic.EnterLine("RUN")) {
        basic.Step(STATEMENT_BUDGET);
    }
    return 0;
}
