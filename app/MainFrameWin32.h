#pragma once
// The main window (Win32 form): menu, toolbar, status bar with the lock-key
// panes, and the caption. The view fills the rest; commands go to it.

#include "win32/Windows.h"

#include <map>
#include <string>

class CVeltrinView;

class CMainFrame {
public:
    CMainFrame();
    ~CMainFrame();
    CMainFrame(const CMainFrame&) = delete;
    CMainFrame& operator=(const CMainFrame&) = delete;

    // Creates the window, hidden, with the view as its client.
    bool Create(CVeltrinView& view);
    HWND GetSafeHwnd() const { return m_hWnd; }
    HWND GetToolBar() const { return m_hToolBar; }
    HWND GetStatusBar() const { return m_hStatusBar; }
    HACCEL GetAccelerators() const { return m_hAccel; }

    // Whether command nId is enabled now, as its menu item and button show it.
    bool IsCommandEnabled(int nId) const;
    // Lights the lock-key panes from the keyboard's state.
    void OnUpdateIndicators();

private:
    static LRESULT CALLBACK WindowProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam);
    LRESULT OnMessage(UINT nMsg, WPARAM wParam, LPARAM lParam);
    void OnCommand(int nId);
    void OnCreate();
    void CreateToolBar();
    void CreateStatusBar();
    void RecalcLayout();
    void OnUpdateCommands();
    void ToggleBar(HWND hBar, int nId);
    void SetStatusText(const std::wstring& strText);
    // What the status bar shows when no menu item's prompt does: the
    // no-answer hint while a receive hears nothing, else the idle text.
    std::wstring GetIdleText() const;
    LRESULT OnNotify(NMHDR* pHeader);

    HWND m_hWnd = nullptr;
    HWND m_hToolBar = nullptr;
    HWND m_hStatusBar = nullptr;
    HACCEL m_hAccel = nullptr;
    CVeltrinView* m_pView = nullptr;
    std::map<int, std::wstring> m_toolTips; // kept while the tooltips point at them
};
