#pragma once
// The application's only view (Win32 form). It owns the transfer: it opens
// the serial port at start, runs the two transfer commands, takes the port's
// notifications as window messages, supplies the receive controller's hooks,
// and draws the map of the target machine's 45 ROM blocks with GDI.

#include "dump/LineExchange.h"
#include "serial/SerialPort.h"
#include "serial/StartPort.h"
#include "transfer/TransferController.h"

#include "win32/Windows.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// Posted to the view by the serial port's threads and by the receive
// progress dialog; handled after the poster's own handling has returned.
inline constexpr UINT WM_SERIAL_RECEIVED = WM_APP + 1;
inline constexpr UINT WM_SERIAL_FAILED = WM_APP + 2;
inline constexpr UINT WM_RECEIVE_CANCEL = WM_APP + 3;
// Sent by the view to its parent when the enabled commands may have changed.
inline constexpr UINT WM_UPDATE_COMMANDS = WM_APP + 4;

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

protected:
    // The receive controller's hooks.
    void ShowProgress(int nTotalBytes) override;
    void SetProgress(int nBytes, int nPercent) override;
    void HideProgress() override;
    void ShowMessage(const std::string& strText) override;
    void Invalidate() override;
    void Beep() override;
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
    int m_nLineBitRate = 0;
    std::function<bool(const std::vector<RomFileType>&)> m_fnReceiveGate;
    std::function<void()> m_fnOnBlockStored;
};

// A modal box with the application's title and an OK button.
void ShowMessageBox(HWND hOwner, const std::string& strText);
