#include "app/MainFrameWin32.h"

#include "app/AboutDlgWin32.h"
#include "desktop/TransferCommands.h"
#include "desktop/VeltrinViewWin32.h"
#include "res/MainFrameResource.h"
#include "res/Resource.h"
#include "res/ResourceWin32.h"
#include "win32/WinText.h"

#include <commctrl.h>

#include <vector>

namespace {

constexpr const wchar_t* FRAME_CLASS = L"VeltrinFrame";

constexpr int s_indicatorIds[] = {ID_INDICATOR_KANA, ID_INDICATOR_CAPS, ID_INDICATOR_NUM,
                                  ID_INDICATOR_SCRL};

void RegisterFrameClass() {
    static const bool s_bRegistered = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = DefWindowProcW; // replaced once the object is attached
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hIcon = GetAppIcon(32);
        wc.hIconSm = GetAppIcon(16);
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        wc.lpszClassName = FRAME_CLASS;
        return RegisterClassExW(&wc) != 0;
    }();
    (void)s_bRegistered;
}

bool IsWindowShown(HWND hWnd) {
    return (GetWindowLongW(hWnd, GWL_STYLE) & WS_VISIBLE) != 0;
}

} // namespace

CMainFrame::CMainFrame() = default;

CMainFrame::~CMainFrame() {
    if (m_hWnd != nullptr) {
        SetWindowLongPtrW(m_hWnd, GWLP_USERDATA, 0);
        DestroyWindow(m_hWnd);
    }
    if (m_hAccel != nullptr) {
        DestroyAcceleratorTable(m_hAccel);
    }
}

bool CMainFrame::Create(CVeltrinView& view) {
    RegisterFrameClass();
    m_pView = &view;
    m_hWnd = CreateWindowExW(0, FRAME_CLASS, LoadResStringW(AFX_IDS_APP_TITLE).c_str(),
                             WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 640, 480, nullptr,
                             CreateMainMenu(), GetModuleHandleW(nullptr), nullptr);
    if (m_hWnd == nullptr) {
        return false;
    }
    SetWindowLongPtrW(m_hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongPtrW(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(WindowProc));
    OnCreate();
    if (!view.Create(m_hWnd)) {
        return false;
    }
    RecalcLayout();
    OnUpdateCommands();
    return true;
}

void CMainFrame::OnCreate() {
    CreateToolBar();
    CreateStatusBar();
    // The window has a single pane, so the pane-switching keys have nowhere
    // to go: they are taken and do nothing.
    m_hAccel = CreateMainAccelerators();
    CheckMenuItem(GetMenu(m_hWnd), ID_VIEW_TOOLBAR, MF_CHECKED);
    CheckMenuItem(GetMenu(m_hWnd), ID_VIEW_STATUS_BAR, MF_CHECKED);
}

void CMainFrame::CreateToolBar() {
    m_hToolBar = CreateWindowExW(0, TOOLBARCLASSNAMEW, nullptr,
                                 WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT | TBSTYLE_TOOLTIPS | CCS_TOP,
                                 0, 0, 0, 0, m_hWnd, nullptr, GetModuleHandleW(nullptr), nullptr);
    SendMessageW(m_hToolBar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    HIMAGELIST hImages =
        ImageList_Create(TOOLBAR_IMAGE_WIDTH, TOOLBAR_IMAGE_HEIGHT, ILC_COLOR32 | ILC_MASK, 3, 0);
    HBITMAP hStrip = CreateToolbarBitmap();
    ImageList_AddMasked(hImages, hStrip, TOOLBAR_MASK_COLOUR);
    DeleteObject(hStrip);
    SendMessageW(m_hToolBar, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(hImages));
    std::vector<TBBUTTON> buttons;
    for (const CToolbarButton& button : GetToolbarButtons()) {
        TBBUTTON tb{};
        if (button.nId == ID_SEPARATOR) {
            tb.fsStyle = BTNS_SEP;
        } else {
            tb.iBitmap = button.nImage;
            tb.idCommand = button.nId;
            tb.fsState = TBSTATE_ENABLED;
            tb.fsStyle = BTNS_BUTTON;
            m_toolTips[button.nId] = GetCommandTexts(button.nId).second;
        }
        buttons.push_back(tb);
    }
    SendMessageW(m_hToolBar, TB_ADDBUTTONSW, buttons.size(),
                 reinterpret_cast<LPARAM>(buttons.data()));
    SendMessageW(m_hToolBar, TB_AUTOSIZE, 0, 0);
}

void CMainFrame::CreateStatusBar() {
    m_hStatusBar =
        CreateWindowExW(0, STATUSCLASSNAMEW, nullptr, WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP, 0, 0,
                        0, 0, m_hWnd, nullptr, GetModuleHandleW(nullptr), nullptr);
    SetStatusText(GetIdleText());
}

void CMainFrame::SetStatusText(const std::wstring& strText) {
    SendMessageW(m_hStatusBar, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(strText.c_str()));
}

std::wstring CMainFrame::GetIdleText() const {
    const std::string strStatus = m_pView != nullptr ? m_pView->GetStatusText() : std::string();
    return strStatus.empty() ? LoadResStringW(AFX_IDS_IDLEMESSAGE) : ToWide(strStatus);
}

void CMainFrame::RecalcLayout() {
    RECT client{};
    GetClientRect(m_hWnd, &client);
    int nTop = 0;
    int nBottom = client.bottom;
    if (IsWindowShown(m_hToolBar)) {
        SendMessageW(m_hToolBar, TB_AUTOSIZE, 0, 0);
        RECT rc{};
        GetWindowRect(m_hToolBar, &rc);
        nTop = rc.bottom - rc.top;
    }
    if (IsWindowShown(m_hStatusBar)) {
        SendMessageW(m_hStatusBar, WM_SIZE, 0, 0);
        RECT rc{};
        GetWindowRect(m_hStatusBar, &rc);
        nBottom -= rc.bottom - rc.top;
        // The lock-key panes on the right, each as wide as its text.
        HDC hDC = GetDC(m_hStatusBar);
        HGDIOBJ hOld = SelectObject(
            hDC, reinterpret_cast<HGDIOBJ>(SendMessageW(m_hStatusBar, WM_GETFONT, 0, 0)));
        std::vector<int> widths;
        for (int nId : s_indicatorIds) {
            const std::wstring strText = LoadResStringW(nId);
            SIZE size{};
            GetTextExtentPoint32W(hDC, strText.c_str(), static_cast<int>(strText.size()), &size);
            widths.push_back(size.cx + 10);
        }
        SelectObject(hDC, hOld);
        ReleaseDC(m_hStatusBar, hDC);
        std::vector<int> edges(widths.size() + 1);
        int nRight = client.right - GetSystemMetrics(SM_CXVSCROLL);
        for (std::size_t i = widths.size(); i > 0; --i) {
            edges[i] = nRight;
            nRight -= widths[i - 1];
        }
        edges[0] = nRight;
        edges.back() = -1;
        SendMessageW(m_hStatusBar, SB_SETPARTS, edges.size(),
                     reinterpret_cast<LPARAM>(edges.data()));
        SetStatusText(GetIdleText());
        OnUpdateIndicators();
    }
    if (m_pView != nullptr && m_pView->GetSafeHwnd() != nullptr) {
        MoveWindow(m_pView->GetSafeHwnd(), 0, nTop, client.right, std::max(0, nBottom - nTop),
                   TRUE);
    }
}

void CMainFrame::OnUpdateIndicators() {
    if (m_hStatusBar == nullptr) {
        return;
    }
    const auto isOn = [](int nKey) { return (GetKeyState(nKey) & 1) != 0; };
    for (std::size_t i = 0; i < std::size(s_indicatorIds); ++i) {
        const int nId = s_indicatorIds[i];
        bool bLit = false;
        switch (nId) {
        case ID_INDICATOR_KANA:
            bLit = isOn(VK_KANA);
            break;
        case ID_INDICATOR_CAPS:
            bLit = isOn(VK_CAPITAL);
            break;
        case ID_INDICATOR_NUM:
            bLit = isOn(VK_NUMLOCK);
            break;
        case ID_INDICATOR_SCRL:
            bLit = isOn(VK_SCROLL);
            break;
        }
        const std::wstring strText = bLit ? LoadResStringW(nId) : std::wstring();
        SendMessageW(m_hStatusBar, SB_SETTEXTW, i + 1, reinterpret_cast<LPARAM>(strText.c_str()));
    }
}

bool CMainFrame::IsCommandEnabled(int nId) const {
    return m_pView->IsCommandEnabled(nId);
}

void CMainFrame::OnUpdateCommands() {
    for (int nId : TRANSFER_COMMANDS) {
        const bool bEnabled = IsCommandEnabled(nId);
        EnableMenuItem(GetMenu(m_hWnd), static_cast<UINT>(nId),
                       static_cast<UINT>(MF_BYCOMMAND | (bEnabled ? MF_ENABLED : MF_GRAYED)));
        SendMessageW(m_hToolBar, TB_ENABLEBUTTON, static_cast<WPARAM>(nId),
                     MAKELPARAM(bEnabled, 0));
    }
}

void CMainFrame::ToggleBar(HWND hBar, int nId) {
    const bool bShow = !IsWindowShown(hBar);
    ShowWindow(hBar, bShow ? SW_SHOW : SW_HIDE);
    CheckMenuItem(GetMenu(m_hWnd), static_cast<UINT>(nId), bShow ? MF_CHECKED : MF_UNCHECKED);
    RecalcLayout();
}

void CMainFrame::OnCommand(int nId) {
    switch (nId) {
    case ID_SEND_PROGRAM:
    case ID_RECEIVE_ROM:
    case ID_CHECK_LINK:
    case ID_IDENTIFY_DUMP:
    case ID_CHOOSE_FOLDER:
    case ID_COMM_SETTINGS:
        m_pView->OnCommand(nId); // it refuses a command that is disabled
        break;
    case ID_APP_ABOUT: {
        CAboutDlg dlg(m_hWnd);
        dlg.DoModal();
        break;
    }
    case ID_APP_EXIT:
        PostMessageW(m_hWnd, WM_CLOSE, 0, 0);
        break;
    case ID_VIEW_TOOLBAR:
        ToggleBar(m_hToolBar, nId);
        break;
    case ID_VIEW_STATUS_BAR:
        ToggleBar(m_hStatusBar, nId);
        break;
    default:
        break; // ID_NEXT_PANE, ID_PREV_PANE: one pane only
    }
}

LRESULT CMainFrame::OnNotify(NMHDR* pHeader) {
    if (pHeader->code == TTN_GETDISPINFOW) {
        auto* pInfo = reinterpret_cast<NMTTDISPINFOW*>(pHeader);
        const auto it = m_toolTips.find(static_cast<int>(pHeader->idFrom));
        if (it != m_toolTips.end()) {
            pInfo->lpszText = const_cast<wchar_t*>(it->second.c_str());
        }
    }
    return 0;
}

LRESULT CALLBACK CMainFrame::WindowProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam) {
    auto* pFrame = reinterpret_cast<CMainFrame*>(GetWindowLongPtrW(hWnd, GWLP_USERDATA));
    if (pFrame == nullptr) {
        return DefWindowProcW(hWnd, nMsg, wParam, lParam);
    }
    return pFrame->OnMessage(nMsg, wParam, lParam);
}

LRESULT CMainFrame::OnMessage(UINT nMsg, WPARAM wParam, LPARAM lParam) {
    switch (nMsg) {
    case WM_COMMAND:
        OnCommand(LOWORD(wParam));
        return 0;
    case WM_UPDATE_COMMANDS:
        OnUpdateCommands();
        return 0;
    case WM_UPDATE_STATUS:
        SetStatusText(GetIdleText());
        return 0;
    case WM_SIZE:
        RecalcLayout();
        return 0;
    case WM_NOTIFY:
        return OnNotify(reinterpret_cast<NMHDR*>(lParam));
    case WM_MENUSELECT: {
        // The prompt of the item under the pointer; the idle text when none.
        const int nId = LOWORD(wParam);
        const bool bCommand = (HIWORD(wParam) & (MF_POPUP | MF_SEPARATOR)) == 0 && nId != 0;
        SetStatusText(bCommand ? GetCommandTexts(nId).first : GetIdleText());
        return 0;
    }
    case WM_EXITMENULOOP:
        SetStatusText(GetIdleText());
        return 0;
    case WM_DPICHANGED: {
        const auto* pRect = reinterpret_cast<const RECT*>(lParam);
        SetWindowPos(m_hWnd, nullptr, pRect->left, pRect->top, pRect->right - pRect->left,
                     pRect->bottom - pRect->top, SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    case WM_CLOSE:
        // A receive or a check is ended with "ABORT" while the line is still there.
        m_pView->OnMainWindowClosing();
        return DefWindowProcW(m_hWnd, nMsg, wParam, lParam);
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(m_hWnd, nMsg, wParam, lParam);
    }
}
