#pragma once
// The PC side of a virtual PC-8801 on a pseudo-terminal, with plain reads and
// writes on the line's PC end, and a session that starts the target, has it
// take the loader text in and serves requests.

#include "loader/LoaderProgram.h"
#include "sim/target/VirtualTarget.h"
#include "tests/support/ProtocolText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <string>
#include <string_view>
#include <thread>
#include <unistd.h>
#include <utility>

// Long enough for a loaded CI machine under a sanitizer; a passing test
// never waits for it.
inline constexpr std::chrono::seconds TARGET_PATIENCE{30};

inline constexpr char XON = 0x11;
inline constexpr char XOFF = 0x13;

// The PC's end of the line: the slave, opened as a plain descriptor, with a
// reader thread that takes in whatever comes, as a PC's port does, so that
// the target never waits for the test to read.
class CPcEnd {
public:
    CPcEnd() = default;
    ~CPcEnd() { Close(); }
    CPcEnd(const CPcEnd&) = delete;
    CPcEnd& operator=(const CPcEnd&) = delete;

    bool Open(const std::string& strPath) {
        m_fd = ::open(strPath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (m_fd < 0 || !m_stopEvent.IsValid()) {
            return false;
        }
        m_reader = std::thread([this] { ReaderMain(); });
        return true;
    }
    void Close() {
        if (m_reader.joinable()) {
            m_stopEvent.Set();
            m_reader.join();
        }
        if (m_fd >= 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }

    void Write(std::string_view text) {
        while (!text.empty()) {
            const ssize_t n = ::write(m_fd, text.data(), text.size());
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
                pollfd fd{m_fd, POLLOUT, 0};
                ::poll(&fd, 1, -1);
                continue;
            }
            ASSERT_GT(n, 0) << "write to the line failed: " << std::strerror(errno);
            text.remove_prefix(static_cast<std::size_t>(n));
        }
    }

    // Waits until done(received) holds for what has come since the last
    // read, the line hangs up, or the patience runs out; takes and returns it.
    template <class Done> std::string ReadUntil(Done done) {
        std::unique_lock lock(m_mutex);
        m_arrived.wait_for(lock, TARGET_PATIENCE, [&] { return m_bHungUp || done(m_strReceived); });
        return std::exchange(m_strReceived, std::string());
    }
    std::string Read(std::size_t nBytes) {
        return ReadUntil([&](const std::string& got) { return got.size() >= nBytes; });
    }
    // Everything until the target closes the line.
    std::string ReadToHangUp() {
        return ReadUntil([](const std::string&) { return false; });
    }
    bool HasHungUp() const {
        std::lock_guard lock(m_mutex);
        return m_bHungUp;
    }

private:
    void ReaderMain() {
        for (;;) {
            pollfd fds[2] = {{m_fd, POLLIN, 0}, {m_stopEvent.Fd(), POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0 || fds[1].revents != 0) {
                return;
            }
            char buffer[4096];
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            std::lock_guard lock(m_mutex);
            if (n > 0) {
                m_strReceived.append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
                m_bHungUp = true; // read 0 or EIO: the target closed the line
            }
            m_arrived.notify_all();
            if (m_bHungUp) {
                return;
            }
        }
    }

    int m_fd = -1;
    std::thread m_reader;
    CSerialEvent m_stopEvent;
    mutable std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::string m_strReceived; // under m_mutex: arrived, not yet read
    bool m_bHungUp = false;    // under m_mutex
};

// For a failure message: where the machine stands.
inline std::string Describe(const CVirtualTargetStatus& status) {
    const std::size_t nTail = std::min<std::size_t>(status.strScreen.size(), 80);
    return "\nscreen ends: " + status.strScreen.substr(status.strScreen.size() - nTail) +
           "\nBASIC: " + std::to_string(static_cast<int>(status.nBasicState)) + " " +
           status.strBasicFailure + "\nmachine: " + status.strMachineFault + "\nlines sent " +
           std::to_string(status.nLinesSent) + ", bytes written " +
           std::to_string(status.nBytesWritten) + ", queued " +
           std::to_string(status.nBytesQueued) + (status.bHeldByPeer ? ", held" : "");
}

inline std::size_t CountOf(std::string_view text, std::string_view part) {
    std::size_t nCount = 0;
    for (std::size_t at = text.find(part); at != std::string_view::npos;
         at = text.find(part, at + 1)) {
        ++nCount;
    }
    return nCount;
}

// The lines of text, each with its CR LF.
inline std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    while (!text.empty()) {
        const std::size_t nEnd = text.find("\r\n");
        const std::size_t nLength = nEnd == std::string_view::npos ? text.size() : nEnd + 2;
        lines.emplace_back(text.substr(0, nLength));
        text.remove_prefix(nLength);
    }
    return lines;
}

// A block's answer cut short: the header and the data lines before line
// nDataLines, then "ABORT".
inline std::string AbortedBlockText(RomBlockCode code, const ByteVector& block, int nDataLines) {
    return HeaderLine(code) + DataLines(block, 0, nDataLines * 16) + "ABORT\r\n";
}

// A virtual PC-8801 with the PC end open on its line.
class CTargetSession {
public:
    // Starts the target with options and opens the PC end.
    void Start(CVirtualTargetOptions options) {
        std::string strError;
        ASSERT_TRUE(m_target.Start(options, strError)) << strError;
        ASSERT_TRUE(m_pc.Open(m_target.GetLinePath())) << m_target.GetLinePath();
    }
    // The PC sends the loader text; with RUN at once, the loader then waits
    // for its first request.
    void TakeLoaderIn() {
        const std::string_view text = GetLoaderText();
        m_pc.Write(text.substr(0, static_cast<std::size_t>(GetLoaderSendLength(text))));
    }
    void StartLoader(CVirtualTargetOptions options = {}) {
        options.bRunAfterTakeIn = true;
        Start(options);
        TakeLoaderIn();
        ASSERT_TRUE(WaitForWaiting(1)) << GetStatus().strScreen;
    }

    CVirtualTargetStatus GetStatus() const { return m_target.GetStatus(); }
    bool WaitFor(const std::function<bool(const CVirtualTargetStatus&)>& pred) {
        return m_target.WaitForStatus(pred, TARGET_PATIENCE);
    }
    // The loader has shown "Waiting..." nTimes and everything it sent is on the line.
    bool WaitForWaiting(std::size_t nTimes) {
        return WaitFor([&](const CVirtualTargetStatus& status) {
            return CountOf(status.strScreen, "Waiting...") >= nTimes && status.nBytesQueued == 0;
        });
    }
    bool WaitForLinesSent(int nLines) {
        return WaitFor(
            [&](const CVirtualTargetStatus& status) { return status.nLinesSent >= nLines; });
    }

    // Sends a request and reads everything the target puts on the line until
    // the loader waits again and all it sent is on the line.
    std::string Serve(std::string_view request) {
        const std::size_t nWaiting = CountOf(GetStatus().strScreen, "Waiting...");
        m_pc.Write(request);
        EXPECT_TRUE(WaitForWaiting(nWaiting + 1)) << request << Describe(GetStatus());
        return ReadAllWritten();
    }
    std::string Serve(RomBlockCode code) { return Serve(HeaderLine(code)); }
    // Reads every byte the target has put on the line and the test has not read.
    std::string ReadAllWritten() {
        const std::uint64_t nWritten = GetStatus().nBytesWritten;
        std::string got = m_pc.Read(static_cast<std::size_t>(nWritten - m_nRead));
        m_nRead += got.size();
        return got;
    }

    ByteVector Block(RomBlockCode code) const { return m_target.GetRoms().GetBlock(code); }
    std::string Expected(RomBlockCode code) const { return BlockText(code, Block(code)); }

    CVirtualTarget m_target;
    CPcEnd m_pc;
    std::uint64_t m_nRead = 0; // bytes read through ReadAllWritten
};

class CTargetTest : public testing::Test, public CTargetSession {};
