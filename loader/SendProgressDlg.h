#pragma once
// Shows how much of the loader text has gone out, by polling the port's
// count of unsent bytes, until it reaches 0 or the user cancels.

#include "res/Dialog.h"

#include <QBasicTimer>

class CSerialPort;
class QProgressBar;

class CSendProgressDlg : public CDialog {
    Q_OBJECT
public:
    explicit CSendProgressDlg(QWidget* pParent);

    CSerialPort* m_pPort = nullptr; // the port whose queue is watched; not owned
    int m_nTotalBytes = 0;          // bytes queued by the command, the 100 % mark

    void done(int nResult) override;

protected:
    bool OnInitDialog() override;
    // Drops the rest of the queue and ends the dialog with IDCANCEL.
    void OnCancel() override;
    void timerEvent(QTimerEvent* pEvent) override;
    void OnTimer();

private:
    QProgressBar* m_progress;
    QBasicTimer m_timer;
};
