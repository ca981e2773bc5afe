// A whole dump of the fifteen files by veltrin-cli over a pseudo-terminal,
// unpaced, with this program answering as the loader does. It reports the CLI
// process's CPU time against a plain copy of the same bytes through a pty
// (head -c), its peak memory, and the turnaround from the end of each
// checksum line to the next request. Given veltrin-target, it also times
// whole dumps against the virtual PC-8801 running in that separate process,
// so that only the PC side is counted.
//
//   bench_cli_dump CLI [RUNS [TARGET]]

#include "rom/RomCatalog.h"
#include "tests/support/ProtocolText.h"
#include "transfer/LineProtocol.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

struct CChildCost {
    double dCpuSeconds = 0;
    double dWallSeconds = 0; // from the start to the end of the wait
    long nMaxRssKb = 0;
    int nStatus = -1;
};

struct CPty {
    int nMaster = -1;
    int nSlave = -1;
    std::string strSlave;
};

[[noreturn]] void Fail(const std::string& strWhat) {
    std::fprintf(stderr, "bench_cli_dump: %s\n", strWhat.c_str());
    std::exit(1);
}

CPty OpenPty() {
    CPty pty;
    char name[128] = {};
    termios raw{};
    cfmakeraw(&raw);
    if (::openpty(&pty.nMaster, &pty.nSlave, name, &raw, nullptr) != 0) {
        Fail("openpty failed");
    }
    ::fcntl(pty.nMaster, F_SETFD, FD_CLOEXEC);
    ::fcntl(pty.nSlave, F_SETFD, FD_CLOEXEC);
    pty.strSlave = name;
    return pty;
}

// Starts a child with its output thrown away, or on nOutPipe when that is set.
pid_t Spawn(std::vector<std::string> args, bool bQuiet, int nOutPipe = -1) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (nOutPipe >= 0) {
        posix_spawn_file_actions_adddup2(&actions, nOutPipe, STDOUT_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    }
    if (bQuiet) {
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    }
    std::vector<char*> argv;
    for (std::string& strArg : args) {
        argv.push_back(strArg.data());
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        Fail("cannot start " + args[0]);
    }
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

CChildCost WaitChild(pid_t pid) {
    int nStatus = 0;
    rusage usage{};
    while (::wait4(pid, &nStatus, 0, &usage) < 0 && errno == EINTR) {
    }
    CChildCost cost;
    cost.dCpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    cost.nMaxRssKb = usage.ru_maxrss;
    cost.nStatus = WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : 128 + WTERMSIG(nStatus);
    return cost;
}

void WriteAll(int fd, const std::string& text) {
    std::size_t nDone = 0;
    while (nDone < text.size()) {
        const ssize_t n = ::write(fd, text.data() + nDone, text.size() - nDone);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            Fail("write to the pty failed");
        }
        nDone += static_cast<std::size_t>(n);
    }
}

// Reads from the master until a line "ROM:XXXX" has come; nothing at the end.
std::optional<RomBlockCode> ReadRequest(int nMaster, std::string& strPending) {
    for (;;) {
        if (const std::size_t nEnd = strPending.find("\r\n"); nEnd != std::string::npos) {
            const std::string strLine = strPending.substr(0, nEnd);
            strPending.erase(0, nEnd + 2);
            if (strLine.starts_with(HEADER_PREFIX)) {
                return static_cast<RomBlockCode>(
                    std::stoul(strLine.substr(HEADER_PREFIX.size()), nullptr, 16));
            }
            continue;
        }
        pollfd fd{nMaster, POLLIN, 0};
        if (::poll(&fd, 1, 10000) <= 0) {
            return std::nullopt;
        }
        char buffer[256];
        const ssize_t n = ::read(nMaster, buffer, sizeof(buffer));
        if (n <= 0) {
            return std::nullopt; // the CLI has closed the line
        }
        strPending.append(buffer, static_cast<std::size_t>(n));
    }
}

// Every block's answer as the loader sends it, in request order.
std::vector<std::string> AllAnswers() {
    std::vector<std::string> answers;
    for (int area = 0; area < ROM_AREA_COUNT; ++area) {
        for (int i = 0; i < GetAreaBlockCount(static_cast<RomArea>(area)); ++i) {
            answers.push_back(
                BlockText(MakeBlockCode(static_cast<RomArea>(area), static_cast<std::uint8_t>(i))));
        }
    }
    return answers;
}

// A plain copy of the answers through a pty. With a line period, the bytes
// come a line per write, one line every period, as the virtual PC-8801 sends
// them; otherwise a block per write, as fast as the pty takes them.
CChildCost RunCopy(const std::vector<std::string>& answers,
                   std::optional<Clock::duration> linePeriod = std::nullopt) {
    CPty pty = OpenPty();
    std::size_t nTotal = 0;
    for (const std::string& answer : answers) {
        nTotal += answer.size();
    }
    const pid_t pid = Spawn({"head", "-c", std::to_string(nTotal), pty.strSlave}, false);
    Clock::time_point next = Clock::now();
    for (const std::string& answer : answers) {
        if (!linePeriod) {
            WriteAll(pty.nMaster, answer);
            continue;
        }
        for (std::size_t nPos = 0; nPos < answer.size();) {
            const std::size_t nEnd = answer.find('\n', nPos) + 1;
            WriteAll(pty.nMaster, answer.substr(nPos, nEnd - nPos));
            nPos = nEnd;
            // Spinning, not sleeping: a sleep's wake-up is far coarser than a line.
            next += *linePeriod;
            while (Clock::now() < next) {
            }
        }
    }
    const CChildCost cost = WaitChild(pid);
    ::close(pty.nMaster);
    ::close(pty.nSlave);
    return cost;
}

CChildCost RunDump(const std::string& strCli, const std::vector<std::string>& answers,
                   std::vector<double>& turnaroundsMs) {
    CPty pty = OpenPty();
    const std::filesystem::path out =
        std::filesystem::temp_directory_path() / ("veltrin-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(out);
    const pid_t pid = Spawn({strCli, "receive", "--device", pty.strSlave, "--all", "--out",
                             out.string(), "--retries", "0"},
                            true);
    std::string strPending;
    std::optional<Clock::time_point> checkSumSent;
    int nAnswered = 0;
    while (nAnswered < ROM_BLOCK_TOTAL) {
        const std::optional<RomBlockCode> nCode = ReadRequest(pty.nMaster, strPending);
        if (!nCode) {
            break;
        }
        if (checkSumSent) {
            turnaroundsMs.push_back(
                std::chrono::duration<double, std::milli>(Clock::now() - *checkSumSent).count());
        }
        // Answers are numbered in request order, as the CLI asks in ascending order.
        const auto it = std::find_if(answers.begin(), answers.end(), [&](const std::string& a) {
            return a.compare(0, 10, HeaderLine(*nCode)) == 0;
        });
        if (it == answers.end()) {
            Fail("request for an unknown block");
        }
        WriteAll(pty.nMaster, *it);
        checkSumSent = Clock::now();
        ++nAnswered;
    }
    const CChildCost cost = WaitChild(pid);
    ::close(pty.nMaster);
    ::close(pty.nSlave);
    std::filesystem::remove_all(out);
    if (cost.nStatus != 0 || nAnswered != ROM_BLOCK_TOTAL) {
        Fail("the dump failed: exit status " + std::to_string(cost.nStatus) + " after " +
             std::to_string(nAnswered) + " blocks");
    }
    return cost;
}

// Reads the child's output until it holds text; false when it ends first.
bool ReadUntil(int fd, std::string& strOutput, const std::string& text) {
    while (strOutput.find(text) == std::string::npos) {
        char buffer[4096];
        const ssize_t n = ::read(fd, buffer, sizeof(buffer));
        if (n <= 0) {
            return false;
        }
        strOutput.append(buffer, static_cast<std::size_t>(n));
    }
    return true;
}

// veltrin-target in its own process; veltrin-cli sends it the loader, which
// it runs, and then receives everything. Only the receive is timed.
CChildCost RunVirtualDump(const std::string& strCli, const std::string& strTarget) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        Fail("pipe failed");
    }
    const pid_t target = Spawn({strTarget, "--seven-bits", "--xon-xoff", "--run"}, true, fds[1]);
    ::close(fds[1]);
    std::string strOutput;
    if (!ReadUntil(fds[0], strOutput, "\n")) {
        Fail("veltrin-target did not start");
    }
    const std::string strLine = strOutput.substr(0, strOutput.find('\n'));
    if (WaitChild(Spawn({strCli, "send-loader", "--device", strLine}, true)).nStatus != 0 ||
        !ReadUntil(fds[0], strOutput, "Waiting...")) {
        Fail("the virtual PC-8801 did not take the loader in");
    }
    const std::filesystem::path out =
        std::filesystem::temp_directory_path() / ("veltrin-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(out);
    const Clock::time_point start = Clock::now();
    CChildCost cost = WaitChild(Spawn(
        {strCli, "receive", "--device", strLine, "--all", "--out", out.string(), "--retries", "0"},
        true));
    cost.dWallSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::filesystem::remove_all(out);
    ::kill(target, SIGTERM);
    WaitChild(target);
    ::close(fds[0]);
    if (cost.nStatus != 0) {
        Fail("the dump against the virtual PC-8801 failed: exit status " +
             std::to_string(cost.nStatus));
    }
    return cost;
}

double Percentile(std::vector<double> values, double dFraction) {
    std::sort(values.begin(), values.end());
    const auto nIndex =
        static_cast<std::size_t>(dFraction * static_cast<double>(values.size() - 1) + 0.5);
    return values[nIndex];
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_cli_dump CLI [RUNS [TARGET]]\n");
        return 2;
    }
    const std::string strCli = argv[1];
    const int nRuns = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const std::string strTarget = argc > 3 ? argv[3] : "";
    const std::vector<std::string> answers = AllAnswers();

    double dCliCpu = 0;
    double dCopyCpu = 0;
    double dVirtualCpu = 0;
    double dPacedCopyCpu = 0;
    long nMaxRssKb = 0;
    std::vector<double> turnaroundsMs;
    for (int nRun = 0; nRun < nRuns; ++nRun) {
        const CChildCost dump = RunDump(strCli, answers, turnaroundsMs);
        const CChildCost copy = RunCopy(answers);
        dCliCpu += dump.dCpuSeconds;
        dCopyCpu += copy.dCpuSeconds;
        nMaxRssKb = std::max(nMaxRssKb, dump.nMaxRssKb);
        if (!strTarget.empty()) {
            const CChildCost virtualDump = RunVirtualDump(strCli, strTarget);
            dVirtualCpu += virtualDump.dCpuSeconds;
            // The same bytes at the pace the virtual PC-8801 sent them.
            const auto linePeriod =
                std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(
                    virtualDump.dWallSeconds / (ROM_BLOCK_TOTAL * 514.0)));
            dPacedCopyCpu += RunCopy(answers, linePeriod).dCpuSeconds;
            nMaxRssKb = std::max(nMaxRssKb, virtualDump.nMaxRssKb);
        }
    }
    dCliCpu /= nRuns;
    dCopyCpu /= nRuns;
    dVirtualCpu /= nRuns;
    dPacedCopyCpu /= nRuns;

    const double dMedian = Percentile(turnaroundsMs, 0.5);
    const double dP99 = Percentile(turnaroundsMs, 0.99);
    const double dRatio = dCliCpu / std::max(dCopyCpu, 1e-6);
    const auto verdict = [](bool bMet) { return bMet ? "met" : "NOT MET"; };

    std::printf("whole dumps of the 15 files (45 blocks), %d runs\n", nRuns);
    std::printf("answered by this program, a whole block per write\n");
    std::printf("  CPU time of veltrin-cli      %.3f s per dump\n", dCliCpu);
    std::printf("  CPU time of a plain copy     %.3f s (head -c through a pty)\n", dCopyCpu);
    std::printf("  ratio                        %.2f (target <= 3: %s)\n", dRatio,
                verdict(dRatio <= 3));
    if (!strTarget.empty()) {
        const double dVirtualRatio = dVirtualCpu / std::max(dPacedCopyCpu, 1e-6);
        std::printf("against the virtual PC-8801 (veltrin-target, unpaced)\n");
        std::printf("  CPU time of veltrin-cli      %.3f s per dump\n", dVirtualCpu);
        std::printf("  CPU time of a plain copy     %.3f s (the same lines at the same pace)\n",
                    dPacedCopyCpu);
        std::printf("  ratio                        %.2f (target <= 3: %s)\n", dVirtualRatio,
                    verdict(dVirtualRatio <= 3));
    }
    std::printf("both\n");
    std::printf("  peak memory of veltrin-cli   %.1f MB (target <= 8: %s)\n",
                static_cast<double>(nMaxRssKb) / 1024.0, verdict(nMaxRssKb <= 8 * 1024));
    std::printf("  turnaround, %zu samples      median %.2f ms (target <= 3.5: %s), p99 %.2f ms "
                "(target <= 6.5: %s), max %.2f ms\n",
                turnaroundsMs.size(), dMedian, verdict(dMedian <= 3.5), dP99, verdict(dP99 <= 6.5),
                *std::max_element(turnaroundsMs.begin(), turnaroundsMs.end()));
    return 0;
}
