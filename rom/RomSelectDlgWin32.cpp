#include "rom/RomSelectDlgWin32.h"

#include "res/Resource.h"
#include "win32/WinText.h"

CRomSelectDlg::CRomSelectDlg(HWND hParent) : CDialog(IDD_ROM_SELECT, hParent) {}

BOOL CRomSelectDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    for (RomSetKind kind = 0; kind < ROM_SET_KIND_COUNT; ++kind) {
        SendDlgItemMessageW(m_hWnd, IDC_KIND_LIST, LB_ADDSTRING, 0,
                            reinterpret_cast<LPARAM>(ToWide(GetRomSetLabel(kind)).c_str()));
    }
    SendDlgItemMessageW(m_hWnd, IDC_KIND_LIST, LB_SETCURSEL, 0, 0);
    FillFileList();
    return TRUE;
}

void CRomSelectDlg::OnCommand(int nId, int nCode) {
    if (nId == IDC_KIND_LIST && nCode == LBN_SELCHANGE) {
        FillFileList();
    }
}

std::optional<RomSetKind> CRomSelectDlg::GetSelectedKind() const {
    const LRESULT nRow = SendDlgItemMessageW(m_hWnd, IDC_KIND_LIST, LB_GETCURSEL, 0, 0);
    if (nRow == LB_ERR) {
        return std::nullopt;
    }
    return static_cast<RomSetKind>(nRow);
}

void CRomSelectDlg::FillFileList() {
    HWND hFiles = GetDlgItem(IDC_FILE_LIST);
    SendMessageW(hFiles, LB_RESETCONTENT, 0, 0);
    const std::optional<RomSetKind> kind = GetSelectedKind();
    if (!kind.has_value()) {
        return;
    }
    for (int row = 0; row < GetRomSetFileCount(*kind); ++row) {
        const std::wstring strName = ToWide(GetRomFileName(GetRomSetFileType(*kind, row)));
        SendMessageW(hFiles, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(strName.c_str()));
    }
    SendMessageW(hFiles, LB_SETSEL, TRUE, static_cast<LPARAM>(-1));
}

void CRomSelectDlg::OnOK() {
    m_selectedTypes.clear();
    const std::optional<RomSetKind> kind = GetSelectedKind();
    if (!kind.has_value()) {
        return; // no family: the dialog stays open
    }
    for (int row = 0; row < GetRomSetFileCount(*kind); ++row) {
        if (SendDlgItemMessageW(m_hWnd, IDC_FILE_LIST, LB_GETSEL, static_cast<WPARAM>(row), 0) >
            0) {
            m_selectedTypes.push_back(GetRomSetFileType(*kind, row));
        }
    }
    CDialog::OnOK();
}
