#include "desktop/IdentifyDlgWin32.h"

#include "desktop/DumpReportText.h"
#include "desktop/FolderDialogWin32.h"
#include "res/Resource.h"
#include "res/ResourceWin32.h"
#include "win32/WinText.h"

#include <algorithm>
#include <cstdint>

namespace {

// The main window takes no input while it lives, as under the Qt form's
// modal dialogs: no command of it can close this window meanwhile.
class CDisabledOwner {
public:
    explicit CDisabledOwner(HWND hDlg) : m_hOwner(GetWindow(hDlg, GW_OWNER)) {
        if (m_hOwner != nullptr && !EnableWindow(m_hOwner, FALSE)) {
            return; // it was enabled and is now disabled
        }
        m_hOwner = nullptr; // none, or disabled by someone else: left alone
    }
    ~CDisabledOwner() {
        if (m_hOwner != nullptr) {
            EnableWindow(m_hOwner, TRUE);
        }
    }
    CDisabledOwner(const CDisabledOwner&) = delete;
    CDisabledOwner& operator=(const CDisabledOwner&) = delete;

private:
    HWND m_hOwner;
};

// Whether text in the font selected into hDC shows an underscore: at some
// sizes a face's underscore falls on a row the rasteriser drops, and
// "v_n88_0.rom" would read "v n88 0.rom".
bool DrawsUnderscore(HDC hDC) {
    constexpr int nSide = 64;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = nSide;
    info.bmiHeader.biHeight = -nSide; // top-down rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    HDC hMemDC = CreateCompatibleDC(hDC);
    void* pBits = nullptr;
    HBITMAP hBitmap = CreateDIBSection(hMemDC, &info, DIB_RGB_COLORS, &pBits, nullptr, 0);
    if (hMemDC == nullptr || hBitmap == nullptr) {
        DeleteDC(hMemDC);
        return true; // nothing to look with: take the face as it is
    }
    HGDIOBJ hOldBitmap = SelectObject(hMemDC, hBitmap);
    HGDIOBJ hOldFont = SelectObject(hMemDC, GetCurrentObject(hDC, OBJ_FONT));
    const RECT all{0, 0, nSide, nSide};
    FillRect(hMemDC, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    SetTextColor(hMemDC, RGB(0, 0, 0));
    TextOutW(hMemDC, 0, 0, L"_", 1);
    GdiFlush();
    const auto* pPixels = static_cast<const std::uint32_t*>(pBits);
    const bool bInked = std::any_of(pPixels, pPixels + nSide * nSide, [](std::uint32_t nPixel) {
        return (nPixel & 0xFFFFFFU) != 0xFFFFFFU;
    });
    SelectObject(hMemDC, hOldFont);
    SelectObject(hMemDC, hOldBitmap);
    DeleteObject(hBitmap);
    DeleteDC(hMemDC);
    return bInked;
}

// The report face at the dialog's cell height, or the next size up (by a
// few pixels at most) that draws an underscore, selected into hDC.
HFONT CreateReportFont(HDC hDC, int nCellHeight) {
    constexpr int nMaxGrowth = 4;
    HFONT hFont = nullptr;
    for (int nHeight = nCellHeight; nHeight <= nCellHeight + nMaxGrowth; ++nHeight) {
        HFONT hNext = CreateResourceFont(REPORT_FACE, nHeight);
        SelectObject(hDC, hNext);
        if (hFont != nullptr) {
            DeleteObject(hFont); // no longer selected
        }
        hFont = hNext;
        if (DrawsUnderscore(hDC)) {
            break;
        }
    }
    return hFont;
}

} // namespace

CIdentifyDlg::CIdentifyDlg(const CVeltrinDoc& doc, const CKnownRomTable& table, HWND hParent)
    : CDialog(IDD_IDENTIFY, hParent),
      m_fnAskFolder([](HWND hOwner, const std::wstring& strCaption) {
          return AskFolderOfShell(hOwner, strCaption, {});
      }),
      m_content(doc, table) {}

CIdentifyDlg::~CIdentifyDlg() {
    if (m_hWnd != nullptr) {
        DestroyWindow(m_hWnd); // before its font goes
    }
    if (m_hReportFont != nullptr) {
        DeleteObject(m_hReportFont);
    }
}

bool CIdentifyDlg::ShowModeless() {
    if (!Create()) {
        return false;
    }
    SetForegroundWindow(m_hWnd);
    return true;
}

BOOL CIdentifyDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    HWND hList = GetDlgItem(IDC_REPORT_LIST);
    // The fixed-pitch face at the height of the dialog's own.
    HDC hDC = GetDC(m_hWnd);
    HGDIOBJ hOldFont =
        SelectObject(hDC, reinterpret_cast<HFONT>(SendMessageW(m_hWnd, WM_GETFONT, 0, 0)));
    TEXTMETRICW metrics{};
    GetTextMetricsW(hDC, &metrics);
    m_hReportFont = CreateReportFont(hDC, metrics.tmHeight);
    TEXTMETRICW reportMetrics{};
    GetTextMetricsW(hDC, &reportMetrics);
    m_content.Identify();
    int nWidest = 0;
    for (const std::string& strLine : m_content.GetLines()) {
        const std::wstring strText = ToWide(strLine);
        SendMessageW(hList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(strText.c_str()));
        SIZE size{};
        GetTextExtentPoint32W(hDC, strText.c_str(), static_cast<int>(strText.size()), &size);
        nWidest = std::max(nWidest, static_cast<int>(size.cx));
    }
    SelectObject(hDC, hOldFont);
    ReleaseDC(m_hWnd, hDC);
    SendMessageW(hList, WM_SETFONT, reinterpret_cast<WPARAM>(m_hReportFont), TRUE);
    // The rows as tall as the report face's cell, which may be taller than
    // the dialog font's the list was made with.
    SendMessageW(hList, LB_SETITEMHEIGHT, 0, MAKELPARAM(reportMetrics.tmHeight, 0));
    // A line wider than the list scrolls sideways.
    SendMessageW(hList, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(nWidest + 8), 0);
    EnableWindow(GetDlgItem(IDC_WRITE_MAME), m_content.CanWriteMameSet());
    return TRUE;
}

void CIdentifyDlg::OnCommand(int nId, int nCode) {
    if (nId == IDC_WRITE_MAME && nCode == BN_CLICKED) {
        OnWriteMameSet();
    }
}

void CIdentifyDlg::OnWriteMameSet() {
    const CDisabledOwner disabledOwner(m_hWnd); // this window itself the dialogs disable
    wchar_t szButton[128] = {};
    GetWindowTextW(GetDlgItem(IDC_WRITE_MAME), szButton, 128);
    const std::filesystem::path dir =
        m_fnAskFolder(m_hWnd, ToWide(StripButtonText(ToUtf8(szButton))));
    if (dir.empty()) {
        return;
    }
    const CMameSetMessage message = m_content.WriteMameSet(dir);
    MessageBoxW(m_hWnd, ToWide(message.strText).c_str(), LoadResStringW(AFX_IDS_APP_TITLE).c_str(),
                MB_OK | (message.bWarning ? MB_ICONWARNING : 0u));
}
