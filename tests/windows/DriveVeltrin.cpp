// Drives a running veltrin.exe from another process of the same wine prefix,
// for the end-to-end dump: e2e_gui_dump.py runs it between the steps it
// takes on the Linux side.
//
// drive_veltrin send          the loader sent; returns when its progress has closed
// drive_veltrin receive ROW   family ROW of the ROM selection, all its files;
//                             prints the message that ends the receive and
//                             closes the application
#include "res/Resource.h"

#include "win32/Windows.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

// Less than the script's guard, so that a failure is told here.
constexpr auto PATIENCE = std::chrono::seconds(240);

struct CSearch {
    const wchar_t* pszClass;
    const wchar_t* pszCaption;
    HWND hFound;
};

BOOL CALLBACK FindProc(HWND hWnd, LPARAM lParam) {
    auto* pSearch = reinterpret_cast<CSearch*>(lParam);
    wchar_t szClass[64] = {};
    wchar_t szCaption[256] = {};
    GetClassNameW(hWnd, szClass, 64);
    GetWindowTextW(hWnd, szCaption, 256);
    // The main window's title names its output folder first.
    const std::wstring strCaption = szCaption;
    const std::wstring strSuffix = std::wstring(L" - ") + pSearch->pszCaption;
    if (IsWindowVisible(hWnd) && std::wstring(szClass) == pSearch->pszClass &&
        (strCaption == pSearch->pszCaption || strCaption.ends_with(strSuffix))) {
        pSearch->hFound = hWnd;
        return FALSE;
    }
    return TRUE;
}

HWND FindTopWindow(const wchar_t* pszClass, const wchar_t* pszCaption) {
    CSearch search{pszClass, pszCaption, nullptr};
    EnumWindows(FindProc, reinterpret_cast<LPARAM>(&search));
    return search.hFound;
}

[[noreturn]] void Fail(const char* pszWhat) {
    std::fprintf(stderr, "drive_veltrin: %s\n", pszWhat);
    std::exit(1);
}

std::string Utf8(const wchar_t* pszText) {
    char szUtf8[1024] = {};
    WideCharToMultiByte(CP_UTF8, 0, pszText, -1, szUtf8, sizeof szUtf8, nullptr, nullptr);
    return szUtf8;
}

BOOL CALLBACK ListProc(HWND hWnd, LPARAM) {
    wchar_t szClass[64] = {};
    wchar_t szCaption[256] = {};
    wchar_t szText[512] = {};
    GetClassNameW(hWnd, szClass, 64);
    GetWindowTextW(hWnd, szCaption, 256);
    GetDlgItemTextW(hWnd, 0xFFFF, szText, 512); // a message box's text
    if (IsWindowVisible(hWnd)) {
        std::fprintf(stderr, "  %s \"%s\" %s\n", Utf8(szClass).c_str(), Utf8(szCaption).c_str(),
                     Utf8(szText).c_str());
    }
    return TRUE;
}

// What the user would see instead: the windows shown, a message box's text.
[[noreturn]] void FailShowingWindows(const char* pszWhat) {
    std::fprintf(stderr, "drive_veltrin: %s; the windows shown:\n", pszWhat);
    EnumWindows(ListProc, 0);
    std::exit(1);
}

HWND WaitFor(const wchar_t* pszClass, const wchar_t* pszCaption, const char* pszWhat) {
    const auto end = std::chrono::steady_clock::now() + PATIENCE;
    for (;;) {
        if (HWND hWnd = FindTopWindow(pszClass, pszCaption); hWnd != nullptr) {
            return hWnd;
        }
        if (std::chrono::steady_clock::now() > end) {
            FailShowingWindows(pszWhat);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void WaitGone(HWND hWnd, const char* pszWhat) {
    const auto end = std::chrono::steady_clock::now() + PATIENCE;
    while (IsWindow(hWnd) && IsWindowVisible(hWnd)) {
        if (std::chrono::steady_clock::now() > end) {
            Fail(pszWhat);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        Fail("usage: drive_veltrin send | receive ROW");
    }
    HWND hFrame = WaitFor(L"VeltrinFrame", L"Veltrin", "veltrin.exe's main window did not show");
    const std::string strCommand = argv[1];
    if (strCommand == "send") {
        // Through the send's guide: No to the fast loader (the standard one
        // goes), OK to its steps, then No to the check it offers once the
        // text has gone out.
        PostMessageW(hFrame, WM_COMMAND, ID_SEND_PROGRAM, 0);
        for (const int nButton : {IDNO, IDOK, IDNO}) {
            HWND hBox = WaitFor(L"#32770", L"Veltrin", "the send's guide did not show");
            PostMessageW(GetDlgItem(hBox, nButton), BM_CLICK, 0, 0);
            WaitGone(hBox, "the send's guide did not close");
        }
        return 0;
    }
    if (strCommand == "receive" && argc == 3) {
        PostMessageW(hFrame, WM_COMMAND, ID_RECEIVE_ROM, 0);
        HWND hDlg = WaitFor(L"#32770", L"ROMの読み出し", "no ROM selection");
        const int nRow = std::atoi(argv[2]);
        HWND hKinds = GetDlgItem(hDlg, IDC_KIND_LIST);
        SendMessageW(hKinds, LB_SETCURSEL, static_cast<WPARAM>(nRow), 0);
        SendMessageW(hDlg, WM_COMMAND, MAKEWPARAM(IDC_KIND_LIST, LBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(hKinds));
        PostMessageW(GetDlgItem(hDlg, IDOK), BM_CLICK, 0, 0);
        HWND hBox = WaitFor(L"#32770", L"Veltrin", "the receive did not end");
        wchar_t szText[512] = {};
        GetDlgItemTextW(hBox, 0xFFFF, szText, 512);
        std::printf("%s\n", Utf8(szText).c_str());
        PostMessageW(GetDlgItem(hBox, IDOK), BM_CLICK, 0, 0);
        WaitGone(hBox, "the message did not close");
        PostMessageW(hFrame, WM_CLOSE, 0, 0);
        return 0;
    }
    Fail("usage: drive_veltrin send | receive ROW");
}
