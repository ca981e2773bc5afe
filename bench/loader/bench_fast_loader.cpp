// The fast loader beside the standard one, per block, in one run:
//   - characters on the line;
//   - the routine's own Z80 T-states (a played ROM routine counts as its
//     RET) against the line's time for those characters at 19200 bit/s, 7N1
//     (9 bits a character), on a 4 MHz Z80;
//   - the line's idle share at 19200 bit/s, from the T-state at which each
//     character is handed over, through a UART with one holding register
//     (the routine waits for it, as the real output routine waits);
//   - BASIC statements per block on the virtual PC-8801's strict BASIC.
// Given veltrin-cli, it also times whole dumps on the virtual PC-8801 paced
// at 9600 and 19200 bit/s, with each loader.
//
//   bench_fast_loader [CLI]

#include "loader/LoaderProgram.h"
#include "sim/target/VirtualPc88.h"
#include "tests/loader/LoaderTestSupport.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr double Z80_HZ = 4'000'000;
constexpr double BITS_PER_CHARACTER = 9;
constexpr double LINE_BAUD = 19200;
constexpr double CHARACTER_TSTATES = BITS_PER_CHARACTER / LINE_BAUD * Z80_HZ;
constexpr RomBlockCode BENCH_CODE = 0x0701;

struct CBlockFigures {
    std::size_t nCharacters = 0;
    std::uint64_t nTStates = 0;
    double dIdleShare = 0;
    std::uint64_t nLongestGap = 0; // T-states between two characters handed over
    std::uint64_t nSetUp = 0;      // once a run: the fast routine builds its CRC tables
    std::uint64_t nStatements = 0;
};

// The line's idle share when character i is handed over at handedAt[i] of
// the routine's own time, the routine waiting while the holding register is full.
double IdleShare(const std::vector<std::uint64_t>& handedAt) {
    double dStartPrev = -1e300;
    double dWaited = 0; // how far the routine's clock lags behind the line's
    double dIdle = 0;
    double dFirst = 0;
    for (std::size_t i = 0; i < handedAt.size(); ++i) {
        const double dReady = static_cast<double>(handedAt[i]) + dWaited;
        // The holding register frees when the character before starts to shift out.
        const double dHanded = std::max(dReady, dStartPrev);
        dWaited += dHanded - dReady;
        const double dStart = std::max(dHanded, dStartPrev + CHARACTER_TSTATES);
        if (i == 0) {
            dFirst = dStart;
        } else {
            dIdle += dStart - (dStartPrev + CHARACTER_TSTATES);
        }
        dStartPrev = dStart;
    }
    const double dSpan = dStartPrev + CHARACTER_TSTATES - dFirst;
    return dSpan > 0 ? dIdle / dSpan : 0;
}

// The routine's calls for one block on the Z80 test machine.
CBlockFigures RunRoutine(bool bFast) {
    CPc88Machine machine;
    PokeLoaderRoutine(machine, bFast ? GetFastLoaderText() : GetLoaderText());
    machine.SetRetracePeriod(0);
    std::uint64_t nOwnTStates = 0; // T-states of the calls so far, before this one
    std::uint64_t nCallStart = 0;
    std::vector<std::uint64_t> handedAt;
    machine.SetSerialSink([&](std::uint8_t) {
        handedAt.push_back(nOwnTStates + (machine.GetTStates() - nCallStart));
    });
    const auto Call = [&](std::uint16_t nEntry, std::uint16_t nArgument) {
        nCallStart = machine.GetTStates();
        if (!machine.CallUsr(nEntry, USR_INTEGER, nArgument)) {
            std::fprintf(stderr, "bench_fast_loader: %s\n", machine.GetLastError().c_str());
            std::exit(1);
        }
        nOwnTStates += machine.GetLastCallTStates();
        return nArgument;
    };
    Call(USR0_ENTRY, BENCH_CODE);
    CBlockFigures figures;
    if (bFast) {
        Call(0xB1C0, BENCH_CODE); // builds the tables: once a run, before the first block
        figures.nSetUp = machine.GetLastCallTStates();
    }
    nOwnTStates = 0;
    handedAt.clear();
    if (bFast) {
        Call(0xB1C0, BENCH_CODE);
        for (std::uint16_t nAddress = 0xC000; nAddress != 0xE000;) {
            nAddress = Call(0xB1C3, nAddress);
        }
        Call(0xB1C6, 0);
        figures.nCharacters = handedAt.size() + std::string("BLOCK:0701\r\n").size();
    } else {
        for (int nAddress = 0xC000; nAddress < 0xE000; nAddress += 16) {
            Call(USR1_ENTRY, static_cast<std::uint16_t>(nAddress));
        }
        figures.nCharacters = handedAt.size() + std::string("ROM:0701\r\nXX\r\n").size();
    }
    figures.nTStates = nOwnTStates;
    figures.dIdleShare = IdleShare(handedAt);
    for (std::size_t i = 1; i < handedAt.size(); ++i) {
        figures.nLongestGap = std::max(figures.nLongestGap, handedAt[i] - handedAt[i - 1]);
    }
    return figures;
}

class CCountingLine : public CPc88LineOut {
public:
    void SendByte(std::uint8_t) override { ++m_nSent; }
    bool IsSendBlocked() const override { return false; }
    std::size_t m_nSent = 0;
};

bool RunUntil(CVirtualPc88& machine, const std::function<bool()>& done) {
    for (int i = 0; i < 2'000'000 && !done(); ++i) {
        machine.Run(64);
    }
    return done();
}

std::size_t CountOf(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t pos = text.find(part); pos != std::string::npos;
         pos = text.find(part, pos + 1)) {
        ++n;
    }
    return n;
}

// BASIC statements from the request to the loader's next "Waiting...".
std::uint64_t CountStatements(bool bFast) {
    CVirtualPc88 machine;
    CCountingLine line;
    machine.SetLineOut(&line);
    machine.SetRunAfterTakeIn(true);
    std::string_view text = bFast ? GetFastLoaderText() : GetLoaderText();
    if (!RunUntil(machine, [&] {
            while (!text.empty() && machine.ReceiveByte(static_cast<std::uint8_t>(text[0]))) {
                text.remove_prefix(1);
            }
            return text.empty() && CountOf(machine.GetScreen(), "Waiting...") == 1;
        })) {
        std::fprintf(stderr, "bench_fast_loader: the loader did not start\n");
        std::exit(1);
    }
    const std::uint64_t nBefore = machine.GetBasic().GetStatementCount();
    for (const char c : std::string(bFast ? "FAST:0701\r\n" : "ROM:0701\r\n")) {
        machine.ReceiveByte(static_cast<std::uint8_t>(c));
    }
    RunUntil(machine, [&] { return CountOf(machine.GetScreen(), "Waiting...") == 2; });
    return machine.GetBasic().GetStatementCount() - nBefore;
}

void PrintRow(const char* pszWhat, double dStandard, double dFast, const char* pszFormat) {
    std::printf("%-44s", pszWhat);
    std::printf(pszFormat, dStandard);
    std::printf(pszFormat, dFast);
    std::printf("  %6.3fx\n", dStandard != 0 ? dFast / dStandard : 0.0);
}

// One whole dump of every file on the virtual PC-8801 paced at nBaud; seconds, or -1.
double TimeDump(const std::string& strCli, int nBaud, bool bFast) {
    const std::filesystem::path out =
        std::filesystem::temp_directory_path() / ("bench_fast_loader_" + std::to_string(nBaud));
    std::filesystem::remove_all(out);
    std::filesystem::create_directories(out);
    const std::string strCommand = "'" + strCli + "' receive --simulate --baud " +
                                   std::to_string(nBaud) + (bFast ? " --fast-loader" : "") +
                                   " --all --out '" + out.string() + "' >/dev/null 2>&1";
    const auto start = std::chrono::steady_clock::now();
    const int nStatus = std::system(strCommand.c_str());
    const double dSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::filesystem::remove_all(out);
    return nStatus == 0 ? dSeconds : -1;
}

} // namespace

int main(int argc, char** argv) {
    CBlockFigures standard = RunRoutine(false);
    CBlockFigures fast = RunRoutine(true);
    standard.nStatements = CountStatements(false);
    fast.nStatements = CountStatements(true);

    std::printf("%-44s%14s%14s%9s\n", "per block", "standard", "fast", "ratio");
    PrintRow("characters on the line", static_cast<double>(standard.nCharacters),
             static_cast<double>(fast.nCharacters), "%14.0f");
    PrintRow("routine's Z80 T-states", static_cast<double>(standard.nTStates),
             static_cast<double>(fast.nTStates), "%14.0f");
    PrintRow("line time at 19200 bit/s in 4 MHz T-states",
             static_cast<double>(standard.nCharacters) * CHARACTER_TSTATES,
             static_cast<double>(fast.nCharacters) * CHARACTER_TSTATES, "%14.0f");
    PrintRow("routine's share of that line time",
             static_cast<double>(standard.nTStates) /
                 (static_cast<double>(standard.nCharacters) * CHARACTER_TSTATES),
             static_cast<double>(fast.nTStates) /
                 (static_cast<double>(fast.nCharacters) * CHARACTER_TSTATES),
             "%14.3f");
    PrintRow("line idle while the routine sends, 19200", standard.dIdleShare, fast.dIdleShare,
             "%14.4f");
    PrintRow("longest gap between two characters, T-states",
             static_cast<double>(standard.nLongestGap), static_cast<double>(fast.nLongestGap),
             "%14.0f");
    std::printf("(one character at 19200 bit/s: %.0f T-states)\n", CHARACTER_TSTATES);
    PrintRow("T-states once a run (CRC tables)", static_cast<double>(standard.nSetUp),
             static_cast<double>(fast.nSetUp), "%14.0f");
    PrintRow("BASIC statements", static_cast<double>(standard.nStatements),
             static_cast<double>(fast.nStatements), "%14.0f");
    if (argc > 1) {
        for (const int nBaud : {9600, 19200}) {
            const std::string strRow = "whole dump, seconds, paced at " + std::to_string(nBaud);
            PrintRow(strRow.c_str(), TimeDump(argv[1], nBaud, false),
                     TimeDump(argv[1], nBaud, true), "%14.1f");
        }
    }
    return 0;
}
