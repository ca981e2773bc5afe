#pragma once
// Drives the Win32 desktop application from a second thread of the test
// program, as a user would: posts commands, finds each dialog by class and
// caption, reads and sets controls, clicks and presses keys. The application
// runs on the test's main thread; whatever must happen on that thread (the
// scripted port's bytes, resizing) is handed over with OnGuiThread.

#include "win32/Windows.h"

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

class CGuiDriver {
public:
    CGuiDriver() : m_nGuiThread(GetCurrentThreadId()) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = CallProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"VeltrinTestCall";
        RegisterClassW(&wc);
        m_hCall = CreateWindowW(L"VeltrinTestCall", nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
    }
    ~CGuiDriver() { DestroyWindow(m_hCall); }
    CGuiDriver(const CGuiDriver&) = delete;
    CGuiDriver& operator=(const CGuiDriver&) = delete;

    // Runs script on the driver thread while body runs on this (the GUI) thread.
    void Drive(const std::function<void()>& body, const std::function<void()>& script) {
        std::thread driver([&] {
            script();
            if (m_bAborted) {
                CloseEverything();
            }
        });
        body();
        driver.join();
    }

    // A failed check: noted, and the run is wound down.
    void Fail(const std::string& strWhat) {
        m_failures.push_back(strWhat);
        m_bAborted = true;
    }
    bool Check(bool bOk, const std::string& strWhat) {
        if (!bOk) {
            Fail(strWhat);
        }
        return bOk;
    }
    const std::vector<std::string>& GetFailures() const { return m_failures; }

    // The visible top-level window of the GUI thread of class pszClass and
    // caption strCaption; null after the patience runs out.
    HWND WaitForWindow(const wchar_t* pszClass, const std::wstring& strCaption) {
        HWND hFound = nullptr;
        WaitUntil([&] {
            hFound = FindThreadWindow(pszClass, strCaption);
            return hFound != nullptr;
        });
        if (hFound == nullptr) {
            Fail("no window \"" + Narrow(strCaption) + "\"");
        }
        return hFound;
    }
    HWND WaitForDialog(const std::wstring& strCaption) {
        return WaitForWindow(L"#32770", strCaption);
    }
    bool WaitUntilGone(HWND hWnd) {
        return Check(WaitUntil([&] { return !IsWindow(hWnd) || !IsWindowVisible(hWnd); }),
                     "a window did not close");
    }
    // Whether condition holds within the patience, looked at every 10 ms.
    static bool WaitUntil(const std::function<bool()>& condition,
                          std::chrono::milliseconds patience = std::chrono::seconds(20)) {
        const auto end = std::chrono::steady_clock::now() + patience;
        while (!condition()) {
            if (std::chrono::steady_clock::now() > end) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

    static std::wstring GetText(HWND hWnd) {
        wchar_t szText[1024] = {};
        GetWindowTextW(hWnd, szText, 1024);
        return szText;
    }
    static std::wstring GetItemText(HWND hDlg, int nId) { return GetText(GetDlgItem(hDlg, nId)); }
    // The text of a message box.
    static std::wstring GetMessageText(HWND hBox) { return GetItemText(hBox, 0xFFFF); }

    // A click on button nId, posted so that a dialog it opens does not hold the driver.
    static void Click(HWND hDlg, int nId) { PostMessageW(GetDlgItem(hDlg, nId), BM_CLICK, 0, 0); }
    // A key pressed and released on control hWnd, as the keyboard delivers it.
    static void PressKey(HWND hWnd, UINT nKey) {
        PostMessageW(hWnd, WM_KEYDOWN, nKey, 1);
        PostMessageW(hWnd, WM_KEYUP, nKey, static_cast<LPARAM>(0xC0000001u));
    }
    static void Command(HWND hWnd, int nId) {
        PostMessageW(hWnd, WM_COMMAND, static_cast<WPARAM>(nId), 0);
    }

    // Runs fn on the GUI thread, inside whatever message loop it is in.
    void OnGuiThread(const std::function<void()>& fn) {
        SendMessageW(m_hCall, WM_APP, 0, reinterpret_cast<LPARAM>(&fn));
    }

    static std::string Narrow(const std::wstring& strText) {
        std::string strResult;
        const int nSize =
            WideCharToMultiByte(CP_UTF8, 0, strText.c_str(), static_cast<int>(strText.size()),
                                nullptr, 0, nullptr, nullptr);
        strResult.resize(static_cast<std::size_t>(nSize));
        WideCharToMultiByte(CP_UTF8, 0, strText.c_str(), static_cast<int>(strText.size()),
                            strResult.data(), nSize, nullptr, nullptr);
        return strResult;
    }

private:
    struct CSearch {
        const wchar_t* pszClass;
        const std::wstring* pCaption;
        HWND hFound;
    };

    HWND FindThreadWindow(const wchar_t* pszClass, const std::wstring& strCaption) const {
        CSearch search{pszClass, &strCaption, nullptr};
        EnumThreadWindows(m_nGuiThread, FindProc, reinterpret_cast<LPARAM>(&search));
        return search.hFound;
    }
    static BOOL CALLBACK FindProc(HWND hWnd, LPARAM lParam) {
        auto* pSearch = reinterpret_cast<CSearch*>(lParam);
        wchar_t szClass[64] = {};
        GetClassNameW(hWnd, szClass, 64);
        if (IsWindowVisible(hWnd) && std::wstring(szClass) == pSearch->pszClass &&
            GetText(hWnd) == *pSearch->pCaption) {
            pSearch->hFound = hWnd;
            return FALSE;
        }
        return TRUE;
    }
    // After a failure: every dialog cancelled and every window closed, so
    // that the GUI thread's loops end.
    void CloseEverything() {
        for (int nRound = 0; nRound < 50; ++nRound) {
            std::vector<HWND> windows;
            EnumThreadWindows(
                m_nGuiThread,
                [](HWND hWnd, LPARAM lParam) {
                    reinterpret_cast<std::vector<HWND>*>(lParam)->push_back(hWnd);
                    return TRUE;
                },
                reinterpret_cast<LPARAM>(&windows));
            bool bAny = false;
            for (HWND hWnd : windows) {
                if (IsWindowVisible(hWnd)) {
                    PostMessageW(hWnd, WM_COMMAND, IDCANCEL, 0);
                    PostMessageW(hWnd, WM_CLOSE, 0, 0);
                    bAny = true;
                }
            }
            if (!bAny) {
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    static LRESULT CALLBACK CallProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam) {
        if (nMsg == WM_APP) {
            (*reinterpret_cast<const std::function<void()>*>(lParam))();
            return 0;
        }
        return DefWindowProcW(hWnd, nMsg, wParam, lParam);
    }

    DWORD m_nGuiThread;
    HWND m_hCall = nullptr;
    std::vector<std::string> m_failures; // driver thread only, read after the join
    bool m_bAborted = false;
};
