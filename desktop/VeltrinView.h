#pragma once
// The application's only view (Qt form). The presenter below it decides;
// the view draws the map of the target machine's 45 ROM blocks (held,
// awaited by the running transfer, or neither), shows the presenter's
// windows and boxes, and hands it the commands, the port's posted
// notifications and its timers.

#include "desktop/DesktopFormOf.h"
#include "desktop/IdentifyDlg.h"
#include "desktop/LinkCheckDlg.h"
#include "desktop/ReceiveProgressDlg.h"
#include "desktop/VeltrinPresenter.h"
#include "loader/SendProgressDlg.h"
#include "rom/RomSelectDlg.h"
#include "serial/CommSettingsDlg.h"
#include "serial/SerialPort.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QTimer>

#include <memory>
#include <string>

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
inline const QEvent::Type WM_CHECK_LINE_SILENT =
    static_cast<QEvent::Type>(QEvent::registerEventType());

class CVeltrinView
    : public QAbstractScrollArea,
      public CDesktopFormOf<CVeltrinView, CCommSettingsDlg, CRomSelectDlg, CSendProgressDlg,
                            CReceiveProgressDlg, CLinkCheckDlg, CIdentifyDlg>,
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
    void SetChooseFolderCommand(QAction* pChooseFolder);
    void SetCommSettingsCommand(QAction* pCommSettings);
    // Enables each command as the presenter says.
    void OnUpdateTransferCommand();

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
    friend CDesktopFormOf; // its dialogs go where this form says
    // Where the dialogs go: the modal ones and the identification over the
    // main window, the progress and link check dialogs children of the view.
    QWidget* GetDialogOwner() const { return window(); }
    CVeltrinView* GetModelessParent() { return this; }
    static QStringList ToDialogPorts(const std::vector<std::string>& otherPorts);
    static void ShowModeless(CDialog& dlg) { dlg.show(); }

    // The rest of the form's side of the presenter: QMessageBox boxes owned
    // by the main window while it shows.
    void ShowMessageBox(const std::string& strText, MessageTone nTone) override;
    DesktopAnswer AskQuestion(const std::string& strText, DesktopAnswer nDefault) override;
    bool AskOkCancel(const std::string& strText) override;
    QWidget* GetBoxOwner() const;
    // QFileDialog's folder dialog over the main window; the main window's title.
    std::optional<std::filesystem::path>
    ChooseFolder(const std::filesystem::path& current) override;
    void ShowTitle(const std::string& strTitle) override;
    // Single-shot QTimers of the view.
    void StartTimer(DesktopTimer nTimer, std::chrono::milliseconds wait) override;
    void StopTimer(DesktopTimer nTimer) override;
    QTimer& GetTimer(DesktopTimer nTimer);
    // The QActions' enabled state.
    void UpdateCommands() override;
    // The status bar's message, kept over a menu prompt, which clears it.
    void ShowStatus(const std::string& strText) override;
    void OnStatusMessageChanged(const QString& strMessage);
    QStatusBar* GetFrameStatusBar() const;
    void RedrawMap() override;
    void SoundBeep() override;

    // Run on the port's reader or writer thread: they only post.
    void PostSerialReceived() override;
    void PostSerialFailed() override;

    void AddCommand(int nId, QAction* pAction);
    void UpdateScrollBars();

    std::vector<std::pair<int, QAction*>> m_commands; // not owned
    QTimer m_exchangeTimer;
    QTimer m_silenceTimer;
    QTimer m_loaderProbeTimer;
    QString m_strStatus; // the status shown at rest; empty: the idle text
};
