// The interpreter running the loader's BASIC: statements per second in the
// block loop (one USR1 call, the checksum and two abort checks per data line)
// and in the wait loop that spins until the COM handler stores a request.

#include "tests/sim/basic/LoaderFixture.h"
#include "transfer/LineProtocol.h"

#include <benchmark/benchmark.h>

namespace {

// A loader that has started and waits for its first request.
class CStartedLoader {
public:
    CStartedLoader() { StartLoader(m_basic, m_host); }

    CLoaderMachineFake m_host;
    CBasicInterpreter m_basic{m_host};
};

void BM_ServeOneBlock(benchmark::State& state) {
    CStartedLoader loader;
    const std::uint64_t before = loader.m_basic.GetStatementCount();
    for (auto _ : state) {
        loader.m_host.m_strComOut.clear();
        loader.m_host.m_strScreen.clear();
        loader.m_host.Receive(GetRequestLine(0x0000));
        StepUntil(loader.m_basic,
                  [&] { return loader.m_host.m_strScreen.ends_with("Waiting...\r\n"); });
    }
    const auto statements = static_cast<double>(loader.m_basic.GetStatementCount() - before);
    state.counters["statements/s"] = benchmark::Counter(statements, benchmark::Counter::kIsRate);
    state.counters["statements/block"] =
        benchmark::Counter(statements, benchmark::Counter::kAvgIterations);
    state.counters["blocks/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ServeOneBlock)->Unit(benchmark::kMillisecond);

void BM_WaitLoop(benchmark::State& state) {
    CStartedLoader loader;
    constexpr int STATEMENTS = 10000;
    for (auto _ : state) {
        loader.m_basic.Step(STATEMENTS);
    }
    state.counters["statements/s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * STATEMENTS, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WaitLoop);

} // namespace
