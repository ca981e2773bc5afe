/*
 * Shows a receive's progress in the controls of a Win32 dialog, turning UTF-8 texts into wide ones
 * on the way. The button and Cancel only post messages to the view, which acts on them later from
 * its own message loop.
 */
#include "desktop/ReceiveProgressDlgWin32.h"

#include "desktop/VeltrinViewWin32.h"
#include "res/Resource.h"
#include "transfer/TransferController.h"
#include "win32/WinText.h"

#include <commctrl.h>

CReceiveProgressDlg::CReceiveProgressDlg(HWND hView)
    : CDialog(IDD_RECEIVE_PROGRESS, hView), m_hView(hView) {}

void CReceiveProgressDlg::SetProgress(int nBytes) {
    const int nPercent = GetProgressPercent(nBytes, m_nTotalBytes);
    // A progress bar's default range is 0 to 100, so the per cent can serve as the position.
    SendDlgItemMessageW(m_hWnd, IDC_PROGRESS, PBM_SETPOS, static_cast<WPARAM>(nPercent), 0);
}

void CReceiveProgressDlg::SetFigures(const std::string& strText) {
    SetDlgItemTextW(m_hWnd, IDC_FIGURES, ToWide(strText).c_str());
}

BOOL CReceiveProgressDlg::OnInitDialog() {
    const BOOL bResult = CDialog::OnInitDialog();
    // Done here and not in the constructor because the controls exist only once the dialog's
    // window has been created.
    SetSilence({}); // shown only once the line has been silent
    return bResult;
}

void CReceiveProgressDlg::SetHeading(const std::string& strText) {
    SetDlgItemTextW(m_hWnd, IDC_HEADING, ToWide(strText).c_str());
}

void CReceiveProgressDlg::SetSilence(const std::string& strText) {
    SetDlgItemTextW(m_hWnd, IDC_SILENCE, ToWide(strText).c_str());
    const int nShow = strText.empty() ? SW_HIDE : SW_SHOW;
    ShowWindow(GetDlgItem(IDC_SILENCE), nShow);
    ShowWindow(GetDlgItem(IDC_CHECK_LINE), nShow);
}

void CReceiveProgressDlg::OnCommand(int nId, int nCode) {
    // Other notifications and other controls are ignored.
    if (nId == IDC_CHECK_LINE && nCode == BN_CLICKED) {
        PostMessageW(m_hView, WM_CHECK_LINE_SILENT, 0, 0);
    }
}

void CReceiveProgressDlg::OnCancel() {
    // Posted, so that the view abandons the transfer after this handler returns.
    PostMessageW(m_hView, WM_RECEIVE_CANCEL, 0, 0);
}
