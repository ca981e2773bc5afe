/*
 * Turns a table entry for a dialog into an in-memory DLGTEMPLATEEX and runs a window from it,
 * modal or modeless. The constructor builds the bytes and keeps them in m_template, which DoModal
 * or Create hands to Windows together with the object's own address. DialogProc receives that
 * address in WM_INITDIALOG, stores it in the window and sets m_hWnd, and from then on turns
 * messages into calls of the virtual handlers. The window holds a bare pointer to the object, so
 * the object must outlive it. WM_NCDESTROY clears m_hWnd again.
 */
#include "res/DialogWin32.h"

#include "res/DialogTemplate.h"
#include "res/Resource.h"
#include "res/ResourceWin32.h"
#include "win32/WinText.h"

#include <commctrl.h>

#include <cstring>
#include <string_view>

namespace {

// Class ordinals of the predefined controls.
constexpr WORD BUTTON_CLASS = 0x0080;
constexpr WORD STATIC_CLASS = 0x0082;
constexpr WORD LISTBOX_CLASS = 0x0083;
constexpr WORD COMBOBOX_CLASS = 0x0085;

// Appends the template's fields in call order to one byte buffer. Nothing is padded unless
// AlignDWord is called, so the order and width of the calls are the binary layout.
class CTemplateWriter {
public:
    void Word(WORD nValue) { Bytes(&nValue, sizeof nValue); }
    void DWord(DWORD nValue) { Bytes(&nValue, sizeof nValue); }
    // Writes a zero-terminated UTF-16 string. A null pointer still writes the terminator, because
    // the reader expects the field to be there.
    void Text(const char* pszUtf8) {
        const std::wstring strText = ToWide(pszUtf8 != nullptr ? pszUtf8 : "");
        for (wchar_t ch : strText) {
            Word(static_cast<WORD>(ch));
        }
        Word(0);
    }
    // The word 0xFFFF tells the dialog manager that a class ordinal follows instead of a class
    // name.
    void Ordinal(WORD nOrdinal) {
        Word(0xFFFF);
        Word(nOrdinal);
    }
    // Pads with zero bytes to a multiple of 4 counted from the template's start: at 26 bytes it
    // adds 2, at 28 none.
    void AlignDWord() {
        while (m_bytes.size() % 4 != 0) {
            m_bytes.push_back(0);
        }
    }
    // Moves the buffer out, so this is the writer's last call.
    std::vector<BYTE> Take() { return std::move(m_bytes); }

private:
    void Bytes(const void* pData, std::size_t nSize) {
        const auto* p = static_cast<const BYTE*>(pData);
        m_bytes.insert(m_bytes.end(), p, p + nSize);
    }
    std::vector<BYTE> m_bytes;
};

// Maps the table's own style flags and the control's kind to window styles. Scroll bar and
// multiple selection flags count for a list box alone; a combo box gets its vertical scroll bar
// regardless.
DWORD GetControlStyle(const CDialogControl& control) {
    DWORD nStyle = WS_CHILD | WS_VISIBLE;
    if ((control.nStyle & DS_TABSTOP) != 0) {
        nStyle |= WS_TABSTOP;
    }
    switch (control.nKind) {
    case DialogControlKind::DefPushButton:
        return nStyle | BS_DEFPUSHBUTTON;
    case DialogControlKind::PushButton:
        return nStyle | BS_PUSHBUTTON;
    case DialogControlKind::Label:
        return nStyle | SS_LEFT;
    case DialogControlKind::ListBox:
        nStyle |= WS_BORDER | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT;
        if ((control.nStyle & DS_MULTISEL) != 0) {
            nStyle |= LBS_MULTIPLESEL;
        }
        if ((control.nStyle & DS_VSCROLL) != 0) {
            nStyle |= WS_VSCROLL;
        }
        if ((control.nStyle & DS_HSCROLL) != 0) {
            nStyle |= WS_HSCROLL;
        }
        return nStyle;
    case DialogControlKind::ComboBox:
        return nStyle | CBS_DROPDOWNLIST | WS_VSCROLL;
    case DialogControlKind::Progress:
        return nStyle | WS_BORDER;
    case DialogControlKind::Icon:
        return nStyle | SS_ICON;
    }
    return nStyle;
}

void WriteControlClass(CTemplateWriter& out, DialogControlKind nKind) {
    switch (nKind) {
    case DialogControlKind::DefPushButton:
    case DialogControlKind::PushButton:
        out.Ordinal(BUTTON_CLASS);
        return;
    case DialogControlKind::ListBox:
        out.Ordinal(LISTBOX_CLASS);
        return;
    case DialogControlKind::ComboBox:
        out.Ordinal(COMBOBOX_CLASS);
        return;
    // The progress bar has no predefined ordinal and goes by its class name. The common controls
    // must have registered that class before the dialog is created, or creation fails.
    case DialogControlKind::Progress:
        out.Text("msctls_progress32");
        return;
    case DialogControlKind::Label:
    case DialogControlKind::Icon:
        break;
    }
    // Labels and icons share the static class; SS_LEFT or SS_ICON from GetControlStyle tells them
    // apart.
    out.Ordinal(STATIC_CLASS);
}

} // namespace

std::vector<BYTE> BuildDialogTemplate(int nId) {
    const CDialogTemplate* pTemplate = FindDialogTemplate(nId);
    if (pTemplate == nullptr) {
        return {};
    }
    CTemplateWriter out;
    out.Word(1);      // dlgVer
    out.Word(0xFFFF); // signature: DLGTEMPLATEEX
    out.DWord(0);     // helpID
    out.DWord(0);     // exStyle
    out.DWord(DS_SETFONT | DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU);
    // Must equal the number of items the loop below writes, since the dialog manager reads that
    // many.
    out.Word(static_cast<WORD>(pTemplate->controls.size()));
    // x and y stay 0 because DS_CENTER places the dialog.
    out.Word(0);
    out.Word(0);
    out.Word(static_cast<WORD>(pTemplate->cx));
    out.Word(static_cast<WORD>(pTemplate->cy));
    out.Word(0); // no menu
    out.Word(0); // the standard dialog class
    out.Text(pTemplate->pszCaption);
    // Point size, weight, italic with character set, and face are read because the style above has
    // DS_SETFONT; without that flag these fields must go too.
    out.Word(static_cast<WORD>(pTemplate->nPointSize));
    out.Word(FW_NORMAL);
    // Italic 0, then the character set: the Japanese face's, or the system's for its own face.
    const bool bSystemFace = std::strcmp(pTemplate->pszFace, SYSTEM_DIALOG_FACE) == 0;
    // Two byte fields written as one little-endian word: SHIFTJIS_CHARSET, 0x80, becomes 0x8000
    // and is stored as 00 80, italic first.
    out.Word(static_cast<WORD>((bSystemFace ? DEFAULT_CHARSET : SHIFTJIS_CHARSET) << 8));
    out.Text(pTemplate->pszFace);
    for (const CDialogControl& control : pTemplate->controls) {
        // Each item must begin on a DWORD boundary, and the strings before it can end on any even
        // offset.
        out.AlignDWord();
        out.DWord(0); // helpID
        out.DWord(0); // exStyle
        out.DWord(GetControlStyle(control));
        out.Word(static_cast<WORD>(control.x));
        out.Word(static_cast<WORD>(control.y));
        out.Word(static_cast<WORD>(control.cx));
        out.Word(static_cast<WORD>(control.cy));
        // The extended format has a 32-bit id, so IDC_STATIC, -1, is written as 0xFFFFFFFF.
        out.DWord(static_cast<DWORD>(control.nId));
        WriteControlClass(out, control.nKind);
        out.Text(control.pszText);
        out.Word(0); // no creation data
    }
    return out.Take();
}

CDialog::CDialog(int nIDTemplate, HWND hParent)
    : m_nIDTemplate(nIDTemplate), m_hParent(hParent), m_template(BuildDialogTemplate(nIDTemplate)) {
}

// A modal window is gone once DoModal returns, so just a modeless one can be left. Messages sent
// while it is destroyed reach CDialog's own handlers, as the derived part no longer exists.
CDialog::~CDialog() {
    if (m_bModeless && m_hWnd != nullptr) {
        ::DestroyWindow(m_hWnd);
    }
}

// Blocks until EndDialog and returns the result given there, or -1 when the dialog could not be
// created.
INT_PTR CDialog::DoModal() {
    return DialogBoxIndirectParamW(GetModuleHandleW(nullptr),
                                   reinterpret_cast<LPCDLGTEMPLATEW>(m_template.data()), m_hParent,
                                   DialogProc, reinterpret_cast<LPARAM>(this));
}

bool CDialog::Create() {
    // Set before the window exists, so that an EndDialog called from OnInitDialog already takes
    // the modeless path.
    m_bModeless = true;
    CreateDialogIndirectParamW(GetModuleHandleW(nullptr),
                               reinterpret_cast<LPCDLGTEMPLATEW>(m_template.data()), m_hParent,
                               DialogProc, reinterpret_cast<LPARAM>(this));
    // DialogProc sets m_hWnd during the creation call. It is null here if creation failed or if
    // the dialog closed itself while initialising.
    if (m_hWnd == nullptr) {
        return false;
    }
    // The template lacks WS_VISIBLE, and unlike a modal dialog a modeless one is not shown by the
    // system.
    ShowWindow(m_hWnd, SW_SHOW);
    return true;
}

// A modeless window has to be destroyed directly, and nResult is then dropped; ::EndDialog serves
// modal dialogs.
void CDialog::EndDialog(int nResult) {
    if (m_bModeless) {
        ::DestroyWindow(m_hWnd);
    } else {
        ::EndDialog(m_hWnd, nResult);
    }
}

BOOL CDialog::OnInitDialog() {
    // Rows of the combo boxes and the application's icon come from the template.
    const CDialogTemplate* pTemplate = FindDialogTemplate(m_nIDTemplate);
    for (const CDialogControl& control : pTemplate->controls) {
        if (control.nKind == DialogControlKind::ComboBox) {
            for (const char* pszItem : control.items) {
                // The combo box copies the text, so the temporary wide string needs to live for
                // this call alone.
                SendDlgItemMessageW(m_hWnd, control.nId, CB_ADDSTRING, 0,
                                    reinterpret_cast<LPARAM>(ToWide(pszItem).c_str()));
            }
        } else if (control.nKind == DialogControlKind::Icon) {
            for (HWND hIcon = ::GetWindow(m_hWnd, GW_CHILD); hIcon != nullptr;
                 hIcon = ::GetWindow(hIcon, GW_HWNDNEXT)) {
                if ((GetWindowLongW(hIcon, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
                    SendMessageW(hIcon, STM_SETICON, reinterpret_cast<WPARAM>(GetAppIcon(32)), 0);
                }
            }
        }
    }
    // Comes after the rows are added, so that DoDataExchange can select one of them.
    UpdateData(false);
    // TRUE lets the system put the focus on the first control that takes it.
    return TRUE;
}

void CDialog::DoDataExchange(bool) {}

void CDialog::OnOK() {
    // Must precede EndDialog, which destroys a modeless dialog's controls at once.
    UpdateData(true);
    EndDialog(IDOK);
}

void CDialog::OnCancel() {
    EndDialog(IDCANCEL);
}

void CDialog::OnCommand(int, int) {}

void CDialog::OnTimer(UINT_PTR) {}

INT_PTR CALLBACK CDialog::DialogProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam) {
    if (nMsg == WM_INITDIALOG) {
        auto* pDlg = reinterpret_cast<CDialog*>(lParam);
        SetWindowLongPtrW(hWnd, DWLP_USER, lParam);
        pDlg->m_hWnd = hWnd;
        return pDlg->OnInitDialog();
    }
    // Messages such as WM_SETFONT arrive before WM_INITDIALOG, while the stored pointer is still
    // null; they are left to the default handling.
    auto* pDlg = reinterpret_cast<CDialog*>(GetWindowLongPtrW(hWnd, DWLP_USER));
    if (pDlg == nullptr) {
        return FALSE;
    }
    switch (nMsg) {
    case WM_COMMAND: {
        // The low word is the control's id, the high word its notification: 0x000203E9 is code 2
        // from control 1001.
        const int nId = LOWORD(wParam);
        if (nId == IDOK) {
            pDlg->OnOK();
        } else if (nId == IDCANCEL) {
            pDlg->OnCancel();
        } else {
            pDlg->OnCommand(nId, HIWORD(wParam));
        }
        return TRUE;
    }
    case WM_TIMER:
        pDlg->OnTimer(wParam);
        return TRUE;
    // The window's last message. Clearing the handle keeps the destructor from destroying the
    // window a second time.
    case WM_NCDESTROY:
        pDlg->m_hWnd = nullptr;
        return FALSE;
    default:
        return FALSE;
    }
}
