#pragma once
// The modeless dialog shown while a link check has the line (Win32 form).
// Cancel only tells the view, which closes the dialog once the check is over.

#include "res/DialogWin32.h"

class CLinkCheckDlg : public CDialog {
public:
    // hView: where Cancel is reported, as WM_RECEIVE_CANCEL.
    explicit CLinkCheckDlg(HWND hView);

protected:
    // Posts WM_RECEIVE_CANCEL to the view and leaves the dialog open.
    void OnCancel() override;

private:
    HWND m_hView;
};
