#include "dump/LinkCheckDlg.h"

#include "res/Resource.h"
#include "transfer/VeltrinView.h"

CLinkCheckDlg::CLinkCheckDlg(CVeltrinView* pView, CSerialPort& port,
                             const CLinkCheckSettings& settings)
    : CDialog(IDD_LINK_CHECK, pView), m_pView(pView), m_check(port, settings) {}

void CLinkCheckDlg::OnCancel() {
    // Queued: the check's end closes this dialog, which must not happen under its own handler.
    QMetaObject::invokeMethod(
        m_pView, [pView = m_pView] { pView->CancelLineExchange(); }, Qt::QueuedConnection);
}
