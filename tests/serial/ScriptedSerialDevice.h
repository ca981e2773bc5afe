#pragma once
// A serial device played by the test: bytes arrive when the test injects
// them, and each write completes only when the test says so. Until then a
// write gets EAGAIN and the writer waits, as it would for room on a real
// device.
//
// With ModelLine it plays a UART instead: writes go into the driver's output
// queue, and the line empties that queue at its pace, one byte per byte time
// of the configured settings; the target can hold it with XOFF. A
// pseudo-terminal cannot show this (it has no output queue: TIOCOUTQ is
// always 0 and its bytes are read at once), yet on a real UART or USB adapter
// the driver takes kilobytes that need seconds on the line. Time in the model
// passes only while the port waits for the line, so a test sees the same
// steps on every run and needs no sleeps.

#include "serial/SerialDevice.h"
#include "serial/SerialEvent.h"
#include "serial/SerialPort.h"
#include "tests/serial/SerialTestSupport.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <poll.h>
#include <string>
#include <vector>

class CScriptedSerialDevice : public CSerialDevice {
public:
    // ---- what the test scripts ----

    void FailNextOpen(CSerialFailure failure) {
        Locked([&] { m_openFailure = failure; });
    }
    void FailNextConfigure(CSerialFailure failure) {
        Locked([&] { m_configureFailure = failure; });
    }

    // Bytes from the target machine, all at once.
    void Inject(std::string_view bytes) {
        Locked([&] { m_incoming.insert(m_incoming.end(), bytes.begin(), bytes.end()); });
        m_readWake.Set();
    }
    // At most n bytes per Read (0: as many as asked for).
    void SetReadSize(std::size_t n) {
        Locked([&] { m_nReadSize = n; });
    }
    // The next wait of the reader returns Ready with nothing to read.
    void WakeReaderWithNothing() {
        Locked([&] { m_bSpuriousRead = true; });
        m_readWake.Set();
    }
    // From now on every wait reports a hang-up, while reads and writes go on
    // as scripted (EAGAIN when there is nothing): as poll's POLLHUP can.
    void ReportHangupInWaits() {
        Locked([&] { m_bHangupInWaits = true; });
        m_readWake.Set();
        m_writeWake.Set();
    }
    // Once the injected bytes are read, Read returns 0 (hang-up) or fails.
    void HangUp() { FailReads(0); }
    void FailReads(int nErrno) {
        Locked([&] { m_nReadErrno = nErrno; });
        m_readWake.Set();
    }

    // The next n writes complete (the one waiting first).
    void CompleteWrites(int n) {
        Locked([&] {
            m_nWriteCredits += n;
            m_bWriterWaiting = false;
        });
        m_writeWake.Set();
    }
    // Every write completes at once from now on.
    void CompleteAllWrites() {
        Locked([&] { m_bAutoComplete = true; });
        m_writeWake.Set();
    }
    // At most n bytes per Write (0: all offered), as a driver with little
    // room takes part of a chunk.
    void SetWriteSize(std::size_t n) {
        Locked([&] { m_nWriteSize = n; });
    }
    void FailWrites(int nErrno) {
        Locked([&] { m_nWriteErrno = nErrno; });
        m_writeWake.Set();
    }

    // ---- the line behind a UART (see the top of the file) ----

    // From now on writes go into an output queue of nCapacity bytes (a
    // 16550's driver takes 4 KB) that the line empties.
    void ModelLine(std::size_t nCapacity = 4096) {
        Locked([&] {
            m_bLineModel = true;
            m_nQueueCapacity = nCapacity;
        });
        m_writeWake.Set();
    }
    // The target sends XOFF once nCrossed bytes have crossed the line (at
    // once if they have), and XON after holdFor; nothing: never by itself.
    void HoldAfter(std::size_t nCrossed,
                   std::optional<std::chrono::microseconds> holdFor = std::nullopt) {
        Locked([&] {
            m_nHoldAt = nCrossed;
            m_holdFor = holdFor;
            CheckHoldPoint();
        });
    }
    // XON now.
    void Release() {
        Locked([&] {
            m_bHeld = false;
            m_nHoldAt.reset();
        });
        m_lineWake.Set();
    }
    // A hold for good that ends after holdFor once the port has begun to
    // drain its queue on Close (the target takes in a line meanwhile).
    void ReleaseDuringDrain(std::chrono::microseconds holdFor) {
        Locked([&] { m_releaseInDrain = holdFor; });
    }
    // Until the port's writer waits for a line held for good.
    bool WaitForWriterHeld() {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, TEST_PATIENCE, [&] { return m_bWriterHeld; });
    }
    std::size_t OutputQueue() const {
        std::lock_guard lock(m_mutex);
        return m_outputQueue.size();
    }
    // The bytes that have crossed the line, in order.
    std::string Wire() const {
        std::lock_guard lock(m_mutex);
        return m_strWire;
    }
    // What Close found still queued and dropped, summed over all Closes.
    std::size_t DroppedAtClose() const {
        std::lock_guard lock(m_mutex);
        return m_nDroppedAtClose;
    }

    // ---- what the test looks at ----

    // Until the writer waits with a chunk that nCompleted completed writes
    // came before: the chunk before it has been removed from the send buffer.
    bool WaitForWriterWaiting(std::size_t nCompleted) {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(
            lock, TEST_PATIENCE, [&] { return m_bWriterWaiting && m_writes.size() == nCompleted; });
    }
    // Until the writer has called Write n times, whatever came of it.
    bool WaitForWriteAttempts(int n) {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, TEST_PATIENCE, [&] { return m_nWriteAttempts >= n; });
    }
    // Until the reader has begun its nth wait (its first comes right after Open).
    bool WaitForReaderWaits(int n) {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, TEST_PATIENCE, [&] { return m_nReaderWaits >= n; });
    }
    int WriteAttempts() const {
        std::lock_guard lock(m_mutex);
        return m_nWriteAttempts;
    }
    int ReaderWaits() const {
        std::lock_guard lock(m_mutex);
        return m_nReaderWaits;
    }
    std::vector<std::string> Writes() const {
        std::lock_guard lock(m_mutex);
        return m_writes;
    }
    std::string Written() const {
        std::lock_guard lock(m_mutex);
        std::string all;
        for (const auto& w : m_writes) {
            all += w;
        }
        return all;
    }
    std::optional<CSerialLineSettings> Settings() const {
        std::lock_guard lock(m_mutex);
        return m_settings;
    }
    std::string OpenedPath() const {
        std::lock_guard lock(m_mutex);
        return m_strPath;
    }
    int Opens() const {
        std::lock_guard lock(m_mutex);
        return m_nOpens;
    }
    int Closes() const {
        std::lock_guard lock(m_mutex);
        return m_nCloses;
    }

    // ---- CSerialDevice ----

    int Open(const std::string& strPath, CSerialFailure& failure) override {
        std::lock_guard lock(m_mutex);
        m_strPath = strPath;
        if (m_openFailure) {
            failure = *std::exchange(m_openFailure, std::nullopt);
            return -1;
        }
        ++m_nOpens;
        return m_readWake.Fd(); // any descriptor will do; only this device uses it
    }
    bool Configure(int, const CSerialLineSettings& settings, CSerialFailure& failure) override {
        std::lock_guard lock(m_mutex);
        m_settings = settings;
        m_byteTime = GetByteTime(settings);
        if (m_configureFailure) {
            failure = *std::exchange(m_configureFailure, std::nullopt);
            return false;
        }
        return true;
    }
    ssize_t Read(int, void* pBuffer, std::size_t nSize) override {
        std::lock_guard lock(m_mutex);
        if (m_incoming.empty()) {
            if (m_nReadErrno) {
                if (*m_nReadErrno == 0) {
                    return 0;
                }
                errno = *m_nReadErrno;
                return -1;
            }
            errno = EAGAIN;
            return -1;
        }
        std::size_t n = std::min(nSize, m_incoming.size());
        if (m_nReadSize > 0) {
            n = std::min(n, m_nReadSize);
        }
        std::copy_n(m_incoming.begin(), n, static_cast<char*>(pBuffer));
        m_incoming.erase(m_incoming.begin(), m_incoming.begin() + static_cast<std::ptrdiff_t>(n));
        return static_cast<ssize_t>(n);
    }
    ssize_t Write(int, const void* pData, std::size_t nSize) override {
        std::lock_guard lock(m_mutex);
        ++m_nWriteAttempts;
        m_changed.notify_all();
        if (m_nWriteErrno) {
            errno = *m_nWriteErrno;
            return -1;
        }
        if (m_bLineModel) {
            const std::size_t n = std::min(nSize, m_nQueueCapacity - m_outputQueue.size());
            if (n == 0) {
                errno = EAGAIN;
                return -1;
            }
            const auto* pBytes = static_cast<const char*>(pData);
            m_outputQueue.insert(m_outputQueue.end(), pBytes, pBytes + n);
            m_writes.emplace_back(pBytes, n);
            m_changed.notify_all();
            return static_cast<ssize_t>(n);
        }
        if (!m_bAutoComplete && m_nWriteCredits == 0) {
            errno = EAGAIN;
            return -1;
        }
        if (!m_bAutoComplete) {
            --m_nWriteCredits;
        }
        const std::size_t n = m_nWriteSize > 0 ? std::min(nSize, m_nWriteSize) : nSize;
        m_writes.emplace_back(static_cast<const char*>(pData), n);
        m_changed.notify_all();
        return static_cast<ssize_t>(n);
    }
    SerialWaitResult Wait(int, SerialWaitFor what, int stopFd) override {
        const bool bRead = what == SerialWaitFor::Readable;
        CSerialEvent& wake = bRead ? m_readWake : m_writeWake;
        {
            std::lock_guard lock(m_mutex);
            if (bRead) {
                ++m_nReaderWaits;
            } else {
                m_bWriterWaiting = true;
            }
            m_changed.notify_all();
        }
        for (;;) {
            {
                std::lock_guard lock(m_mutex);
                if (m_bHangupInWaits) {
                    m_bWriterWaiting = bRead && m_bWriterWaiting;
                    return SerialWaitResult::Hangup;
                }
                if (bRead ? ReadReady() : WriteReady()) {
                    if (!bRead) {
                        m_bWriterWaiting = false;
                    }
                    return SerialWaitResult::Ready;
                }
            }
            pollfd fds[2] = {{stopFd, POLLIN, 0}, {wake.Fd(), POLLIN, 0}};
            ::poll(fds, 2, -1);
            if (fds[0].revents != 0) {
                return SerialWaitResult::Stop;
            }
            wake.Reset(); // then look again: a change after this sets it anew
        }
    }
    std::size_t GetOutputQueue(int) override {
        std::lock_guard lock(m_mutex);
        return m_outputQueue.size();
    }
    // Time passes by wait. A line held for good would let a writer go round
    // and round through model time, so its wait blocks instead until the
    // test releases the line or the port stops, as a real writer sleeps.
    SerialWaitResult WaitForLine(int, std::chrono::microseconds wait, int stopFd) override {
        for (;;) {
            {
                std::lock_guard lock(m_mutex);
                const bool bHeldForGood = m_bHeld && !m_holdLeft;
                m_bWriterHeld = bHeldForGood;
                m_changed.notify_all();
                if (!bHeldForGood || stopFd < 0) {
                    Advance(wait);
                    return SerialWaitResult::Ready;
                }
            }
            pollfd fds[2] = {{stopFd, POLLIN, 0}, {m_lineWake.Fd(), POLLIN, 0}};
            ::poll(fds, 2, -1);
            if (fds[0].revents != 0) {
                Locked([&] { m_bWriterHeld = false; });
                return SerialWaitResult::Stop;
            }
            m_lineWake.Reset();
        }
    }
    std::size_t DrainOutput(int, std::chrono::microseconds,
                            std::chrono::milliseconds limit) override {
        std::lock_guard lock(m_mutex);
        if (m_bHeld && m_releaseInDrain) {
            m_holdLeft = *std::exchange(m_releaseInDrain, std::nullopt);
        }
        Advance(limit);
        return m_outputQueue.size();
    }
    void Close(int) override {
        std::lock_guard lock(m_mutex);
        ++m_nCloses;
        m_nDroppedAtClose += m_outputQueue.size();
        m_outputQueue.clear();
    }

private:
    template <class F> void Locked(F f) {
        {
            std::lock_guard lock(m_mutex);
            f();
        }
        m_changed.notify_all();
    }
    bool ReadReady() { // under m_mutex
        return !m_incoming.empty() || m_nReadErrno || std::exchange(m_bSpuriousRead, false);
    }
    bool WriteReady() const { // under m_mutex
        if (m_bLineModel) {
            return m_outputQueue.size() < m_nQueueCapacity || m_nWriteErrno;
        }
        return m_bAutoComplete || m_nWriteCredits > 0 || m_nWriteErrno;
    }
    // Under m_mutex: the line runs for d. A held line carries nothing; a
    // timed hold ends when its time is up. Idle time is not saved up.
    void Advance(std::chrono::microseconds d) {
        m_credit += d;
        for (;;) {
            if (m_bHeld) {
                if (!m_holdLeft) {
                    m_credit = {};
                    break;
                }
                if (*m_holdLeft > m_credit) {
                    *m_holdLeft -= m_credit;
                    m_credit = {};
                    break;
                }
                m_credit -= *m_holdLeft;
                m_bHeld = false;
                m_holdLeft.reset();
            }
            if (m_outputQueue.empty()) {
                m_credit = {};
                break;
            }
            if (m_credit < m_byteTime) {
                break;
            }
            m_strWire += m_outputQueue.front();
            m_outputQueue.pop_front();
            m_credit -= m_byteTime;
            CheckHoldPoint();
        }
        m_changed.notify_all();
    }
    void CheckHoldPoint() { // under m_mutex
        if (m_nHoldAt && m_strWire.size() >= *m_nHoldAt) {
            m_bHeld = true;
            m_holdLeft = m_holdFor;
            m_nHoldAt.reset();
        }
    }

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    CSerialEvent m_readWake;
    CSerialEvent m_writeWake;

    std::optional<CSerialFailure> m_openFailure;
    std::optional<CSerialFailure> m_configureFailure;
    std::optional<CSerialLineSettings> m_settings;
    std::string m_strPath;
    int m_nOpens = 0;
    int m_nCloses = 0;

    std::deque<char> m_incoming;
    std::size_t m_nReadSize = 0;
    bool m_bSpuriousRead = false;
    bool m_bHangupInWaits = false;
    std::optional<int> m_nReadErrno;
    int m_nReaderWaits = 0;

    int m_nWriteCredits = 0;
    std::size_t m_nWriteSize = 0;
    bool m_bAutoComplete = false;
    std::optional<int> m_nWriteErrno;
    bool m_bWriterWaiting = false;
    int m_nWriteAttempts = 0;
    std::vector<std::string> m_writes;

    bool m_bLineModel = false;
    std::size_t m_nQueueCapacity = 0;
    std::chrono::microseconds m_byteTime{1000};
    std::deque<char> m_outputQueue;
    std::string m_strWire;
    std::chrono::microseconds m_credit{}; // line time not yet spent on a whole byte
    std::optional<std::size_t> m_nHoldAt;
    std::optional<std::chrono::microseconds> m_holdFor;
    bool m_bHeld = false;
    std::optional<std::chrono::microseconds> m_holdLeft; // of a timed hold; none: for good
    std::optional<std::chrono::microseconds> m_releaseInDrain;
    bool m_bWriterHeld = false;
    CSerialEvent m_lineWake;
    std::size_t m_nDroppedAtClose = 0;
};
