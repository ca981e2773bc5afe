#include "desktop/LinkCheckDlgWin32.h"

#include "desktop/VeltrinViewWin32.h"
#include "res/Resource.h"

CLinkCheckDlg::CLinkCheckDlg(HWND hView) : CDialog(IDD_LINK_CHECK, hView), m_hView(hView) {}

void CLinkCheckDlg::OnCancel() {
    // Posted: the check's end closes this dialog, which must not happen under its own handler.
    PostMessageW(m_hView, WM_RECEIVE_CANCEL, 0, 0);
}
