#pragma once
// What a failed receive says beyond its fixed first line: the answer to the
// last request, watched as the link check watches its own, and the line that
// names what came. UTF-8, in the language the application speaks.

#include "base/ByteVector.h"
#include "dump/LinkDiagnosis.h"
#include "transfer/TransferController.h"

#include <optional>
#include <string>

// The speed that a line damaged at a higher one should fall back to.
inline constexpr int SAFE_LINE_BIT_RATE = 9600;

class CReceiveAnswerWatch {
public:
    // A request for nCode has just gone out (as the fast loader's line with
    // bFastRequest): what came before it no longer counts.
    void OnRequestSent(LinkClock::time_point now, RomBlockCode nCode, bool bFastRequest);
    void OnBytes(const ByteVector& bytes, LinkClock::time_point now);
    // What came since the last request; nothing came when none was sent.
    CLinkDiagnosis Diagnose() const;

private:
    std::optional<CLinkExchange> m_answer;
};

// What came, in one line.
std::string FormatAnswerText(const CLinkDiagnosis& answer, int nBaud);

// The status bar's hint while a receive's line is silent: the answer's
// fault when bytes came that are not a good answer, else the plain hint.
std::string FormatSilenceText(const CLinkDiagnosis& answer, int nBaud);

// The lines that follow a failed receive's fixed message (BadData or
// BadCheckSum) at nBaud: what came, then, for damage at a speed above
// SAFE_LINE_BIT_RATE, the advice to lower both sides. Empty for other ends.
std::string FormatReceiveFailureCause(TransferEnd nEnd, const CLinkDiagnosis& answer, int nBaud);
