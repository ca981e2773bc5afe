/*
 * Watches the answer to a receive's latest request and words what it shows. CReceiveAnswerWatch
 * gathers the bytes of one exchange and has DiagnoseLink judge them on demand. FormatAnswerText
 * words that diagnosis, and the texts for a silent line and for a failed receive are both built on
 * it.
 */
#include "desktop/ReceiveDiagnosis.h"

#include "res/Resource.h"
#include "res/StringTable.h"

#include <string_view>

void CReceiveAnswerWatch::OnRequestSent(LinkClock::time_point now, RomBlockCode nCode,
                                        bool bFastRequest) {
    // Replaces the previous exchange together with the bytes it had gathered.
    m_answer.emplace(now, nCode, bFastRequest);
}

void CReceiveAnswerWatch::OnBytes(const ByteVector& bytes, LinkClock::time_point now) {
    // Bytes that arrive before any request are dropped.
    if (m_answer) {
        m_answer->OnBytes(
            std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), now);
    }
}

CLinkDiagnosis CReceiveAnswerWatch::Diagnose() const {
    return DiagnoseLink(m_answer ? m_answer->GetObservation() : CLinkObservation{});
}

std::string FormatAnswerText(const CLinkDiagnosis& answer, int nBaud) {
    switch (answer.nVerdict) {
    case LinkVerdict::NoAnswer:
        return FormatResString(IDS_ANSWER_NOTHING);
    case LinkVerdict::Garbled:
        switch (answer.nGarbleCause) {
        case GarbleCause::SpeedsDiffer:
            return FormatResString(IDS_ANSWER_SPEED_DIFFERS, {std::to_string(nBaud)});
        case GarbleCause::DataBitsDiffer:
            return FormatResString(IDS_ANSWER_DATA_BITS);
        case GarbleCause::OwnRequestEchoed:
            return FormatResString(IDS_ANSWER_ECHOED);
        }
        break;
    case LinkVerdict::Stalled:
        return FormatResString(IDS_ANSWER_STALLED);
    case LinkVerdict::Ok:
        // Bytes that look good to the diagnosis are still worded as a damaged block, since this
        // text explains a failure. FormatSilenceText therefore takes Ok out before it calls here.
        return FormatResString(IDS_ANSWER_BLOCK_DAMAGED);
    }
    return {};
}

std::string FormatSilenceText(const CLinkDiagnosis& answer, int nBaud) {
    if (answer.nVerdict == LinkVerdict::NoAnswer || answer.nVerdict == LinkVerdict::Ok) {
        return LoadResString(IDS_NO_ANSWER);
    }
    return FormatAnswerText(answer, nBaud);
}

std::string FormatReceiveFailureCause(TransferEnd nEnd, const CLinkDiagnosis& answer, int nBaud) {
    if (nEnd != TransferEnd::BadData && nEnd != TransferEnd::BadCheckSum) {
        return {};
    }
    std::string strText = FormatAnswerText(answer, nBaud);
    // Damage on the line, not an echo and not a machine that stopped: a
    // lower speed is the cure the user can try.
    const bool bDamaged =
        nEnd == TransferEnd::BadCheckSum || (answer.nVerdict == LinkVerdict::Garbled &&
                                             answer.nGarbleCause != GarbleCause::OwnRequestEchoed);
    // At 9600 itself no advice is given, as there is nothing lower to fall back to; at 19200 the
    // line names 19200 and 9600.
    if (bDamaged && nBaud > SAFE_LINE_BIT_RATE) {
        strText += "\n";
        strText += FormatResString(IDS_ANSWER_LOWER_SPEED,
                                   {std::to_string(nBaud), std::to_string(SAFE_LINE_BIT_RATE)});
    }
    return strText;
}
