#pragma once
// The About box (Win32 form): the icon, the name and the build's version.

#include "res/DialogWin32.h"

class CAboutDlg : public CDialog {
public:
    explicit CAboutDlg(HWND hParent);

protected:
    BOOL OnInitDialog() override;
};
