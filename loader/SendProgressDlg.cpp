#include "loader/SendProgressDlg.h"

#include "loader/SendProgress.h"
#include "res/Resource.h"
#include "serial/SerialPort.h"

#include <QProgressBar>
#include <QTimerEvent>

namespace {

constexpr int POLL_INTERVAL_MS = 100;

} // namespace

CSendProgressDlg::CSendProgressDlg(QWidget* pParent)
    : CDialog(IDD_SEND_PROGRESS, pParent), m_progress(GetDlgItem<QProgressBar>(IDC_PROGRESS)) {}

bool CSendProgressDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    m_timer.start(POLL_INTERVAL_MS, this);
    return true;
}

void CSendProgressDlg::timerEvent(QTimerEvent* pEvent) {
    if (pEvent->timerId() == m_timer.timerId()) {
        OnTimer();
    } else {
        CDialog::timerEvent(pEvent);
    }
}

void CSendProgressDlg::OnTimer() {
    const int nRemaining = m_pPort->GetSendCount();
    if (nRemaining <= 0) {
        EndDialog(IDOK);
    }
    m_progress->setValue(GetSendProgressPercent(m_nTotalBytes, nRemaining));
}

void CSendProgressDlg::OnCancel() {
    m_pPort->ClearSendBuffer();
    EndDialog(IDCANCEL);
}

void CSendProgressDlg::done(int nResult) {
    m_timer.stop();
    CDialog::done(nResult);
}
