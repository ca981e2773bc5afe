#pragma once
// The application's only view (Win32 form). The presenter below it decides;
// the view draws the map of the target machine's 45 ROM blocks with GDI,
// shows the presenter's windows and boxes, and hands it the commands, the
// port's notifications (as window messages) and its WM_TIMERs.

#include "win32/Windows.h"

#include "desktop/DesktopFormOf.h"
#include "desktop/IdentifyDlgWin32.h"
#include "desktop/LinkCheckDlgWin32.h"
#include "desktop/ReceiveProgressDlgWin32.h"
#include "desktop/VeltrinPresenter.h"
#include "loader/SendProgressDlgWin32.h"
#include "rom/RomSelectDlgWin32.h"
#include "serial/CommSettingsDlgWin32.h"
#include "serial/SerialPort.h"

#include <memory>
#include <string>

// Posted to the view by the serial port's threads and by the receive
// progress and link check dialogs; handled after the poster's own handling
// has returned.
inline constexpr UINT WM_SERIAL_RECEIVED = WM_APP + 1;
inline constexpr UINT WM_SERIAL_FAILED = WM_APP + 2;
inline constexpr UINT WM_RECEIVE_CANCEL = WM_APP + 3;
// Sent by the view to its parent when the enabled commands may have changed.
inline constexpr UINT WM_UPDATE_COMMANDS = WM_APP + 4;
// Sent by the view to its parent when the status text changes.
inline constexpr UINT WM_UPDATE_STATUS = WM_APP + 5;
// Posted by the receive progress dialog: its link check after a silence.
inline constexpr UINT WM_CHECK_LINE_SILENT = WM_APP + 6;

// The view's timers: the wake time of the check that has the line, and the
// next look at a receive's silence.
inline constexpr UINT_PTR ID_EXCHANGE_TIMER = 1;
inline constexpr UINT_PTR ID_SILENCE_TIMER = 2;
inline constexpr UINT_PTR ID_LOADER_PROBE_TIMER = 3;

class CVeltrinView
    : public CDesktopFormOf<CVeltrinView, CCommSettingsDlg, CRomSelectDlg, CSendProgressDlg,
                            CReceiveProgressDlg, CLinkCheckDlg, CIdentifyDlg>,
      public CVeltrinPresenter,
      private CSerialNotifyTarget {
public:
    // The view opens and closes serialPort, which must outlive it.
    CVeltrinView(CVeltrinDoc& doc, CSerialPort& serialPort);
    ~CVeltrinView() override;

    // The view's window, a child of hParent filling what the bars leave.
    bool Create(HWND hParent);
    HWND GetSafeHwnd() const { return m_hWnd; }

    // Opens the port as the presenter decides; false when the user declined,
    // and the application then ends.
    bool OnInitialUpdate();

    // The modeless windows while they show, else null.
    HWND GetProgressHwnd() const;
    HWND GetLinkCheckHwnd() const;
    HWND GetIdentifyHwnd() const;

private:
    friend CDesktopFormOf; // its dialogs go where this form says
    // Where the dialogs go: the modal ones and the identification owned by
    // the frame, the progress and link check dialogs by the view's window,
    // which they post to; the application's loop hands them their keys.
    HWND GetDialogOwner() const { return GetFrameHwnd(); }
    HWND GetModelessParent() const { return m_hWnd; }
    static const std::vector<std::string>& ToDialogPorts(const std::vector<std::string>& ports) {
        return ports;
    }
    static void ShowModeless(CDialog& dlg) { dlg.Create(); }

    // The rest of the form's side of the presenter: MessageBoxW boxes owned
    // by the frame while it shows.
    void ShowMessageBox(const std::string& strText, MessageTone nTone) override;
    DesktopAnswer AskQuestion(const std::string& strText, DesktopAnswer nDefault) override;
    bool AskOkCancel(const std::string& strText) override;
    HWND GetBoxOwner() const;
    // The shell's folder dialog owned by the frame; the frame's title.
    std::optional<std::filesystem::path>
    ChooseFolder(const std::filesystem::path& current) override;
    void ShowTitle(const std::string& strTitle) override;
    void RedrawMap() override;
    void SoundBeep() override;
    // WM_UPDATE_COMMANDS and WM_UPDATE_STATUS sent to the frame, which asks
    // the presenter.
    void UpdateCommands() override;
    void ShowStatus(const std::string& strText) override;
    HWND GetFrameHwnd() const;

    // Run on the port's reader or writer thread: they only post.
    void PostSerialReceived() override;
    void PostSerialFailed() override;

    static LRESULT CALLBACK WindowProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam);
    LRESULT OnMessage(UINT nMsg, WPARAM wParam, LPARAM lParam);
    // ID_EXCHANGE_TIMER, ID_SILENCE_TIMER and ID_LOADER_PROBE_TIMER of the view's window, as
    // WM_TIMER.
    void StartTimer(DesktopTimer nTimer, std::chrono::milliseconds wait) override;
    void StopTimer(DesktopTimer nTimer) override;
    void OnPaint();
    void OnDraw(HDC hDC);
    void OnScroll(int nBar, int nRequest);
    void UpdateScrollBars();

    HWND m_hWnd = nullptr;
    HFONT m_hMapFont = nullptr;
    int m_nScrollX = 0;
    int m_nScrollY = 0;
};
