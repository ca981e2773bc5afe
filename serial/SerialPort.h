#pragma once
// The system's one connection to the target machine: a full-duplex byte pipe
// over a serial device. A reader thread collects incoming bytes and notifies;
// a writer thread drains the send buffer in chunks of at most 16 bytes. The
// owner's calls never wait on the line. The writer keeps the system's output
// queue shallow and counts it, so that "sent" means on the line: a UART's
// driver takes 4 KB at once, 2 s of line at 9600 bit/s.
//
// Open, OpenDevice and Close run on the owner's thread only; Receive, Send,
// GetSendCount, ClearSendBuffer and GetFailure may run on any thread. The
// reader and writer threads call the notification target, with no lock held.

#include "base/ByteVector.h"
#include "serial/SerialDevice.h"
#include "serial/SerialError.h"
#include "serial/SerialEvent.h"
#include "serial/SerialFlags.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

// Where the port's threads report. Both calls run on the reader or writer
// thread: implementations only post to their own loop and return.
class CSerialNotifyTarget {
public:
    virtual ~CSerialNotifyTarget() = default;
    // Bytes have arrived (one call per burst); the owner calls Receive.
    virtual void PostSerialReceived() = 0;
    // A thread ended on a failed read or write; GetFailure tells why.
    virtual void PostSerialFailed() = 0;
};

// Bytes per write of the writer thread, at most.
inline constexpr std::size_t SERIAL_SEND_CHUNK = 16;

// The time one byte takes on a line with these settings: start bit, data
// bits, parity bit and stop bits.
std::chrono::microseconds GetByteTime(const CSerialLineSettings& settings);
// How long Close lets the line carry nQueued bytes before it drops them:
// twice their time on the line, plus a second for a target that pauses us
// with XOFF while it takes in what came.
std::chrono::milliseconds GetDrainLimit(std::size_t nQueued, std::chrono::microseconds byteTime);

class CSerialPort {
public:
    // A port on the real devices (CPosixSerialDevice).
    CSerialPort();
    // A port on another device, which must outlive the port (tests).
    explicit CSerialPort(CSerialDevice& device);
    // Closes the port. Any subclass whose port is opened must Close in its own
    // destructor: the threads run on the whole object, and once a subclass's
    // part is taken apart a thread would reach a half-destroyed object.
    virtual ~CSerialPort();
    CSerialPort(const CSerialPort&) = delete;
    CSerialPort& operator=(const CSerialPort&) = delete;

    // port is the n of COMn (its path: GetComPortPath). Flags as in SerialFlags.h,
    // read through the tables in SerialLine.h. Only while closed; false, with the
    // port closed and GetFailure telling why, when the device cannot be used.
    virtual bool Open(int port, std::uint32_t baudRate, std::uint32_t dataBits,
                      std::uint32_t stopBits, std::uint32_t parity, bool xonXoff);
    // Stops both threads, lets the line carry what the device still holds
    // (at most GetDrainLimit), drops what is left then, and closes the
    // device; true, also when already closed. Leaves both buffers as they are.
    virtual bool Close();
    // Replaces out with every byte received so far and empties the receive buffer.
    virtual void Receive(ByteVector& out);
    virtual void Send(const ByteVector& data);
    virtual void Send(const char* pData, int nLength);
    // Bytes not yet on the line: those queued here (the chunk in flight
    // included) and those the device still holds.
    virtual int GetSendCount();
    // Drops every queued byte not yet handed to the device; a chunk being
    // written still goes out, and its completion removes nothing queued later.
    // What the device already holds (two chunks at most) goes out too, and
    // GetSendCount counts it until it has.
    virtual void ClearSendBuffer();

    // Any device path, with the same line settings as Open.
    virtual bool OpenDevice(const std::string& strDevice, std::uint32_t baudRate,
                            std::uint32_t dataBits, std::uint32_t stopBits, std::uint32_t parity,
                            bool xonXoff);
    // The cause of the last failed Open, or of a thread's end on a failed read
    // or write (the first such end since the last Open); None otherwise.
    CSerialFailure GetFailure() const;
    // Bytes the device still held when the last Close gave up waiting for the
    // line (a target holding XOFF), and dropped; 0 when all went out.
    int GetDroppedAtClose() const;

    int m_hComm = -1; // the open device; -1 while closed
    // Told of arrivals and failures (the view, or the CLI's event loop): neither
    // a handle nor a window, though named as the window it is on Windows.
    CSerialNotifyTarget* m_hNotifyWnd = nullptr; // set by the owner before Open

protected:
    // The thread bodies; each returns 0 when the stop event is set or its
    // read or write has failed. Run on the reader and the writer thread.
    virtual unsigned ReceiveThreadMain();
    virtual unsigned SendThreadMain();

    mutable std::mutex m_csReceive;
    mutable std::mutex m_csSend;
    CSerialEvent m_stopEvent; // set by Close, reset by Open; both threads wait on it
    ByteVector m_receiveBuffer;
    // Front: the chunk being written, which leaves only when its write completes.
    std::deque<std::uint8_t> m_sendBuffer;
    // Under m_csSend: bytes the device holds for the line, as the writer last
    // saw; never below the true count, so GetSendCount does not rise.
    std::size_t m_nDeviceQueued = 0;
    int m_nDroppedAtClose = 0; // under m_csSend
    std::thread m_receiveThread;
    std::thread m_sendThread;

    // Under m_csSend: how many times ClearSendBuffer has run. A completing
    // chunk removes its bytes only if no clear came between its copy and its
    // completion (a clear already removed them).
    std::uint64_t m_nSendClears = 0;
    // Set by Send: wakes the idle writer, which otherwise sleeps in poll.
    CSerialEvent m_sendEvent;
    // The writer checks this between chunks, so that a long queue that the
    // device takes without waiting cannot hold up Close.
    std::atomic<bool> m_bStopping = false;
    // Bytes per read of the reader thread (tests make it small).
    std::size_t m_nReadSize = 4096;
    // One byte's time on the open line; paces the writer's waits and Close.
    std::chrono::microseconds m_byteTime{1000};

    mutable std::mutex m_csFailure;
    CSerialFailure m_failure;     // under m_csFailure
    bool m_bThreadFailed = false; // under m_csFailure: a thread has reported since Open

private:
    static unsigned ReceiveThreadProc(CSerialPort* pPort);
    static unsigned SendThreadProc(CSerialPort* pPort);
    void SetFailure(SerialError nError, const std::string& strText);
    // Run on the reader or writer thread: records the first failure since
    // Open and tells the notification target; later ones change nothing.
    void ReportThreadFailure(const CSerialFailure& failure);

    CSerialDevice& m_device;
    std::string m_strDevice; // the path of the open device, for failure texts
};
