#pragma once
// The application's only view (Qt form). The presenter below it decides;
// the view draws the map of the target machine's 45 ROM blocks (held,
// awaited by the running transfer, or neither), shows the presenter's
// windows and boxes, and hands it the commands, the port's posted
// notifications and its timers.

#include "desktop/DesktopForm.h"
#include "desktop/VeltrinPresenter.h"
#include "serial/SerialPort.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QTimer>

#include <memory>
#include <string>

class CIdentifyDlg;
class CLinkCheckDlg;
class CReceiveProgressDlg;
class QAction;
class QPainter;
class QStatusBar;

// Posted to the view by the serial port's threads and by the progress and
// link check dialogs; handled after the poster's own handling has returned.
inline const QEvent::Type WM_SERIAL_RECEIVED =
    static_cast<QEvent::Type>(QEvent::registerEventType());
inline const QEvent::Type WM_SERIAL_FAILED = static_cast<QEvent::Type>(QEvent::registerEventType());
inline const QEvent::Type WM_RECEIVE_CANCEL =
    static_cast<QEvent::Type>(QEvent::registerEventType());

class CVeltrinView : public QAbstractScrollArea,
                     private CDesktopForm,
                     public CVeltrinPresenter,
                     private CSerialNotifyTarget {
    Q_OBJECT
public:
    // The view opens and closes serialPort, which must outlive it.
    CVeltrinView(CVeltrinDoc& doc, CSerialPort& serialPort, QWidget* pParent = nullptr);
    ~CVeltrinView() override;

    // Opens the port as the presenter decides; false when the user declined,
    // and the application then ends.
    bool OnInitialUpdate();

    // The commands the view enables and disables; not owned.
    void SetTransferCommands(QAction* pSendProgram, QAction* pReceiveRom);
    void SetIdentifyCommand(QAction* pIdentifyDump);
    void SetCheckLinkCommand(QAction* pCheckLink);
    // Enables each command as the presenter says.
    void OnUpdateTransferCommand();

    // The windows while they show, else null.
    CReceiveProgressDlg* GetProgressDlg() const { return m_pProgressDlg.get(); }
    CLinkCheckDlg* GetLinkCheckDlg() const { return m_pLinkCheckDlg.get(); }
    CIdentifyDlg* GetIdentifyDlg() const { return m_pIdentifyDlg.get(); }
    // The timer of a receive's silence, run as the presenter asks.
    QTimer& GetSilenceTimer() { return m_silenceTimer; }

    // Paints the block map; the painter's origin is the scrolled one.
    void OnDraw(QPainter& dc);
    // The font the map is drawn with.
    static QFont GetMapFont();

protected:
    bool event(QEvent* pEvent) override;
    void paintEvent(QPaintEvent* pEvent) override;
    void resizeEvent(QResizeEvent* pEvent) override;
    void scrollContentsBy(int dx, int dy) override;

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

    void AddCommand(int nId, QAction* pAction);
    QTimer& GetTimer(DesktopTimer nTimer);
    void UpdateScrollBars();
    // The owner of a box: the main window while it shows, else none.
    QWidget* GetBoxParent() const;
    // A prompt of a menu item clears the status bar: the status comes back after it.
    void OnStatusMessageChanged(const QString& strMessage);
    QStatusBar* GetFrameStatusBar() const;

    std::vector<std::pair<int, QAction*>> m_commands; // not owned
    std::unique_ptr<CReceiveProgressDlg> m_pProgressDlg;
    std::unique_ptr<CLinkCheckDlg> m_pLinkCheckDlg;
    std::unique_ptr<CIdentifyDlg> m_pIdentifyDlg;
    QTimer m_exchangeTimer;
    QTimer m_silenceTimer;
    QString m_strStatus; // the status shown at rest; empty: the idle text
};
