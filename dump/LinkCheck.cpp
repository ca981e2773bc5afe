/*
 * Runs one request and answer over the serial port and ends with a diagnosis, a cancel or a port
 * failure. Start sends the request and opens the exchange. Received bytes go to that exchange, and
 * Advance then sends the abort line when it is due and looks for the end. The timer takes the same
 * path, so a deadline is judged in one place. Once m_bOver is set, later events change nothing.
 */
#include "dump/LinkCheck.h"

#include "serial/OutputHold.h"
#include "transfer/LineProtocol.h"

#include <algorithm>
#include <cmath>

namespace {

// Once what came is not the loader's text, this much quiet ends the wait.
constexpr std::chrono::milliseconds OFF_TRACK_QUIET{500};

} // namespace

CLinkCheck::CLinkCheck(CSerialPort& port, const CLinkCheckSettings& settings)
    : m_port(port), m_settings(settings) {
    // Zero or less leaves m_timeout empty, so silence alone never ends the check; 10.0 becomes
    // 10000 ms.
    if (settings.dTimeoutSeconds > 0) {
        m_timeout = std::chrono::milliseconds(std::llround(settings.dTimeoutSeconds * 1000));
    }
}

void CLinkCheck::Start(LinkClock::time_point now) {
    if (m_exchange || m_bOver) {
        return;
    }
    SendText(GetRequestLine(LINK_CHECK_BLOCK));
    m_exchange.emplace(now);
    m_lastProgress = now;
    m_lastByte = now;
}

void CLinkCheck::OnSerialReceived(LinkClock::time_point now) {
    if (!m_exchange || m_bOver) {
        return;
    }
    ByteVector received;
    m_port.Receive(received);
    if (!received.empty()) {
        m_lastByte = now;
        m_exchange->OnBytes(
            std::string_view(reinterpret_cast<const char*>(received.data()), received.size()), now);
        // Bytes that complete no expected line move m_lastByte but not m_lastProgress, so noise
        // cannot postpone the time-out.
        if (m_exchange->GetProgress() != m_nProgress) {
            m_nProgress = m_exchange->GetProgress();
            m_lastProgress = now;
        }
    }
    Advance(now);
}

void CLinkCheck::OnTimer(LinkClock::time_point now) {
    if (m_exchange && !m_bOver) {
        Advance(now);
    }
}

std::optional<LinkClock::time_point> CLinkCheck::GetWakeTime() const {
    if (!m_exchange || m_bOver) {
        return std::nullopt;
    }
    std::optional<LinkClock::time_point> deadline;
    if (m_timeout) {
        deadline = m_lastProgress + *m_timeout;
    }
    if (m_exchange->IsOffTrack()) {
        // The earlier limit wins: with a 10 s time-out counted from 0 s and a last wrong byte at 2
        // s, the wait ends at 2.5 s. Without a time-out, max() lets the quiet limit stand alone.
        deadline =
            std::min(deadline.value_or(LinkClock::time_point::max()), m_lastByte + OFF_TRACK_QUIET);
    }
    return deadline;
}

void CLinkCheck::Cancel() {
    if (m_bOver) {
        return;
    }
    // Before Start there is no exchange to abort, and SendFinalAbort would dereference an empty
    // optional.
    if (m_exchange) {
        SendFinalAbort();
    }
    End(LinkCheckEnd::Cancelled);
}

void CLinkCheck::OnSerialFailed() {
    if (!m_bOver) {
        End(LinkCheckEnd::PortFailed);
    }
}

const CLinkObservation& CLinkCheck::GetObservation() const {
    static const CLinkObservation NOTHING_YET;
    return m_exchange ? m_exchange->GetObservation() : NOTHING_YET;
}

void CLinkCheck::Advance(LinkClock::time_point now) {
    if (m_exchange->WantsAbort()) {
        SendText(GetAbortLine());
        m_exchange->OnAbortSent();
    }
    // Tested before the deadline, so an answer completed by the latest bytes counts even when they
    // are handled late.
    if (m_exchange->IsOver()) {
        End(LinkCheckEnd::Diagnosed);
        return;
    }
    if (const std::optional<LinkClock::time_point> deadline = GetWakeTime();
        deadline && now >= *deadline) {
        SendFinalAbort();
        End(LinkCheckEnd::Diagnosed);
    }
}

void CLinkCheck::SendFinalAbort() {
    if (!m_exchange->IsAbortSent() && !m_exchange->IsOver()) {
        ReleaseOutputHold(m_port);
        SendText(GetAbortLine());
        m_exchange->OnAbortSent();
    }
}

void CLinkCheck::SendText(const std::string& strText) {
    m_port.Send(strText.data(), static_cast<int>(strText.size()));
}

void CLinkCheck::End(LinkCheckEnd nEnd) {
    m_bOver = true;
    m_result.nEnd = nEnd;
    if (nEnd != LinkCheckEnd::Diagnosed) {
        return;
    }
    m_result.diagnosis = DiagnoseLink(GetObservation());
    if (m_result.diagnosis.nVerdict == LinkVerdict::NoAnswer) {
        m_result.modemLines = m_settings.readModemLines(m_port.m_hComm);
    }
}
