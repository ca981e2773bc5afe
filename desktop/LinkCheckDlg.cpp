#include "desktop/LinkCheckDlg.h"

#include "desktop/VeltrinView.h"
#include "res/Resource.h"

#include <QCoreApplication>

CLinkCheckDlg::CLinkCheckDlg(CVeltrinView* pView)
    : CDialog(IDD_LINK_CHECK, pView), m_pView(pView) {}

void CLinkCheckDlg::OnCancel() {
    // Posted: the check's end closes this dialog, which must not happen under its own handler.
    QCoreApplication::postEvent(m_pView, new QEvent(WM_RECEIVE_CANCEL));
}
