/*
 * Sleeps in poll on a signalfd and an eventfd and turns what woke it into one CLoopEvents. The
 * port's threads set an atomic flag and then write to the eventfd; Wait empties the eventfd before
 * it takes the flags, so a post that falls in between is seen now or wakes the next call.
 */
#include "cli/EventLoop.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <poll.h>
#include <pthread.h>
#include <stdexcept>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <system_error>
#include <unistd.h>

namespace {

sigset_t InterruptSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    return signals;
}

[[noreturn]] void ThrowSystemError(const char* pszWhat) {
    throw std::system_error(errno, std::generic_category(), pszWhat);
}

// Empties a non-blocking descriptor; true when anything was there.
bool Drain(int fd, void* pBuffer, std::size_t nSize) {
    bool bAny = false;
    while (::read(fd, pBuffer, nSize) > 0) {
        bAny = true;
    }
    return bAny;
}

} // namespace

struct CEventLoop::CWaitHandles {
    int hSignal = -1; // signalfd for SIGINT and SIGTERM
    int hWake = -1;   // eventfd written by the port's threads
    sigset_t oldMask{};
};

CEventLoop::CEventLoop() : m_pHandles(std::make_unique<CWaitHandles>()) {
    const sigset_t signals = InterruptSignals();
    // Blocked before the signalfd exists: an unblocked signal would take its default action and
    // end the process instead of being queued for reading.
    if (::pthread_sigmask(SIG_BLOCK, &signals, &m_pHandles->oldMask) != 0) {
        ThrowSystemError("pthread_sigmask");
    }
    m_pHandles->hSignal = ::signalfd(-1, &signals, SFD_NONBLOCK | SFD_CLOEXEC);
    m_pHandles->hWake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_pHandles->hSignal < 0 || m_pHandles->hWake < 0) {
        ThrowSystemError("signalfd/eventfd");
    }
}

CEventLoop::~CEventLoop() {
    signalfd_siginfo info{};
    // A signal still pending would be delivered as soon as the old mask is restored below.
    Drain(m_pHandles->hSignal, &info, sizeof(info));
    ::close(m_pHandles->hSignal);
    ::close(m_pHandles->hWake);
    ::pthread_sigmask(SIG_SETMASK, &m_pHandles->oldMask, nullptr);
}

CLoopEvents CEventLoop::Wait(std::optional<std::chrono::milliseconds> timeout) {
    pollfd fds[2] = {{m_pHandles->hSignal, POLLIN, 0}, {m_pHandles->hWake, POLLIN, 0}};
    // poll takes a negative time-out as no time-out, so a delay already past becomes 0 and returns
    // at once.
    const int nTimeout = timeout ? static_cast<int>(std::max<long long>(timeout->count(), 0)) : -1;
    int nReady = 0;
    do {
        // After EINTR the wait starts again with the full time-out.
        nReady = ::poll(fds, 2, nTimeout);
    } while (nReady < 0 && errno == EINTR);
    if (nReady < 0) {
        ThrowSystemError("poll");
    }
    CLoopEvents events;
    // Only what poll found ready is read: a dump wakes this loop hundreds of times.
    if (fds[0].revents != 0) {
        signalfd_siginfo info{};
        events.bInterrupted = Drain(m_pHandles->hSignal, &info, sizeof(info));
    }
    if (fds[1].revents != 0) {
        std::uint64_t nCount = 0;
        // One read sets the counter back to zero however many posts it holds: after three, it
        // returns 3 and the descriptor is quiet again.
        [[maybe_unused]] const ssize_t n = ::read(m_pHandles->hWake, &nCount, sizeof(nCount));
    }
    events.bSerialReceived = m_bReceived.exchange(false);
    events.bSerialFailed = m_bFailed.exchange(false);
    events.bTimedOut = nReady == 0;
    return events;
}

void CEventLoop::PostSerialReceived() {
    // The flag goes first: were the order reversed, Wait could use up the wake-up, find no flag
    // and sleep on.
    m_bReceived = true;
    Wake();
}

void CEventLoop::PostSerialFailed() {
    m_bFailed = true;
    Wake();
}

void CEventLoop::Wake() {
    const std::uint64_t nOne = 1;
    // Only fails when the counter is full, and then the loop wakes anyway.
    [[maybe_unused]] const ssize_t n = ::write(m_pHandles->hWake, &nOne, sizeof(nOne));
}
