#include "loader/SendProgressDlgWin32.h"

#include "loader/SendProgress.h"
#include "res/Resource.h"
#include "serial/SerialPort.h"

#include <commctrl.h>

namespace {

constexpr UINT_PTR POLL_TIMER = 1;
constexpr UINT POLL_INTERVAL_MS = 100;

} // namespace

CSendProgressDlg::CSendProgressDlg(HWND hParent) : CDialog(IDD_SEND_PROGRESS, hParent) {}

BOOL CSendProgressDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    SetTimer(m_hWnd, POLL_TIMER, POLL_INTERVAL_MS, nullptr);
    return TRUE;
}

void CSendProgressDlg::OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent != POLL_TIMER) {
        return;
    }
    const int nRemaining = m_pPort->GetSendCount();
    SendDlgItemMessageW(m_hWnd, IDC_PROGRESS, PBM_SETPOS,
                        static_cast<WPARAM>(GetSendProgressPercent(m_nTotalBytes, nRemaining)), 0);
    if (nRemaining <= 0) {
        KillTimer(m_hWnd, POLL_TIMER);
        EndDialog(IDOK);
    }
}

void CSendProgressDlg::OnCancel() {
    KillTimer(m_hWnd, POLL_TIMER);
    m_pPort->ClearSendBuffer();
    EndDialog(IDCANCEL);
}
