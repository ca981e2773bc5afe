#pragma once
// The link check: "ROM:0000" out, the header and a few data lines back,
// then "ABORT" and the loader's own, and a diagnosis of what came. Its front
// end drives it like the machine check: the port's notifications, the
// user's cancel, and OnTimer once GetWakeTime has come.

#include "dump/LineExchange.h"
#include "dump/LinkDiagnosis.h"
#include "serial/ModemLines.h"
#include "serial/SerialPort.h"

#include <optional>

// The block the check asks for.
inline constexpr RomBlockCode LINK_CHECK_BLOCK = 0x0000;

struct CLinkCheckSettings {
    // Time without a new line of the loader's answer that ends the wait; 0: wait forever.
    double dTimeoutSeconds = 10.0;
    // How a silent line's modem-status lines are read; tests put a fake one here.
    ModemLineReader readModemLines = ReadModemLines;
};

enum class LinkCheckEnd {
    Diagnosed,  // the exchange ended or the line went quiet: see diagnosis
    Cancelled,  // the user cancelled; "ABORT" went out unless the machine had finished
    PortFailed, // the serial port stopped; its GetFailure says why
};

struct CLinkCheckResult {
    LinkCheckEnd nEnd = LinkCheckEnd::Diagnosed;
    CLinkDiagnosis diagnosis; // Diagnosed
    // Diagnosed as NoAnswer: the PC's modem-status lines, read at the end.
    std::optional<CModemLineReading> modemLines;
};

class CLinkCheck : public CLineExchange {
public:
    CLinkCheck(CSerialPort& port, const CLinkCheckSettings& settings);

    // Sends the request.
    void Start(LinkClock::time_point now) override;
    // The port has bytes; they are taken now.
    void OnSerialReceived(LinkClock::time_point now) override;
    // GetWakeTime has come (an earlier call does no harm).
    void OnTimer(LinkClock::time_point now) override;
    // When the check ends if nothing more arrives; nothing when it waits for
    // ever (no time-out) or is over.
    std::optional<LinkClock::time_point> GetWakeTime() const override;
    // The user's cancel: "ABORT" out, unless sent already or the machine is done.
    void Cancel() override;
    // The port reported that it stopped.
    void OnSerialFailed() override;

    bool IsOver() const override { return m_bOver; }
    const CLinkCheckResult& GetResult() const { return m_result; } // once over
    // What came so far, for a display of the exchange as it goes.
    const CLinkObservation& GetObservation() const;

private:
    // After each event: the PC's "ABORT" when due, then the end.
    void Advance(LinkClock::time_point now);
    // The loader may still be sending the block: the "ABORT" sends it back to waiting.
    void SendFinalAbort();
    void SendText(const std::string& strText);
    void End(LinkCheckEnd nEnd);

    CSerialPort& m_port;
    CLinkCheckSettings m_settings;
    std::optional<LinkClock::duration> m_timeout;
    std::optional<CLinkExchange> m_exchange; // from Start
    // Only a new line of the loader's answer holds the time-out off: a flood,
    // a wrong device's text or a trickle of bytes must not keep the check going.
    LinkClock::time_point m_lastProgress;
    LinkClock::time_point m_lastByte;
    int m_nProgress = 0;
    bool m_bOver = false;
    CLinkCheckResult m_result;
};
