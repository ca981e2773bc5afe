#pragma once
// The serial device on Windows: a COM port opened with CreateFile on
// "\\.\COMn" for overlapped I/O, its line set through the DCB. It gives the
// port the same non-blocking behaviour as a tty: Read takes what the driver
// holds (EAGAIN when nothing), Write hands one chunk to an overlapped write
// and answers EAGAIN while that write is still held (by XOFF, say), and Wait
// waits on EV_RXCHAR or the write's completion together with the stop event.
//
// The descriptor the port keeps is the handle itself: Windows handles fit in
// 32 bits and may be truncated and sign-extended.

#include "serial/SerialDevice.h"
#include "win32/WinText.h"

#include <windows.h>

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>

// The DCB fields of the settings, set directly: BuildCommDCB's mode string
// reads a speed of "96" as 96 bit/s under wine. Binary mode, no hardware flow
// control, DTR and RTS on, errors do not abort I/O; with XON/XOFF both ways,
// XonChar 11h and XoffChar 13h. Other fields (XonLim, XoffLim) keep dcb's values.
void ApplyLineSettings(const CSerialLineSettings& settings, DCB& dcb);

// The cause of a failed CreateFile (nError from GetLastError): no such port,
// held by another program (Windows opens a COM port for one program only:
// ERROR_ACCESS_DENIED or ERROR_SHARING_VIOLATION), or the system's text.
CSerialFailure MakeWin32OpenFailure(DWORD nError);

// "COM7" or "com7" gives "\\.\COM7", the form that reaches COM10 and above;
// any other path is used as it is.
std::wstring GetWin32DevicePath(const std::string& strPath);

class CWin32SerialDevice : public CSerialDevice {
public:
    // Out of line, where the state of an open port is a complete type.
    CWin32SerialDevice();
    ~CWin32SerialDevice() override;

    int Open(const std::string& strPath, CSerialFailure& failure) override;
    bool Configure(int fd, const CSerialLineSettings& settings, CSerialFailure& failure) override;
    ssize_t Read(int fd, void* pBuffer, std::size_t nSize) override;
    ssize_t Write(int fd, const void* pData, std::size_t nSize) override;
    SerialWaitResult Wait(int fd, SerialWaitFor what, int stopFd) override;
    // COMSTAT.cbOutQue from ClearCommError; at least the bytes of a write
    // still outstanding, which wine leaves out of the count while XOFF holds it.
    std::size_t GetOutputQueue(int fd) override;
    // Sleeps on the stop event: nothing signals that the driver's queue shrank.
    SerialWaitResult WaitForLine(int fd, std::chrono::microseconds wait, int stopFd) override;
    std::size_t DrainOutput(int fd, std::chrono::microseconds byteTime,
                            std::chrono::milliseconds limit) override;
    // Drops what the driver still holds (PurgeComm), cancels what is
    // outstanding, and closes the handle once the driver has let go of the
    // OVERLAPPED blocks: a peer holding XOFF cannot keep it waiting.
    void Close(int fd) override;

private:
    struct CComState;
    CComState* Find(int fd);

    std::mutex m_csStates;
    std::map<int, std::unique_ptr<CComState>> m_states; // under m_csStates
};

CWin32SerialDevice& GetWin32SerialDevice();
