// The presenter's side of a receive's first request and of its failures:
// the wait that finds out which loader runs, and the answer watched so that
// a failure can say what came.

#include "desktop/VeltrinPresenter.h"

#include "res/Resource.h"
#include "res/StringTable.h"

bool CVeltrinPresenter::RequestNextBlock() {
    const bool bSent = CTransferController::RequestNextBlock();
    if (bSent) {
        m_answerWatch.OnRequestSent(m_clock(), GetRequestedCode(), IsFastRequest());
    }
    return bSent;
}

void CVeltrinPresenter::OnBytesReceived(const ByteVector& bytes) {
    m_answerWatch.OnBytes(bytes, m_clock());
}

void CVeltrinPresenter::OnLoaderFound(LoaderKind nKind) {
    StopLoaderProbe();
    m_strLoaderFound =
        nKind == LoaderKind::Fast
            ? FormatResString(IDS_LOADER_FAST)
            : FormatResString(IDS_LOADER_STANDARD, {std::to_string(FAST_PROBE_WAIT.count())});
    m_form.ShowStatus(GetStatusText());
}

void CVeltrinPresenter::ArmLoaderProbe() {
    if (IsProbingLoader()) {
        m_bLoaderProbeTimer = true;
        m_form.StartTimer(DesktopTimer::LoaderProbe, FAST_PROBE_WAIT);
    }
}

void CVeltrinPresenter::StopLoaderProbe() {
    if (m_bLoaderProbeTimer) {
        m_bLoaderProbeTimer = false;
        m_form.StopTimer(DesktopTimer::LoaderProbe);
    }
}

void CVeltrinPresenter::OnLoaderProbeTimer() {
    m_bLoaderProbeTimer = false;
    OnFastProbeUnanswered(); // nothing when the answer came or the receive ended meanwhile
}

void CVeltrinPresenter::ShowFailure(TransferEnd nEnd) {
    const std::string strText = LocalizeCoreMessage(GetFailureMessage(nEnd));
    const std::string strCause =
        FormatReceiveFailureCause(nEnd, m_answerWatch.Diagnose(), m_nLineBitRate);
    m_form.ShowMessageBox(strCause.empty() ? strText : strText + "\n" + strCause,
                          MessageTone::Plain);
}
