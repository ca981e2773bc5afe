#include "desktop/ReceiveProgressDlg.h"

#include "desktop/VeltrinView.h"
#include "res/Resource.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>

CReceiveProgressDlg::CReceiveProgressDlg(CVeltrinView* pView)
    : CDialog(IDD_RECEIVE_PROGRESS, pView), m_progress(GetDlgItem<QProgressBar>(IDC_PROGRESS)),
      m_pView(pView) {}

void CReceiveProgressDlg::SetProgress(int nBytes) {
    m_progress->setValue(GetProgressPercent(nBytes, m_nTotalBytes));
}

void CReceiveProgressDlg::SetFigures(const std::string& strText) {
    GetDlgItem<QLabel>(IDC_FIGURES)->setText(QString::fromStdString(strText));
}

void CReceiveProgressDlg::OnCancel() {
    // Posted, so that the view abandons the transfer after this handler returns.
    QCoreApplication::postEvent(m_pView, new QEvent(WM_RECEIVE_CANCEL));
}
