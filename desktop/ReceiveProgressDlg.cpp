/*
 * Shows a receive's progress in Qt widgets and passes the user's clicks on to the view. The
 * setters write straight into the child widgets, while the button and Cancel only post events, so
 * the view decides what happens to the transfer.
 */
#include "desktop/ReceiveProgressDlg.h"

#include "desktop/VeltrinView.h"
#include "res/Resource.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

CReceiveProgressDlg::CReceiveProgressDlg(CVeltrinView* pView)
    : CDialog(IDD_RECEIVE_PROGRESS, pView), m_progress(GetDlgItem<QProgressBar>(IDC_PROGRESS)),
      m_pView(pView) {
    SetSilence({}); // shown only once the line has been silent
    connect(GetDlgItem<QPushButton>(IDC_CHECK_LINE), &QPushButton::clicked, this,
            &CReceiveProgressDlg::OnCheckLine);
}

void CReceiveProgressDlg::SetProgress(int nBytes) {
    // The total is read afresh at each call, so m_nTotalBytes must be set before the first one.
    m_progress->setValue(GetProgressPercent(nBytes, m_nTotalBytes));
}

void CReceiveProgressDlg::SetFigures(const std::string& strText) {
    GetDlgItem<QLabel>(IDC_FIGURES)->setText(QString::fromStdString(strText));
}

void CReceiveProgressDlg::SetHeading(const std::string& strText) {
    GetDlgItem<QLabel>(IDC_HEADING)->setText(QString::fromStdString(strText));
}

void CReceiveProgressDlg::SetSilence(const std::string& strText) {
    auto* pLine = GetDlgItem<QLabel>(IDC_SILENCE);
    pLine->setText(QString::fromStdString(strText));
    pLine->setVisible(!strText.empty());
    // The button follows the text, so it can be clicked only while the silence is being told.
    GetDlgItem(IDC_CHECK_LINE)->setVisible(!strText.empty());
}

void CReceiveProgressDlg::OnCheckLine() {
    // Qt's event queue takes ownership of the event and deletes it after delivery.
    QCoreApplication::postEvent(m_pView, new QEvent(WM_CHECK_LINE_SILENT));
}

void CReceiveProgressDlg::OnCancel() {
    // Posted, so that the view abandons the transfer after this handler returns.
    QCoreApplication::postEvent(m_pView, new QEvent(WM_RECEIVE_CANCEL));
}
