// The virtual PC-8801 serving one block unpaced: the machine alone (the
// loader's BASIC and Z80 code, the line a plain sink), and the whole target
// over a pseudo-terminal with the PC side reading. Counters: blocks per
// second, milliseconds and Z80 T-states per block.

#include "loader/LoaderProgram.h"
#include "sim/target/VirtualPc88.h"
#include "sim/target/VirtualTarget.h"
#include "transfer/LineProtocol.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <string>
#include <unistd.h>

namespace {

const std::string REQUEST = GetRequestLine(0x0700);
constexpr std::size_t BLOCK_ANSWER_BYTES =
    HEADER_LENGTH + 2 + BLOCK_DATA_LINES * (DATA_LINE_DIGITS + 2) + CHECKSUM_DIGITS + 2;

class CCountingLine : public CPc88LineOut {
public:
    void SendByte(std::uint8_t) override { ++m_nBytes; }
    bool IsSendBlocked() const override { return false; }
    std::size_t m_nBytes = 0;
};

std::size_t CountWaiting(const CVirtualPc88& machine) {
    std::size_t nCount = 0;
    const std::string& strScreen = machine.GetScreen();
    for (std::size_t at = strScreen.find("Waiting..."); at != std::string::npos;
         at = strScreen.find("Waiting...", at + 1)) {
        ++nCount;
    }
    return nCount;
}

// Feeds text to the machine as the line would, running it in between.
void Feed(CVirtualPc88& machine, std::string_view text) {
    while (!text.empty()) {
        while (!text.empty() && machine.ReceiveByte(static_cast<std::uint8_t>(text[0]))) {
            text.remove_prefix(1);
        }
        machine.Run(256);
    }
}

void SetCounters(benchmark::State& state, std::uint64_t nTStates) {
    const auto nBlocks = static_cast<double>(state.iterations());
    state.counters["blocks/s"] = benchmark::Counter(nBlocks, benchmark::Counter::kIsRate);
    if (nTStates > 0) {
        state.counters["T-states/block"] = static_cast<double>(nTStates) / nBlocks;
    }
}

void BM_MachineServesBlock(benchmark::State& state) {
    CVirtualPc88 machine;
    CCountingLine line;
    machine.SetLineOut(&line);
    machine.SetRunAfterTakeIn(true);
    const std::string_view text = GetLoaderText();
    Feed(machine, text.substr(0, static_cast<std::size_t>(GetLoaderSendLength(text))));
    while (CountWaiting(machine) == 0) {
        machine.Run(256);
    }
    const std::uint64_t nTStatesBefore = machine.GetMachine().GetTStates();
    std::size_t nWaiting = 1;
    for (auto _ : state) {
        Feed(machine, REQUEST);
        ++nWaiting;
        while (CountWaiting(machine) < nWaiting) {
            machine.Run(256);
        }
    }
    SetCounters(state, machine.GetMachine().GetTStates() - nTStatesBefore);
}
BENCHMARK(BM_MachineServesBlock)->Unit(benchmark::kMillisecond);

void BM_PtyServesBlock(benchmark::State& state) {
    CVirtualTarget target;
    CVirtualTargetOptions options;
    options.bRunAfterTakeIn = true;
    std::string strError;
    if (!target.Start(options, strError)) {
        state.SkipWithError(strError.c_str());
        return;
    }
    const int fd = ::open(target.GetLinePath().c_str(), O_RDWR | O_NOCTTY);
    const std::string_view text = GetLoaderText();
    const auto nLength = static_cast<std::size_t>(GetLoaderSendLength(text));
    if (fd < 0 || ::write(fd, text.data(), nLength) != static_cast<ssize_t>(nLength) ||
        !target.WaitForStatus(
            [](const CVirtualTargetStatus& s) { return s.strScreen.ends_with("Waiting...\r\n"); },
            std::chrono::seconds(30))) {
        state.SkipWithError("the loader did not start");
        return;
    }
    char buffer[4096];
    for (auto _ : state) {
        if (::write(fd, REQUEST.data(), REQUEST.size()) != static_cast<ssize_t>(REQUEST.size())) {
            state.SkipWithError("write failed");
            break;
        }
        std::size_t nReceived = 0;
        while (nReceived < BLOCK_ANSWER_BYTES) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0) {
                state.SkipWithError("read failed");
                break;
            }
            nReceived += static_cast<std::size_t>(n);
        }
    }
    SetCounters(state, 0);
    ::close(fd);
}
BENCHMARK(BM_PtyServesBlock)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
