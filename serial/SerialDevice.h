#pragma once
// The seam between CSerialPort and the operating system: open, configure, read,
// write, wait and close one serial device. The port's threads call Read, Write
// and Wait; tests put a scripted device here whose writes complete when the
// test says so.
//
// Read and Write behave like read(2) and write(2) on a non-blocking descriptor:
// a count, or -1 with errno set (EAGAIN when the call would have to wait).
// Read returning 0 means the device has hung up.

#include "serial/AccessAdvice.h"
#include "serial/SerialError.h"
#include "serial/SerialLine.h"

#include <chrono>
#include <cstddef>
#include <string>
#include <sys/types.h>

enum class SerialWaitFor { Readable, Writable };

enum class SerialWaitResult {
    Stop,   // the stop descriptor became readable (it wins over the device)
    Ready,  // the device is ready
    Hangup, // the device reports a hang-up or an error (POLLHUP, POLLERR, POLLNVAL)
    Failed, // the wait itself failed; errno says why
};

class CSerialDevice {
public:
    virtual ~CSerialDevice() = default;

    // Opens strPath for reading and writing without waiting for carrier and
    // takes it for this program alone. A descriptor, or -1 with failure set.
    virtual int Open(const std::string& strPath, CSerialFailure& failure) = 0;
    // Applies the line settings, checks that the device took them, and drops
    // bytes left from before. False with failure set.
    virtual bool Configure(int fd, const CSerialLineSettings& settings,
                           CSerialFailure& failure) = 0;
    virtual ssize_t Read(int fd, void* pBuffer, std::size_t nSize) = 0;
    virtual ssize_t Write(int fd, const void* pData, std::size_t nSize) = 0;
    // Waits without a time limit until fd is ready for what, or stopFd (an
    // eventfd) is readable.
    virtual SerialWaitResult Wait(int fd, SerialWaitFor what, int stopFd) = 0;

    // Written bytes that the system still holds for the line (its output
    // queue); 0 when it keeps no count (a pseudo-terminal) or cannot tell.
    virtual std::size_t GetOutputQueue(int fd) = 0;
    // Waits while the line carries queued bytes: for wait, or until stopFd
    // is readable (Stop). No event tells that the queue has shrunk, so the
    // caller sleeps for the time the line needs and looks again. A test
    // device that models the line moves its clock here.
    virtual SerialWaitResult WaitForLine(int fd, std::chrono::microseconds wait, int stopFd) = 0;
    // Waits until the output queue is empty or limit has passed, byteTime
    // being the time one byte takes on the line. Bytes still queued then.
    virtual std::size_t DrainOutput(int fd, std::chrono::microseconds byteTime,
                                    std::chrono::milliseconds limit) = 0;
    // Drops what the output queue still holds and releases the device;
    // never waits.
    virtual void Close(int fd) = 0;
};

// The real thing: termios and poll on a tty device.
class CPosixSerialDevice : public CSerialDevice {
public:
    int Open(const std::string& strPath, CSerialFailure& failure) override;
    bool Configure(int fd, const CSerialLineSettings& settings, CSerialFailure& failure) override;
    ssize_t Read(int fd, void* pBuffer, std::size_t nSize) override;
    ssize_t Write(int fd, const void* pData, std::size_t nSize) override;
    SerialWaitResult Wait(int fd, SerialWaitFor what, int stopFd) override;
    // TIOCOUTQ: the tty's queue and the driver's buffer, not what a USB
    // adapter's chip holds.
    std::size_t GetOutputQueue(int fd) override;
    SerialWaitResult WaitForLine(int fd, std::chrono::microseconds wait, int stopFd) override;
    // Looks at the queue once per the time its bytes need, rather than
    // tcdrain, which waits without bound while the target holds XOFF.
    std::size_t DrainOutput(int fd, std::chrono::microseconds byteTime,
                            std::chrono::milliseconds limit) override;
    // Flushes the output queue first: a target holding XOFF would otherwise
    // keep close(2) in the driver's closing wait for up to 30 s.
    void Close(int fd) override;
};

// The device every CSerialPort uses unless it is given another. It keeps no
// state of its own, so one serves any number of ports.
CPosixSerialDevice& GetPosixSerialDevice();

// Failure texts from the device say what went wrong and what the user can do
// about it; the port puts the device's path in front of them.

// The failure of an open(2), tcgetattr(3) or flock(2) that failed with nErrno
// (EWOULDBLOCK from flock is Busy). group is the device's, for the advice
// on EACCES and EPERM; its name is empty when it is not known.
CSerialFailure MakeOpenFailure(int nErrno, const CDeviceGroup& group = {});

// The device node's group at strPath; an empty name when it cannot be read.
CDeviceGroup GetDeviceGroup(const std::string& strPath);

// The failure of a read, write or wait (pszWhat) that failed with nErrno on a
// running port; nErrno 0 stands for a read that returned 0, a hang-up.
// DeviceGone for a hang-up, EIO, ENXIO and ENODEV; Io for the rest.
CSerialFailure MakeIoFailure(const char* pszWhat, int nErrno);
