#pragma once
// The application's only view (Win32 form). The presenter below it decides;
// the view draws the map of the target machine's 45 ROM blocks with GDI,
// shows the presenter's windows and boxes, and hands it the commands, the
// port's notifications (as window messages) and its WM_TIMERs.

#include "desktop/DesktopForm.h"
#include "desktop/VeltrinPresenter.h"
#include "serial/SerialPort.h"

#include "win32/Windows.h"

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

// The view's timers: the wake time of the check that has the line, and the
// next look at a receive's silence.
inline constexpr UINT_PTR ID_EXCHANGE_TIMER = 1;
inline constexpr UINT_PTR ID_SILENCE_TIMER = 2;

class CLinkCheckDlg;
class CIdentifyDlg;
class CReceiveProgressDlg;

class CVeltrinView : private CDesktopForm, public CVeltrinPresenter, private CSerialNotifyTarget {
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
    // Runs command nId, when the presenter enables it.
    void OnCommand(int nId);

    // The modeless windows while they show, else null.
    HWND GetProgressHwnd() const;
    CLinkCheckDlg* GetLinkCheckDlg() const { return m_pLinkCheckDlg.get(); }
    HWND GetLinkCheckHwnd() const;
    CIdentifyDlg* GetIdentifyDlg() const { return m_pIdentifyDlg.get(); }
    HWND GetIdentifyHwnd() const;

private:
    // The form's side of the presenter.
    void ShowMessageBox(const std::string& strText, MessageTone nTone) override;
    DesktopAnswer AskQuestion(const std::string& strText, DesktopAnswer nDefault) override;
    std::optional<CCommChoice> RunCommSettings(const std::vector<std::string>& otherPorts) override;
    std::optional<std::vector<RomFileType>> RunRomSelect() override;
    void RunSendProgress(CSerialPort& port, int nTotalBytes) override;
    void OpenReceiveProgress() override;
    void UpdateReceiveProgress(int nBytes, int nTotalBytes) override;
    void CloseReceiveProgress() override;
    void OpenLinkCheck() override;
    void CloseLinkCheck() override;
    void OpenIdentify(const CVeltrinDoc& doc, const CKnownRomTable& table) override;
    void CloseIdentify() override;
    void StartTimer(DesktopTimer nTimer, std::chrono::milliseconds wait) override;
    void StopTimer(DesktopTimer nTimer) override;
    void UpdateCommands() override;
    void ShowStatus(const std::string& strText) override;
    void RedrawMap() override;
    void SoundBeep() override;

    // Run on the port's reader or writer thread: they only post.
    void PostSerialReceived() override;
    void PostSerialFailed() override;

    static LRESULT CALLBACK WindowProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam);
    LRESULT OnMessage(UINT nMsg, WPARAM wParam, LPARAM lParam);
    void OnPaint();
    void OnDraw(HDC hDC);
    void OnScroll(int nBar, int nRequest);
    void UpdateScrollBars();
    HWND GetFrameHwnd() const;
    // The owner of a box: the main window while it shows, else none (at
    // start it is not shown yet, at the end it is gone).
    HWND GetBoxOwner() const;

    HWND m_hWnd = nullptr;
    HFONT m_hMapFont = nullptr;
    std::unique_ptr<CReceiveProgressDlg> m_pProgressDlg;
    std::unique_ptr<CLinkCheckDlg> m_pLinkCheckDlg;
    std::unique_ptr<CIdentifyDlg> m_pIdentifyDlg;
    int m_nScrollX = 0;
    int m_nScrollY = 0;
};
