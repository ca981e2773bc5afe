#include "cli/EventLoop.h"

#include <windows.h>

#include <algorithm>
#include <stdexcept>
#include <string>

namespace {

// The interrupt event of the loop that is waiting; the handler runs on a
// thread of its own, which Windows starts for each Ctrl-C.
std::atomic<HANDLE> s_hInterrupt{nullptr};

BOOL WINAPI OnConsoleControl(DWORD nType) {
    if (nType != CTRL_C_EVENT && nType != CTRL_BREAK_EVENT) {
        return FALSE; // closing the console or logging off ends the process as usual
    }
    if (const HANDLE hInterrupt = s_hInterrupt.load()) {
        ::SetEvent(hInterrupt);
    }
    return TRUE;
}

[[noreturn]] void ThrowWin32Error(const char* pszWhat) {
    throw std::runtime_error(std::string(pszWhat) + " failed: error " +
                             std::to_string(::GetLastError()));
}

} // namespace

struct CEventLoop::CWaitHandles {
    HANDLE hInterrupt = nullptr; // manual-reset: set by the Ctrl-C handler
    HANDLE hWake = nullptr;      // auto-reset: set by the port's threads
};

CEventLoop::CEventLoop() : m_pHandles(std::make_unique<CWaitHandles>()) {
    m_pHandles->hInterrupt = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    m_pHandles->hWake = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (!m_pHandles->hInterrupt || !m_pHandles->hWake) {
        ThrowWin32Error("CreateEvent");
    }
    s_hInterrupt = m_pHandles->hInterrupt;
    if (!::SetConsoleCtrlHandler(OnConsoleControl, TRUE)) {
        ThrowWin32Error("SetConsoleCtrlHandler");
    }
}

CEventLoop::~CEventLoop() {
    ::SetConsoleCtrlHandler(OnConsoleControl, FALSE);
    s_hInterrupt = nullptr;
    ::CloseHandle(m_pHandles->hInterrupt);
    ::CloseHandle(m_pHandles->hWake);
}

CLoopEvents CEventLoop::Wait(std::optional<std::chrono::milliseconds> timeout) {
    const HANDLE handles[2] = {m_pHandles->hInterrupt, m_pHandles->hWake};
    const DWORD nTimeout =
        timeout ? static_cast<DWORD>(std::max<long long>(timeout->count(), 0)) : INFINITE;
    const DWORD nResult = ::WaitForMultipleObjects(2, handles, FALSE, nTimeout);
    if (nResult == WAIT_FAILED) {
        ThrowWin32Error("WaitForMultipleObjects");
    }
    CLoopEvents events;
    // The interrupt stays reported until taken here, also when the wake event won.
    if (::WaitForSingleObject(m_pHandles->hInterrupt, 0) == WAIT_OBJECT_0) {
        ::ResetEvent(m_pHandles->hInterrupt);
        events.bInterrupted = true;
    }
    events.bSerialReceived = m_bReceived.exchange(false);
    events.bSerialFailed = m_bFailed.exchange(false);
    events.bTimedOut = nResult == WAIT_TIMEOUT;
    return events;
}

void CEventLoop::PostSerialReceived() {
    m_bReceived = true;
    Wake();
}

void CEventLoop::PostSerialFailed() {
    m_bFailed = true;
    Wake();
}

void CEventLoop::Wake() {
    ::SetEvent(m_pHandles->hWake);
}
