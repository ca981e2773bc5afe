#pragma once
// The modeless dialog shown while a link check has the line. It holds the
// check; Cancel only tells the view, which closes the dialog once the check
// is over.

#include "dump/LinkCheck.h"
#include "res/Dialog.h"

class CVeltrinView;

class CLinkCheckDlg : public CDialog {
    Q_OBJECT
public:
    CLinkCheckDlg(CVeltrinView* pView, CSerialPort& port, const CLinkCheckSettings& settings);

    CLinkCheck& GetCheck() { return m_check; }

protected:
    // Has the view cancel the check after this handler returns; the dialog stays open.
    void OnCancel() override;

private:
    CVeltrinView* m_pView; // where Cancel is reported; not owned
    CLinkCheck m_check;
};
