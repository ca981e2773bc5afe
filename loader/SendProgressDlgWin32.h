#pragma once
// Shows how much of the loader text has gone out, by polling the port's
// count of unsent bytes while the dialog is open, until it reaches 0 or the
// user cancels (Win32 form).

#include "res/DialogWin32.h"

class CSerialPort;

class CSendProgressDlg : public CDialog {
public:
    explicit CSendProgressDlg(HWND hParent);

    CSerialPort* m_pPort = nullptr; // the port whose queue is watched; not owned
    int m_nTotalBytes = 0;          // bytes queued by the command, the 100 % mark

protected:
    BOOL OnInitDialog() override;
    // Drops the rest of the queue and ends the dialog with IDCANCEL.
    void OnCancel() override;
    void OnTimer(UINT_PTR nIDEvent) override;
};
