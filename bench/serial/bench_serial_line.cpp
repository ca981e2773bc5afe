// Measures what CSerialPort costs while a UART's line carries a send: the
// CPU (user + sys) of the whole process per KB sent, median of several runs,
// at 1200 and 19200 bit/s. A pty has no output queue, so the device here is
// a driver queue that the line empties in real time at the chosen speed; the
// port keeps it shallow, sleeping for the line time of what it holds, and
// the owner looks at GetSendCount every 100 ms as the send dialog does.
//
//   bench_serial_line            3 runs at 1200 bit/s, 7 at 19200 (about 70 s)
//   bench_serial_line --quick    one short run at 19200 bit/s

#include "serial/SerialFlags.h"
#include "serial/SerialPort.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <poll.h>
#include <string>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// A driver queue of 4 KB behind which the line runs at its own pace.
class CTimedLineDevice : public CSerialDevice {
public:
    int Open(const std::string&, CSerialFailure&) override {
        return ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    }
    bool Configure(int, const CSerialLineSettings& settings, CSerialFailure&) override {
        m_byteTime = GetByteTime(settings);
        return true;
    }
    ssize_t Read(int, void*, std::size_t) override {
        errno = EAGAIN;
        return -1;
    }
    ssize_t Write(int, const void*, std::size_t nSize) override {
        std::lock_guard lock(m_mutex);
        const std::size_t n = std::min(nSize, CAPACITY - QueuedLocked());
        if (n == 0) {
            errno = EAGAIN;
            return -1;
        }
        m_lineFreeAt = std::max(m_lineFreeAt, Clock::now()) + m_byteTime * static_cast<long>(n);
        m_nWritten += n;
        return static_cast<ssize_t>(n);
    }
    SerialWaitResult Wait(int, SerialWaitFor, int stopFd) override {
        pollfd stop{stopFd, POLLIN, 0}; // nothing arrives, and the queue is never full here
        ::poll(&stop, 1, -1);
        return SerialWaitResult::Stop;
    }
    std::size_t GetOutputQueue(int) override {
        std::lock_guard lock(m_mutex);
        return QueuedLocked();
    }
    SerialWaitResult WaitForLine(int fd, std::chrono::microseconds wait, int stopFd) override {
        return GetPosixSerialDevice().WaitForLine(fd, wait, stopFd);
    }
    std::size_t DrainOutput(int, std::chrono::microseconds, std::chrono::milliseconds) override {
        return 0;
    }
    void Close(int fd) override { ::close(fd); }

    std::size_t Written() {
        std::lock_guard lock(m_mutex);
        return m_nWritten;
    }

private:
    static constexpr std::size_t CAPACITY = 4096;
    std::size_t QueuedLocked() const {
        const auto left = m_lineFreeAt - Clock::now();
        return left <= Clock::duration::zero()
                   ? 0
                   : static_cast<std::size_t>((left + m_byteTime - std::chrono::nanoseconds(1)) /
                                              m_byteTime);
    }

    std::mutex m_mutex;
    std::chrono::microseconds m_byteTime{1000};
    Clock::time_point m_lineFreeAt{};
    std::size_t m_nWritten = 0;
};

double CpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct CRun {
    double dCpuMillisPerKb;
    double dWallSeconds;
};

CRun SendOnce(std::uint32_t nBaudFlag, std::size_t nBytes) {
    CTimedLineDevice device;
    CSerialPort port(device);
    if (!port.OpenDevice("/dev/timed-line", nBaudFlag, DATABITS_7, STOPBITS_10, PARITY_NONE,
                         true)) {
        std::fprintf(stderr, "cannot open the timed line\n");
        std::exit(1);
    }
    const std::string text(nBytes, 'A');
    const double dCpuBefore = CpuSeconds();
    const Clock::time_point start = Clock::now();
    port.Send(text.data(), static_cast<int>(text.size()));
    while (port.GetSendCount() > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    const double dWall = std::chrono::duration<double>(Clock::now() - start).count();
    const double dCpu = CpuSeconds() - dCpuBefore;
    port.Close();
    return {dCpu * 1000 / (static_cast<double>(nBytes) / 1024), dWall};
}

void Measure(const char* pszName, std::uint32_t nBaudFlag, int nBitsPerSecond, int nRuns,
             std::size_t nBytes) {
    std::vector<CRun> runs;
    for (int i = 0; i < nRuns; ++i) {
        runs.push_back(SendOnce(nBaudFlag, nBytes));
    }
    std::sort(runs.begin(), runs.end(),
              [](const CRun& a, const CRun& b) { return a.dCpuMillisPerKb < b.dCpuMillisPerKb; });
    const CRun& median = runs[runs.size() / 2];
    const double dLineSeconds = static_cast<double>(nBytes) * 9 / nBitsPerSecond;
    std::printf("%-11s %5zu bytes x %d: CPU %.3f ms per KB (median; min %.3f, max %.3f), "
                "%.2f s each (line time %.2f s)\n",
                pszName, nBytes, nRuns, median.dCpuMillisPerKb, runs.front().dCpuMillisPerKb,
                runs.back().dCpuMillisPerKb, median.dWallSeconds, dLineSeconds);
}

} // namespace

int main(int argc, char** argv) {
    const bool bQuick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    constexpr std::size_t LOADER_BYTES = 2517;
    if (bQuick) {
        Measure("19200 bit/s", BAUD_19200, 19200, 1, 256);
        return 0;
    }
    Measure("1200 bit/s", BAUD_1200, 1200, 3, LOADER_BYTES);
    Measure("19200 bit/s", BAUD_19200, 19200, 7, LOADER_BYTES);
    return 0;
}
