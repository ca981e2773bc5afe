#pragma once
// The CLI's one loop. It wakes when the serial port reports (from its own
// threads), when the user presses Ctrl-C or the process gets SIGTERM, or when
// a time-out passes. On POSIX signals arrive through a signalfd, so nothing
// runs in a signal handler and no wake-up is lost between a check and the
// wait; on Windows a console control handler sets an event that the loop
// waits on with WaitForMultipleObjects (EventLoopWin32.cpp).

#include "serial/SerialPort.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>

struct CLoopEvents {
    bool bSerialReceived = false; // the port has bytes for Receive
    bool bSerialFailed = false;   // the port stopped; GetFailure says why
    bool bInterrupted = false;    // Ctrl-C or SIGTERM
    bool bTimedOut = false;       // nothing of the above before the time-out
};

class CEventLoop : public CSerialNotifyTarget {
public:
    // Blocks SIGINT and SIGTERM for the calling thread, and so for every
    // thread started after it (the port's): construct it before opening a port.
    // On Windows: installs the Ctrl-C handler.
    CEventLoop();
    // Restores the signal mask (removes the handler); a signal still waiting
    // is dropped first.
    ~CEventLoop() override;
    CEventLoop(const CEventLoop&) = delete;
    CEventLoop& operator=(const CEventLoop&) = delete;

    // Waits until something has happened, or timeout has passed (none: no
    // time-out). Reports everything that happened since the last call.
    CLoopEvents Wait(std::optional<std::chrono::milliseconds> timeout);

    // Run on the port's reader or writer thread.
    void PostSerialReceived() override;
    void PostSerialFailed() override;

private:
    void Wake();

    // The system's handles: a signalfd and an eventfd on POSIX, two events on Windows.
    struct CWaitHandles;
    std::unique_ptr<CWaitHandles> m_pHandles;
    std::atomic<bool> m_bReceived{false};
    std::atomic<bool> m_bFailed{false};
};
