#pragma once
// The application's only view (Win32 form). It owns the transfer: it opens
// the serial port at start, runs the two transfer commands, takes the port's
// notifications as window messages, supplies the receive controller's hooks,
// and draws the map of the target machine's 45 ROM blocks with GDI.

#include "desktop/SilenceWatch.h"
#include "dump/LineExchange.h"
#include "dump/LinkCheck.h"
#include "rom/KnownRomTable.h"
#include "serial/SerialPort.h"
#include "serial/StartPort.h"
#include "transfer/TransferController.h"

#include "win32/Windows.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Posted to the view by the serial port's threads and by the receive
// progress and link check dialogs; handled after the poster's own handling
// has returned.
inline constexpr UINT WM_SERIAL_RECEIVED = WM_APP + 1;
inline constexpr UINT WM_SERIAL_FAILED = WM_APP + 2;
inline constexpr UINT WM_RECEIVE_CANCEL = WM_APP + 3;
// Sent by the view to its parent when the enabled commands may have changed.
inline constexpr UINT WM_UPDATE_COMMANDS = WM_APP + 4;
// Sent by the view to its parent when the no-answer hint comes or goes.
inline constexpr UINT WM_UPDATE_STATUS = WM_APP + 5;

// The view's timer that measures a receive's silence.
inline constexpr UINT_PTR ID_SILENCE_TIMER = 2;

class CLinkCheckDlg;
class CIdentifyDlg;
class CReceiveProgressDlg;
class CVeltrinDoc;

class CVeltrinView : public CTransferController, private CSerialNotifyTarget {
public:
    // The view opens and closes serialPort, which must outlive it.
    CVeltrinView(CVeltrinDoc& doc, CSerialPort& serialPort);
    ~CVeltrinView() override;

    // The view's window, a child of hParent filling what the bars leave.
    bool Create(HWND hParent);
    HWND GetSafeHwnd() const { return m_hWnd; }
    CVeltrinDoc& GetDocument() const { return m_doc; }
    CSerialPort& GetSerialPort() const { return m_serialPort; }
    // The speed the port was opened at.
    int GetLineBitRate() const { return m_nLineBitRate; }

    // Opens the port: the device given, if any, else the one the user picks
    // in the settings dialog, asking again until it opens. False when the
    // user declined; the application then ends.
    bool OnInitialUpdate();
    void SetStartDevice(std::string strDevice) { m_strStartDevice = std::move(strDevice); }
    // Devices listed after the four COM ports, in order.
    void SetOtherPorts(std::vector<CPortChoice> ports) { m_otherPorts = std::move(ports); }

    void OnSendProgram();
    void OnReceiveRom();

    // Asked with the types the user chose, before their receive starts:
    // false when the gate takes the receive over (it calls ReceiveRom itself
    // later, or never).
    void SetReceiveGate(std::function<bool(const std::vector<RomFileType>&)> fnGate) {
        m_fnReceiveGate = std::move(fnGate);
    }
    // Told after each block a receive stores.
    void SetBlockStoredHandler(std::function<void()> fnOnStored) {
        m_fnOnBlockStored = std::move(fnOnStored);
    }

    // The modeless receive progress dialog while a receive runs, else null.
    HWND GetProgressHwnd() const;

    // Gives the open line to exchange (a check) until it is over: the port's
    // notifications and a timer at its wake time go to it, and the commands
    // that use the line wait. fnOnOver runs once it is over.
    void StartLineExchange(CLineExchange& exchange, std::function<void()> fnOnOver);
    bool IsLineExchangeRunning() const { return m_pExchange != nullptr; }
    // Cancels the running exchange, if any; fnOnOver still runs.
    void CancelLineExchange();

    // Runs the link check on the open line with a dialog to cancel it, then
    // shows its verdict.
    void OnCheckLink();
    // The dialog while the link check runs, else null.
    CLinkCheckDlg* GetLinkCheckDlg() const { return m_pLinkCheckDlg.get(); }
    HWND GetLinkCheckHwnd() const;
    // How the command's check waits and reads the modem lines; tests shorten
    // the time-out and read made-up lines.
    void SetLinkCheckSettings(CLinkCheckSettings settings) {
        m_linkCheckSettings = std::move(settings);
    }

    // Whether the status bar is to say that the running receive hears nothing.
    bool IsNoAnswerHintShown() const { return m_silenceWatch.IsHintShown(); }
    // The clock the silence of a receive is measured with; tests replace it.
    void SetClock(std::function<CSilenceWatch::Clock::time_point()> clock) {
        m_clock = std::move(clock);
    }
    // The wait the silence timer was set to, while it runs: only while a
    // receive waits for bytes and the hint does not show yet.
    std::optional<std::chrono::milliseconds> GetSilenceTimerWait() const {
        return m_silenceTimerWait;
    }
    // The table of known dumps the identification reads; the built-in one by
    // default. An identification window open on the old table is closed.
    void SetKnownRoms(CKnownRomTable table);
    // Opens the identification window for the blocks held, in place of one open.
    void OnIdentifyDump();
    CIdentifyDlg* GetIdentifyDlg() const { return m_pIdentifyDlg.get(); }
    // The identification window while it is open, else null.
    HWND GetIdentifyHwnd() const;

protected:
    // The receive controller's hooks.
    void ShowProgress(int nTotalBytes) override;
    void SetProgress(int nBytes, int nPercent) override;
    void HideProgress() override;
    void ShowMessage(const std::string& strText) override;
    void Invalidate() override;
    void Beep() override;
    void OnTransferEnded(TransferEnd nEnd) override;
    void StoreReceivedBlock() override;

private:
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
    void OnLineExchangeEvent();
    // The dialog goes and the verdict shows.
    void OnLinkCheckOver();

    // The silence of a running receive: the hint in the frame's status bar,
    // shown when the line has said nothing for a while, gone when bytes come
    // or the receive ends.
    void OnSilenceTimer();
    void ArmSilenceTimer();
    void StopSilenceTimer();

    CSerialPort& m_serialPort;
    CVeltrinDoc& m_doc;
    HWND m_hWnd = nullptr;
    HFONT m_hMapFont = nullptr;
    std::unique_ptr<CReceiveProgressDlg> m_pProgressDlg;
    std::string m_strStartDevice;
    std::vector<CPortChoice> m_otherPorts;
    CLineExchange* m_pExchange = nullptr; // the exchange that has the line, if any
    std::function<void()> m_fnOnExchangeOver;
    int m_nScrollX = 0;
    int m_nScrollY = 0;
    int m_nLineBitRate = 9600; // the speed the port was opened at
    CLinkCheckSettings m_linkCheckSettings;
    std::unique_ptr<CLinkCheckDlg> m_pLinkCheckDlg;
    std::function<CSilenceWatch::Clock::time_point()> m_clock = &CSilenceWatch::Clock::now;
    CSilenceWatch m_silenceWatch;
    std::optional<std::chrono::milliseconds> m_silenceTimerWait; // while the timer runs
    CKnownRomTable m_knownRoms = LoadBuiltInKnownRoms();
    std::unique_ptr<CIdentifyDlg> m_pIdentifyDlg; // reads m_knownRoms: declared after it
    std::function<bool(const std::vector<RomFileType>&)> m_fnReceiveGate;
    std::function<void()> m_fnOnBlockStored;
};

// A modal box with the application's title and an OK button.
void ShowMessageBox(HWND hOwner, const std::string& strText);
