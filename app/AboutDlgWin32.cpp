#include "app/AboutDlgWin32.h"

#include "res/Resource.h"
#include "win32/WinText.h"

#include "VeltrinVersion.h"

CAboutDlg::CAboutDlg(HWND hParent) : CDialog(IDD_ABOUTBOX, hParent) {}

BOOL CAboutDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // The version comes from the build, the same data the core reports.
    wchar_t szText[128] = {};
    GetDlgItemTextW(m_hWnd, IDC_VERSION, szText, static_cast<int>(std::size(szText)));
    SetDlgItemTextW(m_hWnd, IDC_VERSION, (szText + ToWide(VELTRIN_VERSION_TEXT)).c_str());
    return TRUE;
}
