#pragma once
// A Win32 dialog built from its template in res/: a DLGTEMPLATEEX made in
// memory at run time, so that both forms read the same table. OK and Cancel,
// Enter, Esc and the close box go through OnOK and OnCancel.

#include "win32/Windows.h"

#include <string>
#include <vector>

// The DLGTEMPLATEEX of template nId; empty when there is none.
std::vector<BYTE> BuildDialogTemplate(int nId);

class CDialog {
public:
    CDialog(int nIDTemplate, HWND hParent);
    virtual ~CDialog();
    CDialog(const CDialog&) = delete;
    CDialog& operator=(const CDialog&) = delete;

    // Runs the dialog modally: IDOK or IDCANCEL.
    INT_PTR DoModal();
    // Shows the dialog modeless; the owner's message loop passes it its keys.
    bool Create();
    HWND GetSafeHwnd() const { return m_hWnd; }
    HWND GetDlgItem(int nId) const { return ::GetDlgItem(m_hWnd, nId); }

protected:
    // Before the dialog is first shown: fills the controls from the members.
    virtual BOOL OnInitDialog();
    // Moves data between the members and the controls; bSave reads the controls.
    virtual void DoDataExchange(bool bSave);
    // Reads the controls and ends the dialog with IDOK.
    virtual void OnOK();
    // Ends the dialog with IDCANCEL.
    virtual void OnCancel();
    // A command other than OK and Cancel (nCode: the control's notification).
    virtual void OnCommand(int nId, int nCode);
    virtual void OnTimer(UINT_PTR nIDEvent);

    void UpdateData(bool bSave) { DoDataExchange(bSave); }
    void EndDialog(int nResult);

    HWND m_hWnd = nullptr;

private:
    static INT_PTR CALLBACK DialogProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam);

    int m_nIDTemplate;
    HWND m_hParent;
    bool m_bModeless = false;
    std::vector<BYTE> m_template;
};
