#include "desktop/VeltrinViewWin32.h"

#include "desktop/BlockMapLayout.h"
#include "desktop/IdentifyDlgWin32.h"
#include "desktop/LinkCheckDlgWin32.h"
#include "desktop/LinkReportText.h"
#include "desktop/ReceiveProgressDlgWin32.h"
#include "desktop/TransferCommands.h"
#include "loader/LoaderProgram.h"
#include "loader/SendProgressDlgWin32.h"
#include "res/Resource.h"
#include "res/ResourceWin32.h"
#include "rom/RomSelectDlgWin32.h"
#include "rom/VeltrinDoc.h"
#include "serial/CommSettingsDlgWin32.h"
#include "win32/WinText.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace {

constexpr const wchar_t* VIEW_CLASS = L"VeltrinView";
// The view's timer that wakes the exchange that has the line.
constexpr UINT_PTR ID_EXCHANGE_TIMER = 1;

void RegisterViewClass() {
    static const bool s_bRegistered = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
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

} // namespace

void ShowMessageBox(HWND hOwner, const std::string& strText) {
    MessageBoxW(hOwner, ToWide(strText).c_str(), LoadResStringW(AFX_IDS_APP_TITLE).c_str(), MB_OK);
}

CVeltrinView::CVeltrinView(CVeltrinDoc& doc, CSerialPort& serialPort)
    : CTransferController(doc, serialPort), m_serialPort(serialPort), m_doc(doc),
      m_hMapFont(CreateResourceFont(BLOCK_MAP_FACE, BLOCK_MAP_FONT_HEIGHT)) {
    m_serialPort.m_hNotifyWnd = this;
    m_doc.SetSaveFailureHandler(
        [this](const std::filesystem::path& file, const std::string& strCause) {
            MessageBoxW(GetFrameHwnd(), (file.wstring() + L"\n" + ToWide(strCause)).c_str(),
                        LoadResStringW(AFX_IDS_APP_TITLE).c_str(), MB_OK | MB_ICONWARNING);
        });
}

CVeltrinView::~CVeltrinView() {
    // The port's threads post to this view: they end before it goes.
    m_serialPort.Close();
    m_serialPort.m_hNotifyWnd = nullptr;
    m_doc.SetSaveFailureHandler(nullptr);
    m_pProgressDlg.reset();
    m_pLinkCheckDlg.reset();
    m_pIdentifyDlg.reset();
    if (m_hWnd != nullptr) {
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
    SetWindowLongPtrW(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(WindowProc));
    return true;
}

HWND CVeltrinView::GetFrameHwnd() const {
    return m_hWnd != nullptr ? GetAncestor(m_hWnd, GA_ROOT) : nullptr;
}

bool CVeltrinView::OnInitialUpdate() {
    UpdateScrollBars();
    if (m_serialPort.m_hComm != -1) {
        return true;
    }
    std::vector<std::string> otherPorts;
    for (const CPortChoice& port : m_otherPorts) {
        otherPorts.push_back(port.strLabel);
    }
    const auto ask = [&otherPorts]() -> std::optional<CCommChoice> {
        // A fresh dialog each time: every showing starts from "COM1" and "9600".
        CCommSettingsDlg dlg(nullptr, otherPorts);
        if (dlg.DoModal() != IDOK) {
            return std::nullopt;
        }
        return CCommChoice{dlg.m_nPort, dlg.m_nBaudRate};
    };
    const auto show = [](const std::string& strText) {
        ShowMessageBox(nullptr, strText); // the main window is not shown yet
    };
    return OpenPortAtStart(m_serialPort, m_strStartDevice, m_otherPorts, ask, show,
                           &m_nLineBitRate);
}

void CVeltrinView::OnSendProgram() {
    const std::string_view text = GetLoaderText();
    const int nLength = GetLoaderSendLength(text);
    if (nLength <= 0) {
        return;
    }
    m_serialPort.Send(text.data(), nLength);
    CSendProgressDlg dlg(GetFrameHwnd());
    dlg.m_pPort = &m_serialPort;
    dlg.m_nTotalBytes = nLength;
    dlg.DoModal();
}

void CVeltrinView::OnReceiveRom() {
    if (IsProgressOpen()) {
        return; // the command is disabled; a queued one may still arrive
    }
    CRomSelectDlg dlg(GetFrameHwnd());
    if (dlg.DoModal() != IDOK) {
        return;
    }
    if (m_fnReceiveGate && !m_fnReceiveGate(dlg.m_selectedTypes)) {
        return;
    }
    ReceiveRom(dlg.m_selectedTypes);
}

void CVeltrinView::StoreReceivedBlock() {
    CTransferController::StoreReceivedBlock();
    if (m_fnOnBlockStored) {
        m_fnOnBlockStored();
    }
}

HWND CVeltrinView::GetProgressHwnd() const {
    return m_pProgressDlg ? m_pProgressDlg->GetSafeHwnd() : nullptr;
}

void CVeltrinView::StartLineExchange(CLineExchange& exchange, std::function<void()> fnOnOver) {
    m_pExchange = &exchange;
    m_fnOnExchangeOver = std::move(fnOnOver);
    SendMessageW(GetFrameHwnd(), WM_UPDATE_COMMANDS, 0, 0);
    exchange.Start(CLineExchange::Clock::now());
    OnLineExchangeEvent();
}

void CVeltrinView::CancelLineExchange() {
    if (m_pExchange != nullptr) {
        m_pExchange->Cancel();
        OnLineExchangeEvent();
    }
}

void CVeltrinView::OnLineExchangeEvent() {
    if (!m_pExchange->IsOver()) {
        if (const auto delay = GetWakeDelay(*m_pExchange, CLineExchange::Clock::now())) {
            SetTimer(m_hWnd, ID_EXCHANGE_TIMER, static_cast<UINT>(delay->count()), nullptr);
        } else {
            KillTimer(m_hWnd, ID_EXCHANGE_TIMER);
        }
        return;
    }
    KillTimer(m_hWnd, ID_EXCHANGE_TIMER);
    m_pExchange = nullptr;
    SendMessageW(GetFrameHwnd(), WM_UPDATE_COMMANDS, 0, 0);
    // The handler may start the next exchange or a receive.
    std::exchange(m_fnOnExchangeOver, nullptr)();
}

void CVeltrinView::OnCheckLink() {
    if (!IsCommandEnabled(ID_CHECK_LINK, *this, IsLineExchangeRunning())) {
        return; // a queued command after the line was taken
    }
    m_pLinkCheckDlg = std::make_unique<CLinkCheckDlg>(m_hWnd, m_serialPort, m_linkCheckSettings);
    m_pLinkCheckDlg->Create();
    StartLineExchange(m_pLinkCheckDlg->GetCheck(), [this] { OnLinkCheckOver(); });
}

HWND CVeltrinView::GetLinkCheckHwnd() const {
    return m_pLinkCheckDlg ? m_pLinkCheckDlg->GetSafeHwnd() : nullptr;
}

void CVeltrinView::OnLinkCheckOver() {
    const std::unique_ptr<CLinkCheckDlg> pDlg = std::move(m_pLinkCheckDlg);
    ShowWindow(pDlg->GetSafeHwnd(), SW_HIDE);
    CLinkReportTextContext context;
    context.nBaud = m_nLineBitRate;
    context.dTimeoutSeconds = m_linkCheckSettings.dTimeoutSeconds;
    context.strPortCause = m_serialPort.GetFailure().strText;
    const std::string strText = FormatLinkReportText(pDlg->GetCheck().GetResult(), context);
    if (!strText.empty()) {
        ShowMessageBox(GetFrameHwnd(), strText);
    }
}

void CVeltrinView::SetKnownRoms(CKnownRomTable table) {
    m_pIdentifyDlg.reset();
    m_knownRoms = std::move(table);
}

void CVeltrinView::OnIdentifyDump() {
    if (!IsCommandEnabled(ID_IDENTIFY_DUMP, *this, IsLineExchangeRunning())) {
        return; // the command is disabled; a queued one may still arrive
    }
    m_pIdentifyDlg.reset();
    m_pIdentifyDlg = std::make_unique<CIdentifyDlg>(m_doc, m_knownRoms, GetFrameHwnd());
    m_pIdentifyDlg->ShowModeless();
}

HWND CVeltrinView::GetIdentifyHwnd() const {
    return m_pIdentifyDlg ? m_pIdentifyDlg->GetSafeHwnd() : nullptr;
}

void CVeltrinView::OnTransferEnded(TransferEnd nEnd) {
    if (nEnd == TransferEnd::Completed) {
        OnIdentifyDump();
    }
}

void CVeltrinView::PostSerialReceived() {
    PostMessageW(m_hWnd, WM_SERIAL_RECEIVED, 0, 0);
}

void CVeltrinView::PostSerialFailed() {
    PostMessageW(m_hWnd, WM_SERIAL_FAILED, 0, 0);
}

void CVeltrinView::ShowProgress(int) {
    m_pIdentifyDlg.reset(); // it would speak of blocks the receive is about to change
    m_pProgressDlg = std::make_unique<CReceiveProgressDlg>(m_hWnd);
    m_pProgressDlg->Create();
    SendMessageW(GetFrameHwnd(), WM_UPDATE_COMMANDS, 0, 0);
    m_silenceWatch.Start(m_clock());
    ArmSilenceTimer();
}

void CVeltrinView::SetProgress(int, int nPercent) {
    if (m_pProgressDlg) {
        m_pProgressDlg->SetProgress(nPercent);
    }
}

void CVeltrinView::HideProgress() {
    m_pProgressDlg.reset();
    SendMessageW(GetFrameHwnd(), WM_UPDATE_COMMANDS, 0, 0);
    StopSilenceTimer();
    if (m_silenceWatch.Stop()) {
        SendMessageW(GetFrameHwnd(), WM_UPDATE_STATUS, 0, 0);
    }
}

void CVeltrinView::ShowMessage(const std::string& strText) {
    ShowMessageBox(GetFrameHwnd(), strText);
}

void CVeltrinView::Invalidate() {
    InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CVeltrinView::Beep() {
    MessageBeep(MB_OK);
}

void CVeltrinView::OnSilenceTimer() {
    if (m_silenceWatch.CheckHint(m_clock())) {
        SendMessageW(GetFrameHwnd(), WM_UPDATE_STATUS, 0, 0);
    }
    ArmSilenceTimer();
}

void CVeltrinView::ArmSilenceTimer() {
    const std::optional<CSilenceWatch::Clock::duration> wait =
        m_silenceWatch.GetNextCheck(m_clock());
    if (!wait) {
        StopSilenceTimer();
        return;
    }
    // Bytes that come meanwhile leave a running timer alone: when it fires
    // early, it is armed again for the rest of the new silence.
    if (!m_silenceTimerWait) {
        m_silenceTimerWait = std::chrono::ceil<std::chrono::milliseconds>(*wait);
        SetTimer(m_hWnd, ID_SILENCE_TIMER, static_cast<UINT>(m_silenceTimerWait->count()), nullptr);
    }
}

void CVeltrinView::StopSilenceTimer() {
    KillTimer(m_hWnd, ID_SILENCE_TIMER);
    m_silenceTimerWait.reset();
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
        if (m_pExchange != nullptr) {
            m_pExchange->OnSerialReceived(CLineExchange::Clock::now());
            OnLineExchangeEvent();
            return 0;
        }
        if (m_silenceWatch.NoteBytes(m_clock())) {
            SendMessageW(GetFrameHwnd(), WM_UPDATE_STATUS, 0, 0);
            ArmSilenceTimer();
        }
        OnSerialReceived();
        return 0;
    case WM_SERIAL_FAILED:
        if (m_pExchange != nullptr) {
            m_pExchange->OnSerialFailed();
            OnLineExchangeEvent();
        } else {
            OnSerialFailed();
        }
        return 0;
    case WM_RECEIVE_CANCEL:
        // A progress dialog's cancel: of the exchange that has the line, if one has it.
        if (m_pExchange != nullptr) {
            CancelLineExchange();
        } else {
            OnReceiveCancel();
        }
        return 0;
    case WM_TIMER:
        if (wParam == ID_EXCHANGE_TIMER && m_pExchange != nullptr) {
            KillTimer(m_hWnd, ID_EXCHANGE_TIMER);
            m_pExchange->OnTimer(CLineExchange::Clock::now());
            OnLineExchangeEvent();
        } else if (wParam == ID_SILENCE_TIMER) {
            StopSilenceTimer(); // it fires once; OnSilenceTimer sets it again if due
            OnSilenceTimer();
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
    HDC hDC = BeginPaint(m_hWnd, &ps);
    SetViewportOrgEx(hDC, -m_nScrollX, -m_nScrollY, nullptr);
    OnDraw(hDC);
    EndPaint(m_hWnd, &ps);
}

void CVeltrinView::OnDraw(HDC hDC) {
    HGDIOBJ hOldFont = SelectObject(hDC, m_hMapFont);
    TEXTMETRICW metrics{};
    GetTextMetricsW(hDC, &metrics);
    RECT client{};
    GetClientRect(m_hWnd, &client);
    const CBlockMapLayout layout(client.right, client.bottom, metrics.tmHeight);

    SetBkMode(hDC, OPAQUE);
    SetBkColor(hDC, RGB(255, 255, 255));
    SetTextColor(hDC, RGB(0, 0, 0));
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
                GetBlockMapColour(GetBlockMapState(m_doc, pendingBlocks, code));
            const CMapRect cell = layout.GetCellRect(area, i);
            const RECT rc{cell.x, cell.y, cell.x + cell.cx, cell.y + cell.cy};
            HBRUSH hBrush = CreateSolidBrush(RGB(colour.r, colour.g, colour.b));
            FillRect(hDC, &rc, hBrush);
            DeleteObject(hBrush);
        }
        const CMapRect column = layout.GetColumnRect(area);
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
    const int nLine = std::max(1, (nBar == SB_HORZ ? BLOCK_MAP_WIDTH : BLOCK_MAP_HEIGHT) / 100);
    int nPos = info.nPos;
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
        nPos = info.nTrackPos;
        break;
    default:
        return;
    }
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
    const auto update = [this](int nBar, int nSize, int nPage, int& nPos) {
        SCROLLINFO info{};
        info.cbSize = sizeof info;
        info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
        info.nMin = 0;
        info.nMax = nSize - 1;
        info.nPage = static_cast<UINT>(std::max(0, nPage));
        nPos = std::clamp(nPos, 0, std::max(0, nSize - nPage));
        info.nPos = nPos;
        SetScrollInfo(m_hWnd, nBar, &info, TRUE);
    };
    update(SB_HORZ, BLOCK_MAP_WIDTH, client.right, m_nScrollX);
    update(SB_VERT, BLOCK_MAP_HEIGHT, client.bottom, m_nScrollY);
}
