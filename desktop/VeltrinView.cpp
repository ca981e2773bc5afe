/*
 * Puts the presenter on the screen with Qt: a scrollable map of the ROM blocks, message boxes,
 * status bar text, single-shot timers and menu actions. Input runs one way: actions, timers and
 * posted events end in a presenter method such as OnCommand or OnTimer, which decides what happens
 * and calls back here to show it. The serial port's notifications arrive as posted events, so
 * their handling runs in the view's own thread. Painting keeps no picture: each paint reads the
 * document and the pending blocks afresh, so a change of either needs RedrawMap to be seen.
 */
#include "desktop/VeltrinView.h"

#include "desktop/BlockMapLayout.h"
#include "res/Resource.h"
#include "res/ResourceFont.h"
#include "res/StringTable.h"
#include "rom/VeltrinDoc.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QMainWindow>
#include <QMessageBox>
#include <QPainter>
#include <QScrollBar>
#include <QStatusBar>

#include <algorithm>

namespace {

QString GetAppTitle() {
    return QString::fromUtf8(LoadResString(AFX_IDS_APP_TITLE));
}

} // namespace

// The scroll area is built before the presenter, which receives this object as its form while the
// timers are not yet constructed; it may store the reference but not call it.
CVeltrinView::CVeltrinView(CVeltrinDoc& doc, CSerialPort& serialPort, QWidget* pParent)
    : QAbstractScrollArea(pParent), CVeltrinPresenter(doc, serialPort, *this) {
    setFrameShape(QFrame::NoFrame);
    QPalette palette = viewport()->palette();
    palette.setColor(QPalette::Base, Qt::white);
    viewport()->setPalette(palette);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);

    serialPort.m_hNotifyWnd = this;
    // Each timer fires once per start, so a further wait begins when the presenter starts it
    // again.
    m_exchangeTimer.setSingleShot(true);
    connect(&m_exchangeTimer, &QTimer::timeout, this, [this] { OnTimer(DesktopTimer::Exchange); });
    m_silenceTimer.setSingleShot(true);
    connect(&m_silenceTimer, &QTimer::timeout, this, [this] { OnTimer(DesktopTimer::Silence); });
    m_loaderProbeTimer.setSingleShot(true);
    connect(&m_loaderProbeTimer, &QTimer::timeout, this,
            [this] { OnTimer(DesktopTimer::LoaderProbe); });
}

CVeltrinView::~CVeltrinView() {
    // Comes first, while message boxes and the status bar can still show what the finish has to
    // say.
    FinishJournal();
    CloseWindows();
    // The port's threads post to this view: they end before it goes.
    GetSerialPort().Close();
    // Cleared after the close, so that the port, which outlives the view, keeps no pointer to it.
    GetSerialPort().m_hNotifyWnd = nullptr;
}

// False when no port was opened because the user declined, and the application then ends.
bool CVeltrinView::OnInitialUpdate() {
    UpdateScrollBars();
    return OpenPortAtStart();
}

// The action is kept as a plain pointer and touched at each update of the commands, so it must
// live as long as those updates can come. Its enabled state is set at once rather than at the next
// change of the line.
void CVeltrinView::AddCommand(int nId, QAction* pAction) {
    m_commands.emplace_back(nId, pAction);
    connect(pAction, &QAction::triggered, this, [this, nId] { OnCommand(nId); });
    OnUpdateTransferCommand();
}

void CVeltrinView::SetTransferCommands(QAction* pSendProgram, QAction* pReceiveRom) {
    AddCommand(ID_SEND_PROGRAM, pSendProgram);
    AddCommand(ID_RECEIVE_ROM, pReceiveRom);
}

void CVeltrinView::SetIdentifyCommand(QAction* pIdentifyDump) {
    AddCommand(ID_IDENTIFY_DUMP, pIdentifyDump);
}

void CVeltrinView::SetCheckLinkCommand(QAction* pCheckLink) {
    AddCommand(ID_CHECK_LINK, pCheckLink);
}

void CVeltrinView::SetChooseFolderCommand(QAction* pChooseFolder) {
    AddCommand(ID_CHOOSE_FOLDER, pChooseFolder);
}

void CVeltrinView::SetCommSettingsCommand(QAction* pCommSettings) {
    AddCommand(ID_COMM_SETTINGS, pCommSettings);
}

void CVeltrinView::OnUpdateTransferCommand() {
    for (const auto& [nId, pAction] : m_commands) {
        pAction->setEnabled(IsCommandEnabled(nId));
    }
}

void CVeltrinView::ShowMessageBox(const std::string& strText, MessageTone nTone) {
    QMessageBox box(nTone == MessageTone::Warning ? QMessageBox::Warning : QMessageBox::NoIcon,
                    GetAppTitle(), QString::fromStdString(strText), QMessageBox::Ok, GetBoxOwner());
    box.exec();
}

DesktopAnswer CVeltrinView::AskQuestion(const std::string& strText, DesktopAnswer nDefault) {
    QMessageBox box(QMessageBox::Question, GetAppTitle(), QString::fromStdString(strText),
                    QMessageBox::Yes | QMessageBox::No, GetBoxOwner());
    box.setDefaultButton(nDefault == DesktopAnswer::Yes ? QMessageBox::Yes : QMessageBox::No);
    // Closing the box or pressing Escape does not give Yes, so it counts as No whatever the
    // default button is.
    return box.exec() == QMessageBox::Yes ? DesktopAnswer::Yes : DesktopAnswer::No;
}

std::optional<std::filesystem::path>
CVeltrinView::ChooseFolder(const std::filesystem::path& current) {
    // The path goes through Qt's file name encoding in both directions, so that names outside
    // ASCII survive the conversion. A cancelled dialog gives an empty string, returned as no
    // choice.
    const QString strDir = QFileDialog::getExistingDirectory(
        GetBoxOwner(), QString::fromUtf8(LoadResString(IDS_FOLDER_CAPTION)),
        QFile::decodeName(QByteArray::fromStdString(current.string())));
    if (strDir.isEmpty()) {
        return std::nullopt;
    }
    return std::filesystem::path(QFile::encodeName(strDir).toStdString());
}

void CVeltrinView::ShowTitle(const std::string& strTitle) {
    window()->setWindowTitle(QString::fromStdString(strTitle));
}

bool CVeltrinView::AskOkCancel(const std::string& strText) {
    QMessageBox box(QMessageBox::NoIcon, GetAppTitle(), QString::fromStdString(strText),
                    QMessageBox::Ok | QMessageBox::Cancel, GetBoxOwner());
    box.setDefaultButton(QMessageBox::Ok);
    return box.exec() == QMessageBox::Ok;
}

QStringList CVeltrinView::ToDialogPorts(const std::vector<std::string>& otherPorts) {
    QStringList ports;
    for (const std::string& strLabel : otherPorts) {
        ports.append(QString::fromStdString(strLabel));
    }
    return ports;
}

QTimer& CVeltrinView::GetTimer(DesktopTimer nTimer) {
    switch (nTimer) {
    case DesktopTimer::Exchange:
        return m_exchangeTimer;
    case DesktopTimer::Silence:
        return m_silenceTimer;
    // Leaves the switch for the return below it, so that every path yields a timer.
    case DesktopTimer::LoaderProbe:
        break;
    }
    return m_loaderProbeTimer;
}

void CVeltrinView::StartTimer(DesktopTimer nTimer, std::chrono::milliseconds wait) {
    // Starting a timer that already runs drops the rest of its old wait and begins the new one.
    GetTimer(nTimer).start(wait);
}

void CVeltrinView::StopTimer(DesktopTimer nTimer) {
    GetTimer(nTimer).stop();
}

void CVeltrinView::UpdateCommands() {
    OnUpdateTransferCommand();
}

void CVeltrinView::ShowStatus(const std::string& strText) {
    QStatusBar* pStatusBar = GetFrameStatusBar();
    if (pStatusBar == nullptr) {
        return;
    }
    // The new text is stored before the bar is touched, because the bar's change signal leads to
    // OnStatusMessageChanged, which reads it.
    const QString strOld = std::exchange(m_strStatus, QString::fromStdString(strText));
    if (m_strStatus.isEmpty()) {
        disconnect(pStatusBar, &QStatusBar::messageChanged, this,
                   &CVeltrinView::OnStatusMessageChanged);
        // The bar is cleared if it still shows this view's text. If a menu hint has replaced it,
        // the hint stays until it ends by itself.
        if (pStatusBar->currentMessage() == strOld) {
            pStatusBar->clearMessage(); // the idle text shows again
        }
        return;
    }
    pStatusBar->showMessage(m_strStatus);
    // The connection is unique, so repeated calls with new texts still lead to one call of the
    // slot per change.
    connect(pStatusBar, &QStatusBar::messageChanged, this, &CVeltrinView::OnStatusMessageChanged,
            Qt::UniqueConnection);
}

void CVeltrinView::OnStatusMessageChanged(const QString& strMessage) {
    // A passing hint that ends leaves the bar empty, and the lasting text is put back. That raises
    // the signal again, now with a text, so the second call does nothing.
    if (strMessage.isEmpty() && !m_strStatus.isEmpty()) {
        GetFrameStatusBar()->showMessage(m_strStatus);
    }
}

QStatusBar* CVeltrinView::GetFrameStatusBar() const {
    auto* pFrame = qobject_cast<QMainWindow*>(window());
    // Null when the view is not inside a main window; a main window without a status bar creates
    // one here.
    return pFrame != nullptr ? pFrame->statusBar() : nullptr;
}

QWidget* CVeltrinView::GetBoxOwner() const {
    // At start the main window is not shown yet: the box stands alone.
    QWidget* pWindow = window();
    return pWindow->isVisible() ? pWindow : nullptr;
}

void CVeltrinView::RedrawMap() {
    viewport()->update();
}

void CVeltrinView::SoundBeep() {
    QApplication::beep();
}

// Returning true ends the handling of the four own events. Everything else must reach the base
// class, which handles painting, resizing and scrolling.
bool CVeltrinView::event(QEvent* pEvent) {
    const QEvent::Type nType = pEvent->type();
    if (nType == WM_SERIAL_RECEIVED) {
        OnPortReceived();
        return true;
    }
    if (nType == WM_SERIAL_FAILED) {
        OnPortFailed();
        return true;
    }
    if (nType == WM_RECEIVE_CANCEL) {
        OnCancelRequested();
        return true;
    }
    if (nType == WM_CHECK_LINE_SILENT) {
        OnCheckLineAfterSilence();
        return true;
    }
    return QAbstractScrollArea::event(pEvent);
}

void CVeltrinView::PostSerialReceived() {
    // Posting is allowed from any thread and returns at once; Qt's queue owns the event and
    // deletes it. The event carries no data, just the fact that something came.
    QCoreApplication::postEvent(this, new QEvent(WM_SERIAL_RECEIVED));
}

void CVeltrinView::PostSerialFailed() {
    QCoreApplication::postEvent(this, new QEvent(WM_SERIAL_FAILED));
}

QFont CVeltrinView::GetMapFont() {
    // The height asked for is that of the whole character cell, as the
    // platform the map was designed on takes it; the face is made smaller
    // until its lines fit in that cell.
    QFont font;
    // If lines at the full height come out 3 pixels too tall, the next smaller sizes are tried
    // until one fits. The search ends at 2 pixels, and that font is used even if it does not fit.
    for (int nPixels = BLOCK_MAP_FONT_HEIGHT; nPixels > 1; --nPixels) {
        font = MakeResourcePixelFont(BLOCK_MAP_FACE, nPixels);
        if (QFontMetrics(font).height() <= BLOCK_MAP_FONT_HEIGHT) {
            break;
        }
    }
    return font;
}

void CVeltrinView::OnDraw(QPainter& dc) {
    const QFont font = GetMapFont();
    dc.setFont(font);
    const QFontMetrics metrics(font);
    const CBlockMapLayout layout(viewport()->width(), viewport()->height(), metrics.height());

    // Without a brush the column outline drawn last leaves the cells inside it visible.
    dc.setBrush(Qt::NoBrush);
    dc.setPen(Qt::black);
    dc.setBackground(Qt::white);
    dc.setBackgroundMode(Qt::OpaqueMode);
    const std::set<RomBlockCode>& pendingBlocks = GetPendingBlocks();
    for (int a = 0; a < ROM_AREA_COUNT; ++a) {
        const auto area = static_cast<RomArea>(a);
        const QString strLabel = QString::fromLatin1(GetAreaLabel(area));
        // Qt places text by its baseline, so the ascent is added to the top of the label.
        dc.drawText(QPoint(layout.GetLabelLeft(area, metrics.horizontalAdvance(strLabel)),
                           layout.GetLabelTop() + metrics.ascent()),
                    strLabel);

        for (int i = 0; i < GetAreaBlockCount(area); ++i) {
            const RomBlockCode code = MakeBlockCode(area, static_cast<std::uint8_t>(i));
            const CMapColour colour =
                GetBlockMapColour(GetBlockMapState(GetDocument(), pendingBlocks, code));
            const CMapRect cell = layout.GetCellRect(area, i);
            dc.fillRect(cell.x, cell.y, cell.cx, cell.cy, QColor(colour.r, colour.g, colour.b));
        }
        // Qt's outline covers one pixel more than the rectangle it is given.
        const CMapRect column = layout.GetColumnRect(area);
        // A column 20 pixels wide is therefore asked for as 19.
        dc.drawRect(column.x, column.y, column.cx - 1, column.cy - 1);
    }
}

void CVeltrinView::paintEvent(QPaintEvent*) {
    QPainter dc(viewport());
    // Shifts the map against the scroll position: scrolled 30 pixels to the right, the map's x of
    // 30 lands at the viewport's left edge.
    dc.translate(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
    OnDraw(dc);
}

void CVeltrinView::resizeEvent(QResizeEvent* pEvent) {
    QAbstractScrollArea::resizeEvent(pEvent);
    UpdateScrollBars();
}

void CVeltrinView::scrollContentsBy(int, int) {
    // Nothing is moved on the screen; the repaint reads the new scroll bar values.
    viewport()->update();
}

void CVeltrinView::UpdateScrollBars() {
    const QSize client = viewport()->size();
    // The range is the part of the map that does not fit: a viewport 100 pixels narrower than the
    // map scrolls from 0 to 100, a wider one not at all.
    horizontalScrollBar()->setRange(0, std::max(0, BLOCK_MAP_WIDTH - client.width()));
    horizontalScrollBar()->setPageStep(client.width());
    horizontalScrollBar()->setSingleStep(BLOCK_MAP_WIDTH / 100);
    verticalScrollBar()->setRange(0, std::max(0, BLOCK_MAP_HEIGHT - client.height()));
    verticalScrollBar()->setPageStep(client.height());
    // Integer division gives 0 for a height under 100, and a step of 0 would leave the arrows
    // without effect.
    verticalScrollBar()->setSingleStep(std::max(1, BLOCK_MAP_HEIGHT / 100));
}
