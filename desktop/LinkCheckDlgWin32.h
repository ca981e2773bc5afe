#pragma once
// The modeless dialog shown while a link check has the line (Win32 form). It
// holds the check; Cancel only tells the view, which closes the dialog once
// the check is over.

#include "dump/LinkCheck.h"
#include "res/DialogWin32.h"

class CLinkCheckDlg : public CDialog {
public:
    // hView: where Cancel is reported, as WM_RECEIVE_CANCEL.
    CLinkCheckDlg(HWND hView, CSerialPort& port, const CLinkCheckSettings& settings);

    CLinkCheck& GetCheck() { return m_check; }

protected:
    // Posts WM_RECEIVE_CANCEL to the view and leaves the dialog open.
    void OnCancel() override;

private:
    HWND m_hView;
    CLinkCheck m_check;
};
