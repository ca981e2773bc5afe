#pragma once
// The About box: the icon and the program's name with its version.

#include "res/Dialog.h"

class CAboutDlg : public CDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* pParent);

protected:
    bool OnInitDialog() override;
};
