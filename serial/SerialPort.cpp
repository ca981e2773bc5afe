// CSerialPort: the threads wait through the device (poll(2) on POSIX, event
// waits on Windows) with the stop event in every wait, so Close ends both
// threads within one wake-up.
#include "serial/SerialPort.h"

#include "serial/SerialSystem.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <system_error>
#include <vector>

std::chrono::microseconds GetByteTime(const CSerialLineSettings& settings) {
    const int nBits = 1 + settings.nDataBits + (settings.nParity == SerialParity::None ? 0 : 1) +
                      settings.nStopBits;
    const int nBitsPerSecond = std::max(settings.nBitsPerSecond, 1);
    return std::chrono::microseconds((nBits * 1'000'000LL + nBitsPerSecond - 1) / nBitsPerSecond);
}

std::chrono::milliseconds GetDrainLimit(std::size_t nQueued, std::chrono::microseconds byteTime) {
    const auto lineTime = byteTime * static_cast<long long>(nQueued);
    return std::chrono::ceil<std::chrono::milliseconds>(2 * lineTime) + std::chrono::seconds(1);
}

CSerialPort::CSerialPort() : CSerialPort(GetSystemSerialDevice()) {}

CSerialPort::CSerialPort(CSerialDevice& device) : m_device(device) {}

CSerialPort::~CSerialPort() {
    Close();
}

bool CSerialPort::Open(int port, std::uint32_t baudRate, std::uint32_t dataBits,
                       std::uint32_t stopBits, std::uint32_t parity, bool xonXoff) {
    if (port < 1) {
        SetFailure(SerialError::NoSuchDevice, "COM" + std::to_string(port) + ": no such port.");
        return false;
    }
    return OpenDevice(GetComPortPath(port), baudRate, dataBits, stopBits, parity, xonXoff);
}

bool CSerialPort::OpenDevice(const std::string& strDevice, std::uint32_t baudRate,
                             std::uint32_t dataBits, std::uint32_t stopBits, std::uint32_t parity,
                             bool xonXoff) {
    if (m_hComm >= 0) {
        // The caller's mistake: the open port is left alone.
        SetFailure(SerialError::Busy, strDevice + ": this port is already open (on " + m_strDevice +
                                          "); close it first.");
        return false;
    }
    if (!m_stopEvent.IsValid() || !m_sendEvent.IsValid()) {
        SetFailure(SerialError::Io, strDevice + ": cannot create the port's events.");
        return false;
    }

    CSerialFailure failure;
    const int fd = m_device.Open(strDevice, failure);
    if (fd < 0) {
        SetFailure(failure.nError, strDevice + ": " + failure.strText);
        return false;
    }
    const CSerialLineSettings settings =
        MakeLineSettings(baudRate, dataBits, stopBits, parity, xonXoff);
    if (!m_device.Configure(fd, settings, failure)) {
        m_device.Close(fd);
        SetFailure(failure.nError, strDevice + ": " + failure.strText);
        return false;
    }

    {
        std::lock_guard lock(m_csFailure);
        m_failure = {};
        m_bThreadFailed = false;
    }
    m_strDevice = strDevice;
    m_byteTime = GetByteTime(settings);
    m_stopEvent.Reset();
    m_bStopping = false;
    m_hComm = fd; // read by the threads without a lock: set before they start

    try {
        m_receiveThread = std::thread(&CSerialPort::ReceiveThreadProc, this);
        m_sendThread = std::thread(&CSerialPort::SendThreadProc, this);
    } catch (const std::system_error& e) {
        Close(); // stops and joins whichever thread did start
        SetFailure(SerialError::Io,
                   strDevice + ": cannot start the port's threads (" + e.what() + ").");
        return false;
    }
    return true;
}

bool CSerialPort::Close() {
    if (m_hComm < 0) {
        return true;
    }
    m_bStopping = true;
    m_stopEvent.Set();
    // Both threads wait only through the device or the events, with the stop event, on a
    // non-blocking device, and the notification target only posts: the joins return within one
    // wake-up, far inside 3 s.
    if (m_receiveThread.joinable()) {
        m_receiveThread.join();
    }
    if (m_sendThread.joinable()) {
        m_sendThread.join();
    }
    // What the device holds has been handed over and goes out unless the
    // target holds XOFF for good: only then, past the limit, is it dropped.
    std::size_t nLeft = m_device.GetOutputQueue(m_hComm);
    if (nLeft > 0) {
        nLeft = m_device.DrainOutput(m_hComm, m_byteTime, GetDrainLimit(nLeft, m_byteTime));
    }
    m_device.Close(m_hComm);
    m_hComm = -1;
    std::lock_guard lock(m_csSend);
    m_nDeviceQueued = 0;
    m_nDroppedAtClose = static_cast<int>(nLeft);
    return true;
}

void CSerialPort::Receive(ByteVector& out) {
    out.clear();
    std::lock_guard lock(m_csReceive);
    out.swap(m_receiveBuffer); // the buffer takes out's empty storage
}

void CSerialPort::Send(const ByteVector& data) {
    if (data.empty()) {
        return;
    }
    {
        std::lock_guard lock(m_csSend);
        m_sendBuffer.insert(m_sendBuffer.end(), data.begin(), data.end());
    }
    m_sendEvent.Set();
}

void CSerialPort::Send(const char* pData, int nLength) {
    if (nLength <= 0) {
        return;
    }
    {
        std::lock_guard lock(m_csSend);
        m_sendBuffer.insert(m_sendBuffer.end(), pData, pData + nLength);
    }
    m_sendEvent.Set();
}

int CSerialPort::GetSendCount() {
    std::lock_guard lock(m_csSend);
    return static_cast<int>(m_sendBuffer.size() + m_nDeviceQueued);
}

void CSerialPort::ClearSendBuffer() {
    std::lock_guard lock(m_csSend);
    m_sendBuffer.clear();
    ++m_nSendClears;
}

CSerialFailure CSerialPort::GetFailure() const {
    std::lock_guard lock(m_csFailure);
    return m_failure;
}

int CSerialPort::GetDroppedAtClose() const {
    std::lock_guard lock(m_csSend);
    return m_nDroppedAtClose;
}

unsigned CSerialPort::ReceiveThreadProc(CSerialPort* pPort) {
    return pPort->ReceiveThreadMain();
}

unsigned CSerialPort::SendThreadProc(CSerialPort* pPort) {
    return pPort->SendThreadMain();
}

// Runs on the reader thread. Each pass waits until the device has something,
// then reads until it has nothing more (EAGAIN) and announces what the pass
// appended with one notification. A pass stops early after 64 KiB so that a
// flood cannot keep the owner unaware or Close waiting.
unsigned CSerialPort::ReceiveThreadMain() {
    constexpr std::size_t nPassLimit = 64 * 1024;
    std::vector<std::uint8_t> chunk(std::max<std::size_t>(m_nReadSize, 1));
    for (;;) {
        const SerialWaitResult wait =
            m_device.Wait(m_hComm, SerialWaitFor::Readable, m_stopEvent.Fd());
        if (wait == SerialWaitResult::Stop) {
            return 0;
        }
        if (wait == SerialWaitResult::Failed) {
            ReportThreadFailure(MakeIoFailure("waiting to read", errno));
            return 0;
        }

        std::size_t nAppended = 0;
        int nFailure = -1; // errno of a failed read, 0 for a hang-up, -1 for none
        bool bDrained = false;
        while (nAppended < nPassLimit) {
            const ssize_t n = m_device.Read(m_hComm, chunk.data(), chunk.size());
            if (n > 0) {
                std::lock_guard lock(m_csReceive);
                m_receiveBuffer.insert(m_receiveBuffer.end(), chunk.begin(), chunk.begin() + n);
                nAppended += static_cast<std::size_t>(n);
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                bDrained = true;
                break;
            } else {
                nFailure = n == 0 ? 0 : errno;
                break;
            }
        }
        // A hang-up that poll reports but read does not: waiting again would
        // return at once, for ever.
        if (wait == SerialWaitResult::Hangup && bDrained) {
            nFailure = 0;
        }
        // Bytes that came before a failure are announced before it.
        if (nAppended > 0 && m_hNotifyWnd) {
            m_hNotifyWnd->PostSerialReceived();
        }
        if (nFailure >= 0) {
            ReportThreadFailure(MakeIoFailure("reading", nFailure));
            return 0;
        }
    }
}

// Runs on the writer thread. One chunk of at most 16 bytes is in flight at a
// time; it stays at the head of the send buffer until the device has taken
// all of it (a partial write waits for room and goes on), so GetSendCount
// falls by whole chunks. The next chunk goes to the device only when less
// than a chunk waits there for the line: the count then follows the line,
// and a clear stops the send within two chunks. While the device holds
// bytes the writer sleeps for the time the line needs for them; with
// nothing queued anywhere it sleeps until Send wakes it, using no CPU.
unsigned CSerialPort::SendThreadMain() {
    std::uint8_t chunk[SERIAL_SEND_CHUNK];
    std::size_t nInFlight = 0; // bytes of the chunk; 0 when none is in flight
    std::size_t nWritten = 0;  // of those, taken by the device so far
    std::uint64_t nClearsAtCopy = 0;
    bool bHangupSeen = false; // the last wait for room reported a hang-up
    for (;;) {
        if (m_bStopping.load(std::memory_order_relaxed)) {
            return 0;
        }
        if (nInFlight == 0) {
            const std::size_t nQueued = m_device.GetOutputQueue(m_hComm);
            bool bPending = false;
            {
                std::lock_guard lock(m_csSend);
                m_nDeviceQueued = nQueued;
                if (nQueued < SERIAL_SEND_CHUNK) {
                    nInFlight = std::min(SERIAL_SEND_CHUNK, m_sendBuffer.size());
                    std::copy_n(m_sendBuffer.begin(), nInFlight, chunk);
                    nClearsAtCopy = m_nSendClears;
                }
                bPending = !m_sendBuffer.empty();
            }
            nWritten = 0;
            if (nInFlight == 0 && nQueued > 0) {
                // Until less than a chunk is left when more is to be sent,
                // until nothing is left otherwise.
                const std::size_t nToGo = bPending ? nQueued - SERIAL_SEND_CHUNK + 1 : nQueued;
                const SerialWaitResult wait = m_device.WaitForLine(
                    m_hComm, m_byteTime * static_cast<long long>(nToGo), m_stopEvent.Fd());
                if (wait == SerialWaitResult::Stop) {
                    return 0;
                }
                if (wait == SerialWaitResult::Failed) {
                    ReportThreadFailure(MakeIoFailure("waiting for the line", errno));
                    return 0;
                }
                continue;
            }
            if (nInFlight == 0) {
                // Send sets the event after it has queued, so bytes queued
                // after the copy above find the event set.
                const int nSet = CSerialEvent::WaitForAny(m_stopEvent, m_sendEvent);
                if (nSet < 0) {
                    ReportThreadFailure(MakeIoFailure("waiting for bytes to send", errno));
                    return 0;
                }
                if (nSet == 0) {
                    return 0;
                }
                m_sendEvent.Reset();
                continue;
            }
        }

        const ssize_t n = m_device.Write(m_hComm, chunk + nWritten, nInFlight - nWritten);
        if (n > 0) {
            bHangupSeen = false;
            nWritten += static_cast<std::size_t>(n);
            if (nWritten == nInFlight) {
                std::lock_guard lock(m_csSend);
                if (m_nSendClears == nClearsAtCopy) {
                    m_sendBuffer.erase(m_sendBuffer.begin(),
                                       m_sendBuffer.begin() +
                                           static_cast<std::ptrdiff_t>(nInFlight));
                }
                // Now the device's to send, cleared or not: counted there
                // until the next look at its queue.
                m_nDeviceQueued += nInFlight;
                nInFlight = 0;
            }
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n == 0 || errno == EAGAIN || errno == EWOULDBLOCK) {
            if (bHangupSeen) { // the write did not tell why; do not spin on it
                ReportThreadFailure(MakeIoFailure("writing", 0));
                return 0;
            }
            // No room (a full queue, or XOFF from the target): wait for some.
            const SerialWaitResult wait =
                m_device.Wait(m_hComm, SerialWaitFor::Writable, m_stopEvent.Fd());
            if (wait == SerialWaitResult::Stop) {
                return 0;
            }
            if (wait == SerialWaitResult::Failed) {
                ReportThreadFailure(MakeIoFailure("waiting to write", errno));
                return 0;
            }
            bHangupSeen = wait == SerialWaitResult::Hangup;
            continue;
        }
        ReportThreadFailure(MakeIoFailure("writing", errno));
        return 0;
    }
}

void CSerialPort::SetFailure(SerialError nError, const std::string& strText) {
    std::lock_guard lock(m_csFailure);
    m_failure = {nError, strText};
}

void CSerialPort::ReportThreadFailure(const CSerialFailure& failure) {
    {
        std::lock_guard lock(m_csFailure);
        if (m_bThreadFailed) {
            return;
        }
        m_bThreadFailed = true;
        m_failure = {failure.nError, m_strDevice + ": " + failure.strText};
    }
    if (m_hNotifyWnd) {
        m_hNotifyWnd->PostSerialFailed();
    }
}
