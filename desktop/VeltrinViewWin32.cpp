/*
 * Gives the presenter a child window: messages come in through WindowProc and OnMessage and become
 * presenter calls, and the presenter's requests go out as boxes, timers, repaints and messages to
 * the frame. Create must succeed before OnInitialUpdate, since timers, scroll bars and posted
 * notifications go through m_hWnd. The port's threads only post, so their events are handled on
 * the window's own thread. UpdateScrollBars and OnScroll keep the two scroll offsets within the
 * map, and OnPaint shifts the drawing by them.
 */
#include "desktop/VeltrinViewWin32.h"

#include "desktop/BlockMapLayout.h"
#include "desktop/FolderDialogWin32.h"
#include "res/Resource.h"
#include "res/ResourceWin32.h"
#include "rom/VeltrinDoc.h"
#include "win32/WinText.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace {

constexpr const wchar_t* VIEW_CLASS = L"VeltrinView";

// The static's initialiser runs once, so later calls register nothing. A failed registration is
// not reported here; it shows as CreateWindowExW failing in Create.
void RegisterViewClass() {
    static const bool s_bRegistered = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        // The layout depends on the client size, so a change of width or height must repaint the
        // whole window, not just the uncovered strip.
        wc.style = CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = DefWindowProcW; // replaced at WM_NCCREATE
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        wc.lpszClassName = VIEW_CLASS;
        return RegisterClassExW(&wc) != 0;
    }();
    (void)s_bRegistered;
}

UINT_PTR GetTimerId(DesktopTimer nTimer) {
    switch (nTimer) {
    case DesktopTimer::Exchange:
        return ID_EXCHANGE_TIMER;
    case DesktopTimer::Silence:
        return ID_SILENCE_TIMER;
    case DesktopTimer::LoaderProbe:
        break;
    }
    return ID_LOADER_PROBE_TIMER;
}

} // namespace

CVeltrinView::CVeltrinView(CVeltrinDoc& doc, CSerialPort& serialPort)
    : CVeltrinPresenter(doc, serialPort, *this),
      m_hMapFont(CreateResourceFont(BLOCK_MAP_FACE, BLOCK_MAP_FONT_HEIGHT)) {
    // Despite its name the member takes this object as the notification target, not a window
    // handle. The destructor clears it once the port is closed.
    serialPort.m_hNotifyWnd = this;
}

CVeltrinView::~CVeltrinView() {
    FinishJournal();
    // The port's threads post to this view: they end before it goes.
    GetSerialPort().Close();
    GetSerialPort().m_hNotifyWnd = nullptr;
    // The dialogs close while the window that owns them and receives their posts still exists.
    CloseWindows();
    if (m_hWnd != nullptr) {
        // DestroyWindow sends further messages. With the pointer cleared, WindowProc passes them
        // to DefWindowProcW instead of to a half-destroyed view.
        SetWindowLongPtrW(m_hWnd, GWLP_USERDATA, 0);
        DestroyWindow(m_hWnd);
    }
    DeleteObject(m_hMapFont);
}

bool CVeltrinView::Create(HWND hParent) {
    RegisterViewClass();
    m_hWnd =
        CreateWindowExW(0, VIEW_CLASS, nullptr, WS_CHILD | WS_VISIBLE | WS_HSCROLL | WS_VSCROLL, 0,
                        0, 0, 0, hParent, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (m_hWnd == nullptr) {
        return false;
    }
    SetWindowLongPtrW(m_hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    // The procedure is swapped after CreateWindowExW has returned, so messages sent during
    // creation, such as WM_CREATE, go to DefWindowProcW and do not reach OnMessage. That is why
    // OnInitialUpdate sets the scroll bars itself.
    SetWindowLongPtrW(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(WindowProc));
    return true;
}

// GA_ROOT climbs the whole parent chain, so this finds the top-level window even if the view is
// nested deeper. Before Create it is null.
HWND CVeltrinView::GetFrameHwnd() const {
    return m_hWnd != nullptr ? GetAncestor(m_hWnd, GA_ROOT) : nullptr;
}

HWND CVeltrinView::GetBoxOwner() const {
    HWND hFrame = GetFrameHwnd();
    return hFrame != nullptr && IsWindowVisible(hFrame) ? hFrame : nullptr;
}

bool CVeltrinView::OnInitialUpdate() {
    UpdateScrollBars();
    return OpenPortAtStart();
}

void CVeltrinView::ShowMessageBox(const std::string& strText, MessageTone nTone) {
    const UINT nIcon = nTone == MessageTone::Warning ? MB_ICONWARNING : 0;
    MessageBoxW(GetBoxOwner(), ToWide(strText).c_str(), LoadResStringW(AFX_IDS_APP_TITLE).c_str(),
                MB_OK | nIcon);
}

DesktopAnswer CVeltrinView::AskQuestion(const std::string& strText, DesktopAnswer nDefault) {
    // Yes is the first button and No the second, so this decides what Enter answers.
    const UINT nDefaultButton = nDefault == DesktopAnswer::No ? MB_DEFBUTTON2 : MB_DEFBUTTON1;
    const int nAnswer = MessageBoxW(GetBoxOwner(), ToWide(strText).c_str(),
                                    LoadResStringW(AFX_IDS_APP_TITLE).c_str(),
                                    MB_YESNO | MB_ICONQUESTION | nDefaultButton);
    // Anything but IDYES counts as No, including the 0 that MessageBoxW returns when it fails.
    return nAnswer == IDYES ? DesktopAnswer::Yes : DesktopAnswer::No;
}

std::optional<std::filesystem::path>
CVeltrinView::ChooseFolder(const std::filesystem::path& current) {
    const std::filesystem::path dir =
        AskFolderOfShell(GetBoxOwner(), LoadResStringW(IDS_FOLDER_CAPTION), current);
    // An empty path means that no folder was chosen, and the caller gets no value rather than an
    // empty one.
    return dir.empty() ? std::nullopt : std::optional(dir);
}

void CVeltrinView::ShowTitle(const std::string& strTitle) {
    SetWindowTextW(GetFrameHwnd(), ToWide(strTitle).c_str());
}

bool CVeltrinView::AskOkCancel(const std::string& strText) {
    return MessageBoxW(GetBoxOwner(), ToWide(strText).c_str(),
                       LoadResStringW(AFX_IDS_APP_TITLE).c_str(), MB_OKCANCEL) == IDOK;
}

HWND CVeltrinView::GetProgressHwnd() const {
    return GetProgressDlg() != nullptr ? GetProgressDlg()->GetSafeHwnd() : nullptr;
}

HWND CVeltrinView::GetLinkCheckHwnd() const {
    return GetLinkCheckDlg() != nullptr ? GetLinkCheckDlg()->GetSafeHwnd() : nullptr;
}

HWND CVeltrinView::GetIdentifyHwnd() const {
    return GetIdentifyDlg() != nullptr ? GetIdentifyDlg()->GetSafeHwnd() : nullptr;
}

void CVeltrinView::StartTimer(DesktopTimer nTimer, std::chrono::milliseconds wait) {
    // Starting a timer that already runs replaces it, and its wait begins again. The wait must not
    // be negative, as the cast would turn it into a huge one.
    SetTimer(m_hWnd, GetTimerId(nTimer), static_cast<UINT>(wait.count()), nullptr);
}

void CVeltrinView::StopTimer(DesktopTimer nTimer) {
    KillTimer(m_hWnd, GetTimerId(nTimer));
}

void CVeltrinView::UpdateCommands() {
    // SendMessageW returns after the frame has handled the message, so the commands are up to date
    // when the presenter goes on.
    SendMessageW(GetFrameHwnd(), WM_UPDATE_COMMANDS, 0, 0);
}

void CVeltrinView::ShowStatus(const std::string&) {
    // The frame reads GetStatusText, after a menu prompt too.
    SendMessageW(GetFrameHwnd(), WM_UPDATE_STATUS, 0, 0);
}

void CVeltrinView::RedrawMap() {
    // This only marks the window; painting follows with the next WM_PAINT, so several calls in a
    // row cost one repaint.
    InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CVeltrinView::SoundBeep() {
    MessageBeep(MB_OK);
}

void CVeltrinView::PostSerialReceived() {
    // Posting returns at once. A SendMessageW from the port's thread could deadlock with a Close
    // on the window's thread that waits for that thread to end.
    PostMessageW(m_hWnd, WM_SERIAL_RECEIVED, 0, 0);
}

void CVeltrinView::PostSerialFailed() {
    PostMessageW(m_hWnd, WM_SERIAL_FAILED, 0, 0);
}

LRESULT CALLBACK CVeltrinView::WindowProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam) {
    auto* pView = reinterpret_cast<CVeltrinView*>(GetWindowLongPtrW(hWnd, GWLP_USERDATA));
    if (pView == nullptr) {
        return DefWindowProcW(hWnd, nMsg, wParam, lParam);
    }
    return pView->OnMessage(nMsg, wParam, lParam);
}

LRESULT CVeltrinView::OnMessage(UINT nMsg, WPARAM wParam, LPARAM lParam) {
    switch (nMsg) {
    case WM_SERIAL_RECEIVED:
        OnPortReceived();
        return 0;
    case WM_SERIAL_FAILED:
        OnPortFailed();
        return 0;
    case WM_RECEIVE_CANCEL:
        OnCancelRequested();
        return 0;
    case WM_CHECK_LINE_SILENT:
        OnCheckLineAfterSilence();
        return 0;
    case WM_TIMER:
        // Each timer fires once: the presenter starts it again when it is due.
        for (const DesktopTimer nTimer :
             {DesktopTimer::Exchange, DesktopTimer::Silence, DesktopTimer::LoaderProbe}) {
            if (wParam == GetTimerId(nTimer)) {
                // Killed before OnTimer, not after: OnTimer may start the same timer again, and a
                // later KillTimer would stop the new one.
                KillTimer(m_hWnd, wParam);
                OnTimer(nTimer);
            }
        }
        return 0;
    case WM_PAINT:
        OnPaint();
        return 0;
    case WM_SIZE:
        UpdateScrollBars();
        return 0;
    case WM_HSCROLL:
        OnScroll(SB_HORZ, LOWORD(wParam));
        return 0;
    case WM_VSCROLL:
        OnScroll(SB_VERT, LOWORD(wParam));
        return 0;
    default:
        return DefWindowProcW(m_hWnd, nMsg, wParam, lParam);
    }
}

void CVeltrinView::OnPaint() {
    PAINTSTRUCT ps;
    // BeginPaint also validates the update region; without it Windows would keep sending WM_PAINT.
    HDC hDC = BeginPaint(m_hWnd, &ps);
    // The negative origin moves the map against the scroll: with m_nScrollY at 40, map row 40
    // lands on the window's top row.
    SetViewportOrgEx(hDC, -m_nScrollX, -m_nScrollY, nullptr);
    OnDraw(hDC);
    EndPaint(m_hWnd, &ps);
}

void CVeltrinView::OnDraw(HDC hDC) {
    // The font is selected before anything is measured, because the text height and label widths
    // below are those of the selected font.
    HGDIOBJ hOldFont = SelectObject(hDC, m_hMapFont);
    TEXTMETRICW metrics{};
    GetTextMetricsW(hDC, &metrics);
    RECT client{};
    GetClientRect(m_hWnd, &client);
    const CBlockMapLayout layout(client.right, client.bottom, metrics.tmHeight);

    SetBkMode(hDC, OPAQUE);
    SetBkColor(hDC, RGB(255, 255, 255));
    SetTextColor(hDC, RGB(0, 0, 0));
    // With no brush, Rectangle draws just the outline and leaves the cells inside it visible.
    HGDIOBJ hOldBrush = SelectObject(hDC, GetStockObject(NULL_BRUSH));
    HGDIOBJ hOldPen = SelectObject(hDC, GetStockObject(BLACK_PEN));
    const std::set<RomBlockCode>& pendingBlocks = GetPendingBlocks();
    for (int a = 0; a < ROM_AREA_COUNT; ++a) {
        const auto area = static_cast<RomArea>(a);
        const std::wstring strLabel = ToWide(GetAreaLabel(area));
        SIZE size{};
        GetTextExtentPoint32W(hDC, strLabel.c_str(), static_cast<int>(strLabel.size()), &size);
        TextOutW(hDC, layout.GetLabelLeft(area, size.cx), layout.GetLabelTop(), strLabel.c_str(),
                 static_cast<int>(strLabel.size()));

        for (int i = 0; i < GetAreaBlockCount(area); ++i) {
            const RomBlockCode code = MakeBlockCode(area, static_cast<std::uint8_t>(i));
            const CMapColour colour =
                GetBlockMapColour(GetBlockMapState(GetDocument(), pendingBlocks, code));
            const CMapRect cell = layout.GetCellRect(area, i);
            // FillRect leaves out the right and bottom edges, so a cell at x 10 with width 20
            // fills columns 10 to 29.
            const RECT rc{cell.x, cell.y, cell.x + cell.cx, cell.y + cell.cy};
            HBRUSH hBrush = CreateSolidBrush(RGB(colour.r, colour.g, colour.b));
            FillRect(hDC, &rc, hBrush);
            // Every cell makes its own brush; undeleted ones would use up the process's GDI
            // handles over repeated paints.
            DeleteObject(hBrush);
        }
        const CMapRect column = layout.GetColumnRect(area);
        // The frame comes after the column's cells, which would otherwise paint over it.
        Rectangle(hDC, column.x, column.y, column.x + column.cx, column.y + column.cy);
    }
    SelectObject(hDC, hOldPen);
    SelectObject(hDC, hOldBrush);
    SelectObject(hDC, hOldFont);
}

void CVeltrinView::OnScroll(int nBar, int nRequest) {
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_ALL;
    GetScrollInfo(m_hWnd, nBar, &info);
    // One line step is a hundredth of the map, rounded down but at least 1: a size of 640 gives 6.
    const int nLine = std::max(1, (nBar == SB_HORZ ? BLOCK_MAP_WIDTH : BLOCK_MAP_HEIGHT) / 100);
    int nPos = info.nPos;
    // The horizontal request codes have the same values as the vertical ones (SB_LINELEFT equals
    // SB_LINEUP), so one switch serves both bars.
    switch (nRequest) {
    case SB_LINELEFT:
        nPos -= nLine;
        break;
    case SB_LINERIGHT:
        nPos += nLine;
        break;
    case SB_PAGELEFT:
        nPos -= static_cast<int>(info.nPage);
        break;
    case SB_PAGERIGHT:
        nPos += static_cast<int>(info.nPage);
        break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
        // The position carried in the scroll message has just 16 bits; nTrackPos has the full
        // value.
        nPos = info.nTrackPos;
        break;
    default:
        return;
    }
    // nMax is the last map pixel, so nMax + 1 is the map's size. A map of 1000 with a page of 300
    // scrolls to 700 at most; a page larger than the map leaves 0.
    nPos = std::clamp(nPos, 0, std::max(0, info.nMax + 1 - static_cast<int>(info.nPage)));
    info.fMask = SIF_POS;
    info.nPos = nPos;
    SetScrollInfo(m_hWnd, nBar, &info, TRUE);
    (nBar == SB_HORZ ? m_nScrollX : m_nScrollY) = nPos;
    InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CVeltrinView::UpdateScrollBars() {
    RECT client{};
    GetClientRect(m_hWnd, &client);
    // nPos refers to m_nScrollX or m_nScrollY, so the clamped value is also the offset the next
    // paint uses.
    const auto update = [this](int nBar, int nSize, int nPage, int& nPos) {
        SCROLLINFO info{};
        info.cbSize = sizeof info;
        info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
        info.nMin = 0;
        info.nMax = nSize - 1;
        info.nPage = static_cast<UINT>(std::max(0, nPage));
        // A growing window shortens the way left to scroll: on a map of 1000 at position 700, a
        // page going from 300 to 500 pulls the position back to 500.
        nPos = std::clamp(nPos, 0, std::max(0, nSize - nPage));
        info.nPos = nPos;
        SetScrollInfo(m_hWnd, nBar, &info, TRUE);
    };
    update(SB_HORZ, BLOCK_MAP_WIDTH, client.right, m_nScrollX);
    update(SB_VERT, BLOCK_MAP_HEIGHT, client.bottom, m_nScrollY);
}
