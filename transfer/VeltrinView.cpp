/*
 * Drives a ROM receive from the Qt event loop and paints its block map. Port notifications are
 * posted as events and handled in event(), which hands them to the line exchange that holds the
 * line or, without one, to the base controller. The controller calls back through the hooks here
 * to open and close the progress dialog, show messages and request repaints. m_pExchange decides
 * who gets the line's events; it and the controller's progress state decide which commands are
 * enabled. Two single-shot timers serve the waiting: one wakes a running exchange, the other
 * raises a status bar hint when a receive stays silent.
 */
#include "transfer/VeltrinView.h"

#include "dump/IdentifyDlg.h"
#include "dump/LinkCheckDlg.h"
#include "dump/LinkReportText.h"
#include "loader/LoaderProgram.h"
#include "loader/SendProgressDlg.h"
#include "res/Resource.h"
#include "res/ResourceFont.h"
#include "res/StringTable.h"
#include "rom/RomSelectDlg.h"
#include "rom/VeltrinDoc.h"
#include "serial/CommSettingsDlg.h"
#include "transfer/BlockMapLayout.h"
#include "transfer/ReceiveProgressDlg.h"
#include "transfer/TransferCommands.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMessageBox>
#include <QPainter>
#include <QScrollBar>
#include <QStatusBar>

#include <algorithm>
#include <chrono>
#include <utility>

namespace {

// A modal box with the application's title and an OK button.
void MessageBox(QWidget* pParent, const QString& strText) {
    QMessageBox box(QMessageBox::NoIcon, QString::fromUtf8(LoadResString(AFX_IDS_APP_TITLE)),
                    strText, QMessageBox::Ok, pParent);
    // exec() runs a nested event loop, so posted serial events and timers are still delivered to
    // the view while the box is open.
    box.exec();
}

QString GetNoAnswerText() {
    return QString::fromUtf8(LoadResString(IDS_NO_ANSWER));
}

} // namespace

CVeltrinView::CVeltrinView(CVeltrinDoc& doc, CSerialPort& serialPort, QWidget* pParent)
    : QAbstractScrollArea(pParent), CTransferController(doc, serialPort), m_serialPort(serialPort),
      m_doc(doc) {
    setFrameShape(QFrame::NoFrame);
    // The Base colour is fixed to white, so the map's background does not follow the desktop
    // theme; OnDraw paints no background of its own outside labels and cells.
    QPalette palette = viewport()->palette();
    palette.setColor(QPalette::Base, Qt::white);
    viewport()->setPalette(palette);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);

    m_silenceTimer.setSingleShot(true);
    connect(&m_silenceTimer, &QTimer::timeout, this, &CVeltrinView::OnSilenceTimer);

    // The conversion to the notify target compiles only inside this class, because that base is
    // private. It must be set before the port opens, or the first notifications would have no
    // receiver.
    m_serialPort.m_hNotifyWnd = this;
    m_exchangeTimer.setSingleShot(true);
    connect(&m_exchangeTimer, &QTimer::timeout, this, [this] {
        // OnLineExchangeEvent dereferences m_pExchange, so a timeout without an exchange must stop
        // here.
        if (m_pExchange != nullptr) {
            m_pExchange->OnTimer(CLineExchange::Clock::now());
            OnLineExchangeEvent();
        }
    });
    m_doc.SetSaveFailureHandler(
        [this](const std::filesystem::path& file, const std::string& strCause) {
            QMessageBox::warning(window(), QString::fromUtf8(LoadResString(AFX_IDS_APP_TITLE)),
                                 QString::fromStdString(file.string()) + QLatin1Char('\n') +
                                     QString::fromStdString(LocalizeCoreMessage(strCause)));
        });
}

CVeltrinView::~CVeltrinView() {
    // The port's threads post to this view: they end before it goes.
    m_serialPort.Close();
    // Cleared only after Close(), since the port's threads use this pointer until they end.
    m_serialPort.m_hNotifyWnd = nullptr;
    // The handler captured this view; left in the document, a later save failure would call into a
    // destroyed object.
    m_doc.SetSaveFailureHandler(nullptr);
}

bool CVeltrinView::OnInitialUpdate() {
    UpdateScrollBars();
    // A port that is already open is kept: nothing is asked, and m_nLineBitRate keeps the value it
    // has.
    if (m_serialPort.m_hComm != -1) {
        return true;
    }
    QStringList otherPorts;
    for (const CPortChoice& port : m_otherPorts) {
        otherPorts.append(QString::fromStdString(port.strLabel));
    }
    // An empty result tells OpenPortAtStart that the user declined. The lambda borrows the local
    // label list, so it is valid only until this method returns.
    const auto ask = [&otherPorts]() -> std::optional<CCommChoice> {
        // A fresh dialog each time: every showing starts from "COM1" and "9600".
        CCommSettingsDlg dlg(nullptr, otherPorts);
        if (dlg.DoModal() != IDOK) {
            return std::nullopt;
        }
        return CCommChoice{dlg.m_nPort, dlg.m_nBaudRate};
    };
    const auto show = [](const std::string& strText) {
        MessageBox(nullptr, QString::fromStdString(strText)); // the main window is not shown yet
    };
    return OpenPortAtStart(m_serialPort, m_strStartDevice, m_otherPorts, ask, show,
                           &m_nLineBitRate);
}

// Call once for each pair of actions: a second call with the same ones would connect them again
// and run the command twice per trigger.
void CVeltrinView::SetTransferCommands(QAction* pSendProgram, QAction* pReceiveRom) {
    m_pSendProgramCommand = pSendProgram;
    m_pReceiveRomCommand = pReceiveRom;
    connect(pSendProgram, &QAction::triggered, this, &CVeltrinView::OnSendProgram);
    connect(pReceiveRom, &QAction::triggered, this, &CVeltrinView::OnReceiveRom);
    OnUpdateTransferCommand();
}

// The actions arrive through separate setters, each of which calls this at once, so those not yet
// given are still null and are skipped.
void CVeltrinView::OnUpdateTransferCommand() {
    if (m_pSendProgramCommand != nullptr) {
        m_pSendProgramCommand->setEnabled(
            IsCommandEnabled(ID_SEND_PROGRAM, *this, IsLineExchangeRunning()));
    }
    if (m_pReceiveRomCommand != nullptr) {
        m_pReceiveRomCommand->setEnabled(
            IsCommandEnabled(ID_RECEIVE_ROM, *this, IsLineExchangeRunning()));
    }
    if (m_pIdentifyDumpCommand != nullptr) {
        m_pIdentifyDumpCommand->setEnabled(
            IsCommandEnabled(ID_IDENTIFY_DUMP, *this, IsLineExchangeRunning()));
    }
    if (m_pCheckLinkCommand != nullptr) {
        m_pCheckLinkCommand->setEnabled(
            IsCommandEnabled(ID_CHECK_LINK, *this, IsLineExchangeRunning()));
    }
}

void CVeltrinView::SetKnownRoms(CKnownRomTable table) {
    // The open window reads m_knownRoms, so it must go before the table is replaced.
    m_pIdentifyDlg.reset();
    m_knownRoms = std::move(table);
}

void CVeltrinView::SetIdentifyCommand(QAction* pIdentifyDump) {
    m_pIdentifyDumpCommand = pIdentifyDump;
    connect(pIdentifyDump, &QAction::triggered, this, &CVeltrinView::OnIdentifyDump);
    OnUpdateTransferCommand();
}

void CVeltrinView::OnIdentifyDump() {
    if (IsProgressOpen()) {
        return; // the command is disabled; a queued trigger may still arrive
    }
    m_pIdentifyDlg = std::make_unique<CIdentifyDlg>(m_doc, m_knownRoms, this);
    m_pIdentifyDlg->ShowModeless();
}

void CVeltrinView::OnTransferEnded(TransferEnd nEnd) {
    if (nEnd == TransferEnd::Completed) {
        OnIdentifyDump();
    }
}

void CVeltrinView::SetCheckLinkCommand(QAction* pCheckLink) {
    m_pCheckLinkCommand = pCheckLink;
    connect(pCheckLink, &QAction::triggered, this, &CVeltrinView::OnCheckLink);
    OnUpdateTransferCommand();
}

void CVeltrinView::OnCheckLink() {
    if (!IsCommandEnabled(ID_CHECK_LINK, *this, IsLineExchangeRunning())) {
        return; // a queued trigger after the line was taken
    }
    // The dialog owns the check that StartLineExchange borrows. It is stored and shown first
    // because the exchange may be over before that call returns, and OnLinkCheckOver then needs
    // the dialog.
    m_pLinkCheckDlg = std::make_unique<CLinkCheckDlg>(this, m_serialPort, m_linkCheckSettings);
    m_pLinkCheckDlg->show();
    StartLineExchange(m_pLinkCheckDlg->GetCheck(), [this] { OnLinkCheckOver(); });
}

void CVeltrinView::OnLinkCheckOver() {
    // Moving the dialog into a local makes GetLinkCheckDlg() null while the verdict shows, yet
    // keeps the check's result alive until this method ends.
    const std::unique_ptr<CLinkCheckDlg> pDlg = std::move(m_pLinkCheckDlg);
    pDlg->hide();
    CLinkReportTextContext context;
    context.nBaud = m_nLineBitRate;
    context.dTimeoutSeconds = m_linkCheckSettings.dTimeoutSeconds;
    context.strPortCause = m_serialPort.GetFailure().strText;
    const std::string strText = FormatLinkReportText(pDlg->GetCheck().GetResult(), context);
    // An empty report means there is nothing to tell, so no box opens.
    if (!strText.empty()) {
        MessageBox(window(), QString::fromStdString(strText));
    }
}

void CVeltrinView::StartLineExchange(CLineExchange& exchange, std::function<void()> fnOnOver) {
    m_pExchange = &exchange;
    // The handler is stored before Start(), because an exchange that ends at once runs it from the
    // OnLineExchangeEvent call below, before this method returns.
    m_fnOnExchangeOver = std::move(fnOnOver);
    OnUpdateTransferCommand();
    exchange.Start(CLineExchange::Clock::now());
    OnLineExchangeEvent();
}

void CVeltrinView::CancelLineExchange() {
    if (m_pExchange != nullptr) {
        m_pExchange->Cancel();
        OnLineExchangeEvent();
    }
}

// Requires a running exchange. While it goes on, the timer is set to the delay it asks for,
// replacing an earlier one, or stopped when it asks for none.
void CVeltrinView::OnLineExchangeEvent() {
    if (!m_pExchange->IsOver()) {
        if (const auto delay = GetWakeDelay(*m_pExchange, CLineExchange::Clock::now())) {
            m_exchangeTimer.start(*delay);
        } else {
            m_exchangeTimer.stop();
        }
        return;
    }
    m_exchangeTimer.stop();
    // The line is released before the handler runs, so the commands are already updated and the
    // handler finds the line free. std::exchange empties the slot before the call; clearing it
    // afterwards would wipe out the handler of an exchange started from within this one.
    m_pExchange = nullptr;
    OnUpdateTransferCommand();
    // The handler may start the next exchange or a receive.
    std::exchange(m_fnOnExchangeOver, nullptr)();
}

void CVeltrinView::OnSendProgram() {
    const std::string_view text = GetLoaderText();
    const int nLength = GetLoaderSendLength(text);
    if (nLength <= 0) {
        return;
    }
    m_serialPort.Send(text.data(), nLength);
    CSendProgressDlg dlg(window());
    dlg.m_pPort = &m_serialPort;
    dlg.m_nTotalBytes = nLength;
    dlg.DoModal();
}

void CVeltrinView::OnReceiveRom() {
    if (IsProgressOpen()) {
        return; // the command is disabled; a queued trigger may still arrive
    }
    CRomSelectDlg dlg(window());
    if (dlg.DoModal() != IDOK) {
        return;
    }
    // The gate sees the choice before any request goes out. Without a gate the receive starts
    // directly.
    if (m_fnReceiveGate && !m_fnReceiveGate(dlg.m_selectedTypes)) {
        return;
    }
    ReceiveRom(dlg.m_selectedTypes);
}

void CVeltrinView::StoreReceivedBlock() {
    // The base call comes first, so the handler finds the block in the document and its code off
    // the pending set.
    CTransferController::StoreReceivedBlock();
    if (m_fnOnBlockStored) {
        m_fnOnBlockStored();
    }
}

bool CVeltrinView::event(QEvent* pEvent) {
    const QEvent::Type nType = pEvent->type();
    // The event types are registered at run time and are no compile-time constants, so they cannot
    // be case labels of a switch.
    if (nType == WM_SERIAL_RECEIVED) {
        if (m_pExchange != nullptr) {
            m_pExchange->OnSerialReceived(CLineExchange::Clock::now());
            OnLineExchangeEvent();
            return true;
        }
        // The silence is updated before the bytes are processed, because OnSerialReceived can end
        // the transfer or hold up in a modal message. When the bytes end a shown hint, the timer
        // is armed again, as it does not run while the hint shows.
        if (m_silenceWatch.NoteBytes(m_clock())) {
            HideNoAnswerHint();
            ArmSilenceTimer();
        }
        OnSerialReceived();
        return true;
    }
    if (nType == WM_SERIAL_FAILED) {
        if (m_pExchange != nullptr) {
            m_pExchange->OnSerialFailed();
            OnLineExchangeEvent();
        } else {
            OnSerialFailed();
        }
        return true;
    }
    if (nType == WM_RECEIVE_CANCEL) {
        // A progress dialog's cancel: of the exchange that has the line, if one has it.
        if (m_pExchange != nullptr) {
            CancelLineExchange();
        } else {
            OnReceiveCancel();
        }
        return true;
    }
    return QAbstractScrollArea::event(pEvent);
}

void CVeltrinView::PostSerialReceived() {
    // postEvent may be called from any thread and takes ownership of the event, which Qt deletes
    // after delivery on the view's thread.
    QCoreApplication::postEvent(this, new QEvent(WM_SERIAL_RECEIVED));
}

void CVeltrinView::PostSerialFailed() {
    QCoreApplication::postEvent(this, new QEvent(WM_SERIAL_FAILED));
}

void CVeltrinView::ShowProgress(int nTotalBytes) {
    m_pIdentifyDlg.reset(); // it would speak of blocks the receive is about to change
    m_pProgressDlg = std::make_unique<CReceiveProgressDlg>(this);
    m_pProgressDlg->m_nTotalBytes = nTotalBytes;
    m_pProgressDlg->show();
    OnUpdateTransferCommand();
    m_silenceWatch.Start(m_clock());
    ArmSilenceTimer();
}

// The percentage goes unused: the dialog was given the total in ShowProgress and gets the byte
// count here.
void CVeltrinView::SetProgress(int nBytes, int) {
    if (m_pProgressDlg) {
        m_pProgressDlg->SetProgress(nBytes);
    }
}

void CVeltrinView::HideProgress() {
    m_pProgressDlg.reset();
    OnUpdateTransferCommand();
    m_silenceTimer.stop();
    // Stop() reports whether the hint was showing, so a status bar without it is left alone.
    if (m_silenceWatch.Stop()) {
        HideNoAnswerHint();
    }
}

void CVeltrinView::ShowMessage(const std::string& strText) {
    MessageBox(window(), QString::fromStdString(LocalizeCoreMessage(strText)));
}

void CVeltrinView::Invalidate() {
    // update() only schedules a paint, so several blocks stored in quick succession can share one
    // repaint.
    viewport()->update();
}

void CVeltrinView::Beep() {
    QApplication::beep();
}

void CVeltrinView::OnSilenceTimer() {
    if (m_silenceWatch.CheckHint(m_clock())) {
        ShowNoAnswerHint();
    }
    // A single-shot timer is already inactive when it fires, so this call can start it for the
    // remaining wait, or leave it stopped once the hint shows.
    ArmSilenceTimer();
}

void CVeltrinView::ArmSilenceTimer() {
    const std::optional<CSilenceWatch::Clock::duration> wait =
        m_silenceWatch.GetNextCheck(m_clock());
    if (!wait) {
        m_silenceTimer.stop();
        return;
    }
    // Bytes that come meanwhile leave a running timer alone: when it fires
    // early, it is armed again for the rest of the new silence.
    if (!m_silenceTimer.isActive()) {
        // Rounded up so that the timer does not fire just short of the limit: a wait of 1.2 ms
        // becomes 2 ms, where rounding down would fire after 1 ms and then start again with 0 ms
        // for the rest.
        m_silenceTimer.start(std::chrono::ceil<std::chrono::milliseconds>(*wait));
    }
}

void CVeltrinView::ShowNoAnswerHint() {
    QStatusBar* pStatusBar = GetFrameStatusBar();
    if (pStatusBar == nullptr) {
        return;
    }
    pStatusBar->showMessage(GetNoAnswerText());
    // The hint can show several times in one run; the unique connection keeps the slot from being
    // called twice for one change.
    connect(pStatusBar, &QStatusBar::messageChanged, this, &CVeltrinView::OnStatusMessageChanged,
            Qt::UniqueConnection);
}

void CVeltrinView::HideNoAnswerHint() {
    QStatusBar* pStatusBar = GetFrameStatusBar();
    if (pStatusBar == nullptr) {
        return;
    }
    // Disconnected first, because clearMessage() emits messageChanged with an empty text, which is
    // the very signal OnStatusMessageChanged answers by showing the hint again.
    disconnect(pStatusBar, &QStatusBar::messageChanged, this,
               &CVeltrinView::OnStatusMessageChanged);
    // Another message may have replaced the hint meanwhile; that one stays.
    if (pStatusBar->currentMessage() == GetNoAnswerText()) {
        pStatusBar->clearMessage();
    }
}

void CVeltrinView::OnStatusMessageChanged(const QString& strMessage) {
    // showMessage() emits the same signal again, but with the hint's text, so the nested call ends
    // at the isEmpty() test.
    if (strMessage.isEmpty() && m_silenceWatch.IsHintShown()) {
        GetFrameStatusBar()->showMessage(GetNoAnswerText());
    }
}

QStatusBar* CVeltrinView::GetFrameStatusBar() const {
    // Null when the view's top-level window is no QMainWindow, for instance when the view stands
    // alone. Otherwise statusBar() creates a bar if the window has none yet.
    auto* pFrame = qobject_cast<QMainWindow*>(window());
    return pFrame != nullptr ? pFrame->statusBar() : nullptr;
}

QFont CVeltrinView::GetMapFont() {
    // The height asked for is that of the whole character cell, as the
    // platform the map was designed on takes it; the face is made smaller
    // until its lines fit in that cell.
    QFont font;
    // A face's line is usually taller than its pixel size. For a cell 16 high, a 16-pixel face
    // with lines of 19 is refused and 15 is tried next. If no size fits, the last one tried, 2
    // pixels, is returned.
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

    dc.setBrush(Qt::NoBrush);
    dc.setPen(Qt::black);
    dc.setBackground(Qt::white);
    dc.setBackgroundMode(Qt::OpaqueMode);
    const std::set<RomBlockCode>& pendingBlocks = GetPendingBlocks();
    for (int a = 0; a < ROM_AREA_COUNT; ++a) {
        const auto area = static_cast<RomArea>(a);
        const QString strLabel = QString::fromLatin1(GetAreaLabel(area));
        // drawText takes the baseline, not the top edge, so the ascent is added: a label top of 4
        // with an ascent of 12 gives a baseline at 16.
        dc.drawText(QPoint(layout.GetLabelLeft(area, metrics.horizontalAdvance(strLabel)),
                           layout.GetLabelTop() + metrics.ascent()),
                    strLabel);

        for (int i = 0; i < GetAreaBlockCount(area); ++i) {
            const RomBlockCode code = MakeBlockCode(area, static_cast<std::uint8_t>(i));
            const CMapColour colour =
                GetBlockMapColour(GetBlockMapState(m_doc, pendingBlocks, code));
            const CMapRect cell = layout.GetCellRect(area, i);
            dc.fillRect(cell.x, cell.y, cell.cx, cell.cy, QColor(colour.r, colour.g, colour.b));
        }
        // Qt's outline covers one pixel more than the rectangle it is given.
        const CMapRect column = layout.GetColumnRect(area);
        dc.drawRect(column.x, column.y, column.cx - 1, column.cy - 1);
    }
}

void CVeltrinView::paintEvent(QPaintEvent*) {
    QPainter dc(viewport());
    // Shifts the map against the scroll position: with the horizontal bar at 30, map column 30
    // lands on the viewport's left edge. OnDraw can thus work in map coordinates throughout.
    dc.translate(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
    OnDraw(dc);
}

void CVeltrinView::resizeEvent(QResizeEvent* pEvent) {
    QAbstractScrollArea::resizeEvent(pEvent);
    UpdateScrollBars();
}

void CVeltrinView::scrollContentsBy(int, int) {
    // The distances are not needed, because paintEvent reads the scroll bars' positions itself;
    // the whole viewport is painted anew.
    viewport()->update();
}

void CVeltrinView::UpdateScrollBars() {
    const QSize client = viewport()->size();
    // The range is the part of the map that does not fit: a map 500 wide in a client of 200
    // scrolls from 0 to 300. A client larger than the map would give a negative end, so it is held
    // at 0 and there is nothing to scroll.
    horizontalScrollBar()->setRange(0, std::max(0, BLOCK_MAP_WIDTH - client.width()));
    horizontalScrollBar()->setPageStep(client.width());
    horizontalScrollBar()->setSingleStep(BLOCK_MAP_WIDTH / 100);
    verticalScrollBar()->setRange(0, std::max(0, BLOCK_MAP_HEIGHT - client.height()));
    verticalScrollBar()->setPageStep(client.height());
    // Integer division gives 0 for a height below 100, which would leave the arrows without
    // effect; the step is therefore at least 1.
    verticalScrollBar()->setSingleStep(std::max(1, BLOCK_MAP_HEIGHT / 100));
}
