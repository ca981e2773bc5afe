#pragma once
// The application's only view. It owns the transfer: it opens the serial port
// at start, routes the two transfer commands and the port's notifications,
// supplies the receive controller's hooks, and draws the map of the target
// machine's 45 ROM blocks: held, awaited by the running transfer, or neither.

#include "dump/LineExchange.h"
#include "dump/LinkCheck.h"
#include "rom/KnownRomTable.h"
#include "serial/SerialPort.h"
#include "serial/StartPort.h"
#include "transfer/SilenceWatch.h"
#include "transfer/TransferController.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CIdentifyDlg;
class CLinkCheckDlg;
class CReceiveProgressDlg;
class CVeltrinDoc;
class QAction;
class QPainter;
class QStatusBar;

// Posted to the view by the serial port's threads and by the receive
// progress dialog; handled after the poster's own handling has returned.
inline const QEvent::Type WM_SERIAL_RECEIVED =
    static_cast<QEvent::Type>(QEvent::registerEventType());
inline const QEvent::Type WM_SERIAL_FAILED = static_cast<QEvent::Type>(QEvent::registerEventType());
inline const QEvent::Type WM_RECEIVE_CANCEL =
    static_cast<QEvent::Type>(QEvent::registerEventType());

class CVeltrinView : public QAbstractScrollArea,
                     public CTransferController,
                     private CSerialNotifyTarget {
    Q_OBJECT
public:
    // The view opens and closes serialPort, which must outlive it.
    CVeltrinView(CVeltrinDoc& doc, CSerialPort& serialPort, QWidget* pParent = nullptr);
    ~CVeltrinView() override;

    CVeltrinDoc& GetDocument() const { return m_doc; }
    CSerialPort& GetSerialPort() const { return m_serialPort; }

    // Opens the port: the device given, if any, else the one the user picks
    // in the settings dialog, asking again until it opens. False when the
    // user declined; the application then ends.
    bool OnInitialUpdate();
    // The device to open at start without asking.
    void SetStartDevice(std::string strDevice) { m_strStartDevice = std::move(strDevice); }
    // Devices listed after the four COM ports, in order.
    void SetOtherPorts(std::vector<CPortChoice> ports) { m_otherPorts = std::move(ports); }

    // The commands the view enables and disables; not owned.
    void SetTransferCommands(QAction* pSendProgram, QAction* pReceiveRom);
    void OnSendProgram();
    void OnReceiveRom();
    // Enables the transfer commands exactly while the line is free.
    void OnUpdateTransferCommand();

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
    // The link check command, enabled with the transfer commands; not owned.
    void SetCheckLinkCommand(QAction* pCheckLink);
    // Runs the link check on the open line with a dialog to cancel it, then
    // shows its verdict.
    void OnCheckLink();
    // The dialog while the link check runs, else null.
    // The speed the port was opened at.
    int GetLineBitRate() const { return m_nLineBitRate; }
    CLinkCheckDlg* GetLinkCheckDlg() const { return m_pLinkCheckDlg.get(); }
    // How the command's check waits and reads the modem lines; tests shorten
    // the time-out and read made-up lines.
    void SetLinkCheckSettings(CLinkCheckSettings settings) {
        m_linkCheckSettings = std::move(settings);
    }

    // Gives the open line to exchange (a check) until it is over: the port's
    // notifications go to it instead of the receive, a timer wakes it when
    // it asks, and fnOnOver is called once it is over. Call only while the
    // line is free; exchange must live until fnOnOver.
    void StartLineExchange(CLineExchange& exchange, std::function<void()> fnOnOver);
    bool IsLineExchangeRunning() const { return m_pExchange != nullptr; }
    // The user's cancel of the running exchange.
    void CancelLineExchange();
    // The table of known dumps the identification reads; the built-in one by
    // default. An identification window open on the old table is closed.
    void SetKnownRoms(CKnownRomTable table);
    // The command that identifies the blocks held; not owned.
    void SetIdentifyCommand(QAction* pIdentifyDump);
    // Opens the identification window for the blocks held, in place of one open.
    void OnIdentifyDump();
    CIdentifyDlg* GetIdentifyDlg() const { return m_pIdentifyDlg.get(); }

    // Paints the block map; the painter's origin is the scrolled one.
    void OnDraw(QPainter& dc);
    // The font the map is drawn with.
    static QFont GetMapFont();

    CReceiveProgressDlg* GetProgressDlg() const { return m_pProgressDlg.get(); }

    // The clock the silence of a receive is measured with; tests replace it.
    void SetClock(std::function<CSilenceWatch::Clock::time_point()> clock) {
        m_clock = std::move(clock);
    }
    // The timer of a receive's silence: it runs only while a receive waits
    // for bytes and the hint does not show yet.
    QTimer& GetSilenceTimer() { return m_silenceTimer; }

protected:
    bool event(QEvent* pEvent) override;
    void paintEvent(QPaintEvent* pEvent) override;
    void resizeEvent(QResizeEvent* pEvent) override;
    void scrollContentsBy(int dx, int dy) override;

    void StoreReceivedBlock() override;

    // The receive controller's hooks.
    void ShowProgress(int nTotalBytes) override;
    void SetProgress(int nBytes, int nPercent) override;
    void HideProgress() override;
    void ShowMessage(const std::string& strText) override;
    void Invalidate() override;
    void Beep() override;
    // A completed receive is identified once its message has been shown.
    void OnTransferEnded(TransferEnd nEnd) override;

private:
    // Run on the port's reader or writer thread: they only post.
    void PostSerialReceived() override;
    void PostSerialFailed() override;

    void UpdateScrollBars();
    // After each event of the running exchange: its timer set again, or its end.
    void OnLineExchangeEvent();
    // The dialog goes and the verdict shows.
    void OnLinkCheckOver();

    // The silence of a running receive: the hint in the frame's status bar,
    // shown when the line has said nothing for a while, gone when bytes come
    // or the receive ends.
    void OnSilenceTimer();
    void ArmSilenceTimer();
    void ShowNoAnswerHint();
    void HideNoAnswerHint();
    // A prompt of a menu item clears the status bar: the hint comes back after it.
    void OnStatusMessageChanged(const QString& strMessage);
    QStatusBar* GetFrameStatusBar() const;

    CSerialPort& m_serialPort;
    CVeltrinDoc& m_doc;
    std::unique_ptr<CReceiveProgressDlg> m_pProgressDlg;
    std::string m_strStartDevice;
    std::vector<CPortChoice> m_otherPorts;
    QAction* m_pSendProgramCommand = nullptr;
    QAction* m_pReceiveRomCommand = nullptr;
    QAction* m_pCheckLinkCommand = nullptr;
    CLineExchange* m_pExchange = nullptr; // the exchange that has the line, if any
    std::function<void()> m_fnOnExchangeOver;
    QTimer m_exchangeTimer;
    std::function<bool(const std::vector<RomFileType>&)> m_fnReceiveGate;
    std::function<void()> m_fnOnBlockStored;
    int m_nLineBitRate = 9600; // the speed the port was opened at
    CLinkCheckSettings m_linkCheckSettings;
    std::unique_ptr<CLinkCheckDlg> m_pLinkCheckDlg;
    std::function<CSilenceWatch::Clock::time_point()> m_clock = &CSilenceWatch::Clock::now;
    CSilenceWatch m_silenceWatch;
    QTimer m_silenceTimer;
    QAction* m_pIdentifyDumpCommand = nullptr;
    CKnownRomTable m_knownRoms = LoadBuiltInKnownRoms();
    std::unique_ptr<CIdentifyDlg> m_pIdentifyDlg; // reads m_knownRoms: declared after it
};
