#pragma once
// The modeless dialog shown while a link check has the line. Cancel only
// tells the view, which closes the dialog once the check is over.

#include "res/Dialog.h"

class CVeltrinView;

class CLinkCheckDlg : public CDialog {
    Q_OBJECT
public:
    explicit CLinkCheckDlg(CVeltrinView* pView);

protected:
    // Posts WM_RECEIVE_CANCEL to the view and leaves the dialog open.
    void OnCancel() override;

private:
    CVeltrinView* m_pView; // where Cancel is reported; not owned
};
