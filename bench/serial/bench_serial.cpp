// Measures CSerialPort on a pseudo-terminal and prints one report:
//   - throughput in both directions, against a plain copy of the same bytes
//     through the same kind of pty, as a ratio;
//   - the CPU an open, idle port uses over several seconds;
//   - the latency from Send to the first byte readable at the other end.
// A pty has no line speed, so these figures are the port's own overhead; at
// 19200 bit/s the line itself carries 1920 bytes a second.
//
//   bench_serial            the full run (about 20 s)
//   bench_serial --quick    a short run that only shows that everything works

#include "serial/SerialPort.h"
#include "serial/SerialTermios.h"
#include "transfer/LineProtocol.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

struct Pty {
    int master = -1;
    int slave = -1;
    std::string strSlave;
    Pty() {
        char name[128] = {};
        if (::openpty(&master, &slave, name, nullptr, nullptr) != 0) {
            std::perror("openpty");
            std::exit(1);
        }
        strSlave = name;
    }
    ~Pty() {
        ::close(master);
        ::close(slave);
    }
};

// The loader's kind of text; no 11h or 13h, which XON/XOFF would take.
std::string HexText(std::size_t nBytes) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(nBytes);
    for (std::size_t i = 0; text.size() < nBytes; ++i) {
        text += (i % 34 == 32) ? '\r' : (i % 34 == 33) ? '\n' : kDigits[(i * 7) % 16];
    }
    return text;
}

void WaitFor(int fd, short events) {
    pollfd p{fd, events, 0};
    while (::poll(&p, 1, -1) < 0 && errno == EINTR) {
    }
}

// Writes all of text to fd in pieces of at most nPiece bytes, waiting for room.
void WriteAll(int fd, const std::string& text, std::size_t nPiece) {
    std::size_t nDone = 0;
    while (nDone < text.size()) {
        const ssize_t n = ::write(fd, text.data() + nDone, std::min(nPiece, text.size() - nDone));
        if (n > 0) {
            nDone += static_cast<std::size_t>(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            WaitFor(fd, POLLOUT);
        } else {
            std::perror("write");
            std::exit(1);
        }
    }
}

void ReadAll(int fd, std::size_t nBytes) {
    std::vector<char> buffer(65536);
    std::size_t nDone = 0;
    while (nDone < nBytes) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n > 0) {
            nDone += static_cast<std::size_t>(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            WaitFor(fd, POLLIN);
        } else {
            std::perror("read");
            std::exit(1);
        }
    }
}

void SetNonBlocking(int fd) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

// The slave as the port sets it up, for the plain copies.
int OpenPlainSlave(const Pty& pty) {
    const int fd = ::open(pty.strSlave.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    termios t{};
    ::tcgetattr(fd, &t);
    ApplyLineSettings(MakeLineSettings(BAUD_19200, DATABITS_7, STOPBITS_10, PARITY_NONE, true), t);
    ::tcsetattr(fd, TCSANOW, &t); // EINVAL on a pty for CS7; the rest is set
    return fd;
}

class CWakeTarget : public CSerialNotifyTarget {
public:
    void PostSerialReceived() override {
        {
            std::lock_guard lock(m_mutex);
            ++m_nPosted;
        }
        m_cv.notify_one();
    }
    void PostSerialFailed() override { PostSerialReceived(); }
    void WaitPast(long& nSeen) {
        std::unique_lock lock(m_mutex);
        m_cv.wait(lock, [&] { return m_nPosted > nSeen; });
        nSeen = m_nPosted;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    long m_nPosted = 0;
};

bool OpenPort(CSerialPort& port, const Pty& pty) {
    if (!port.OpenDevice(pty.strSlave, BAUD_19200, DATABITS_7, STOPBITS_10, PARITY_NONE, true)) {
        std::fprintf(stderr, "open: %s\n", port.GetFailure().strText.c_str());
        return false;
    }
    return true;
}

// ---- throughput ----

double PortSendSeconds(const std::string& text) {
    Pty pty;
    SetNonBlocking(pty.master);
    CSerialPort port;
    if (!OpenPort(port, pty)) {
        std::exit(1);
    }
    const auto t0 = Clock::now();
    port.Send(text.data(), static_cast<int>(text.size()));
    ReadAll(pty.master, text.size());
    return Seconds(Clock::now() - t0);
}

double PlainSendSeconds(const std::string& text, std::size_t nPiece) {
    Pty pty;
    SetNonBlocking(pty.master);
    const int fd = OpenPlainSlave(pty);
    const auto t0 = Clock::now();
    std::thread writer([&] { WriteAll(fd, text, nPiece); });
    ReadAll(pty.master, text.size());
    writer.join();
    const double s = Seconds(Clock::now() - t0);
    ::close(fd);
    return s;
}

double PortReceiveSeconds(const std::string& text) {
    Pty pty;
    CWakeTarget target;
    CSerialPort port;
    port.m_hNotifyWnd = &target;
    if (!OpenPort(port, pty)) {
        std::exit(1);
    }
    SetNonBlocking(pty.master);
    const auto t0 = Clock::now();
    std::thread target_machine([&] { WriteAll(pty.master, text, 4096); });
    std::size_t nGot = 0;
    long nSeen = 0;
    ByteVector chunk;
    while (nGot < text.size()) {
        target.WaitPast(nSeen);
        port.Receive(chunk);
        nGot += chunk.size();
    }
    target_machine.join();
    return Seconds(Clock::now() - t0);
}

double PlainReceiveSeconds(const std::string& text) {
    Pty pty;
    const int fd = OpenPlainSlave(pty);
    SetNonBlocking(pty.master);
    const auto t0 = Clock::now();
    std::thread target_machine([&] { WriteAll(pty.master, text, 4096); });
    ReadAll(fd, text.size());
    target_machine.join();
    const double s = Seconds(Clock::now() - t0);
    ::close(fd);
    return s;
}

double MedianOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Runs the port and the plain copy in turn, nRuns times, so that both see the
// same state of the machine; the ratio is the median of the pairs' ratios
// (above 1: the port is faster).
struct Comparison {
    double portSeconds, plainSeconds, ratio;
};
template <class Port, class Plain> Comparison Compare(int nRuns, Port port, Plain plain) {
    std::vector<double> ports, plains, ratios;
    for (int i = 0; i < nRuns; ++i) {
        ports.push_back(port());
        plains.push_back(plain());
        ratios.push_back(plains.back() / ports.back());
    }
    return {MedianOf(ports), MedianOf(plains), MedianOf(ratios)};
}

// ---- idle CPU ----

double CpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// ---- latency ----

std::vector<double> SendToReadableMicroseconds(int nSamples) {
    Pty pty;
    SetNonBlocking(pty.master);
    CSerialPort port;
    if (!OpenPort(port, pty)) {
        std::exit(1);
    }
    const std::string strRequest = GetRequestLine(0x0100);
    std::vector<double> samples;
    char buffer[64];
    for (int i = 0; i < nSamples; ++i) {
        // Let the writer fall idle first: the case of a request line.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        const auto t0 = Clock::now();
        port.Send(strRequest.data(), static_cast<int>(strRequest.size()));
        WaitFor(pty.master, POLLIN);
        samples.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
        std::size_t nGot = 0;
        while (nGot < 10) {
            const ssize_t n = ::read(pty.master, buffer, sizeof buffer);
            if (n > 0) {
                nGot += static_cast<std::size_t>(n);
            } else {
                WaitFor(pty.master, POLLIN);
            }
        }
    }
    std::sort(samples.begin(), samples.end());
    return samples;
}

double Percentile(const std::vector<double>& sorted, double p) {
    const auto i = static_cast<std::size_t>(p * static_cast<double>(sorted.size() - 1) + 0.5);
    return sorted[std::min(i, sorted.size() - 1)];
}

} // namespace

int main(int argc, char** argv) {
    const bool bQuick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const std::size_t nBytes = bQuick ? 64 * 1024 : 4 * 1024 * 1024;
    const int nRuns = bQuick ? 1 : 9;
    const auto idleTime = bQuick ? std::chrono::milliseconds(300) : std::chrono::seconds(10);
    const int nLatencySamples = bQuick ? 50 : 2000;
    const std::string text = HexText(nBytes);
    const double mib = static_cast<double>(nBytes) / (1024.0 * 1024.0);

    std::printf("CSerialPort on a pty, %zu bytes per run, medians of %d runs each\n", nBytes,
                nRuns);

    const Comparison send16 = Compare(
        nRuns, [&] { return PortSendSeconds(text); }, [&] { return PlainSendSeconds(text, 16); });
    std::printf("send     port %7.1f MiB/s, plain copy in 16-byte writes %7.1f MiB/s: ratio %.2f\n",
                mib / send16.portSeconds, mib / send16.plainSeconds, send16.ratio);
    const Comparison sendBig = Compare(
        nRuns, [&] { return PortSendSeconds(text); },
        [&] { return PlainSendSeconds(text, 65536); });
    std::printf("send     port %7.1f MiB/s, plain copy in 64 KiB writes %7.1f MiB/s: ratio %.2f\n",
                mib / sendBig.portSeconds, mib / sendBig.plainSeconds, sendBig.ratio);
    const Comparison receive = Compare(
        nRuns, [&] { return PortReceiveSeconds(text); }, [&] { return PlainReceiveSeconds(text); });
    std::printf("receive  port %7.1f MiB/s, plain copy in 64 KiB reads  %7.1f MiB/s: ratio %.2f\n",
                mib / receive.portSeconds, mib / receive.plainSeconds, receive.ratio);

    {
        Pty pty;
        CSerialPort port;
        if (!OpenPort(port, pty)) {
            return 1;
        }
        const double cpu0 = CpuSeconds();
        const auto t0 = Clock::now();
        std::this_thread::sleep_for(idleTime);
        const double cpu = CpuSeconds() - cpu0;
        const double wall = Seconds(Clock::now() - t0);
        std::printf("idle     open port for %.1f s: %.4f s CPU = %.4f %% of one core\n", wall, cpu,
                    100.0 * cpu / wall);
    }

    const std::vector<double> latency = SendToReadableMicroseconds(nLatencySamples);
    std::printf("latency  Send to readable, %d samples: median %.0f us, p99 %.0f us, max %.0f us\n",
                nLatencySamples, Percentile(latency, 0.5), Percentile(latency, 0.99),
                latency.back());
    return 0;
}
