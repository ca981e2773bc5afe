#include "serial/CommSettingsDlgWin32.h"

#include "res/Resource.h"
#include "win32/WinText.h"

#include <algorithm>

CCommSettingsDlg::CCommSettingsDlg(HWND hParent, std::vector<std::string> otherPorts)
    : CDialog(IDD_COMM_SETTINGS, hParent), m_otherPorts(std::move(otherPorts)) {}

BOOL CCommSettingsDlg::OnInitDialog() {
    HWND hPort = GetDlgItem(IDC_PORT);
    for (const std::string& strPort : m_otherPorts) {
        SendMessageW(hPort, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(ToWide(strPort).c_str()));
    }
    // A device name longer than "COM4" widens the open list rather than being cut.
    HDC hDC = GetDC(hPort);
    HGDIOBJ hOldFont =
        SelectObject(hDC, reinterpret_cast<HGDIOBJ>(SendMessageW(hPort, WM_GETFONT, 0, 0)));
    int nWidth = 0;
    for (const std::string& strPort : m_otherPorts) {
        const std::wstring strText = ToWide(strPort);
        SIZE size{};
        GetTextExtentPoint32W(hDC, strText.c_str(), static_cast<int>(strText.size()), &size);
        nWidth = std::max(nWidth, static_cast<int>(size.cx) + GetSystemMetrics(SM_CXVSCROLL) + 8);
    }
    SelectObject(hDC, hOldFont);
    ReleaseDC(hPort, hDC);
    SendMessageW(hPort, CB_SETDROPPEDWIDTH, static_cast<WPARAM>(nWidth), 0);
    return CDialog::OnInitDialog();
}

void CCommSettingsDlg::DoDataExchange(bool bSave) {
    if (bSave) {
        m_nPort = static_cast<int>(SendDlgItemMessageW(m_hWnd, IDC_PORT, CB_GETCURSEL, 0, 0));
        m_nBaudRate =
            static_cast<int>(SendDlgItemMessageW(m_hWnd, IDC_BAUD_RATE, CB_GETCURSEL, 0, 0));
    } else {
        SendDlgItemMessageW(m_hWnd, IDC_PORT, CB_SETCURSEL, static_cast<WPARAM>(m_nPort), 0);
        SendDlgItemMessageW(m_hWnd, IDC_BAUD_RATE, CB_SETCURSEL, static_cast<WPARAM>(m_nBaudRate),
                            0);
    }
}
