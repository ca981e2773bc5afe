#include "transfer/VeltrinView.h"

#include "loader/LoaderProgram.h"
#include "loader/SendProgressDlg.h"
#include "res/Resource.h"
#include "res/ResourceFont.h"
#include "res/StringTable.h"
#include "rom/RomSelectDlg.h"
#include "rom/VeltrinDoc.h"
#include "serial/CommSettingsDlg.h"
#include "serial/Pc88Line.h"
#include "serial/SerialLine.h"
#include "transfer/ReceiveProgressDlg.h"

#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace {

// The area the map needs at its smallest: nine columns of the minimum width,
// and the rows at their minimum height under a 14-pixel font.
constexpr int SCROLL_WIDTH = 432;
constexpr int SCROLL_HEIGHT = 166;
constexpr int MIN_ROW_HEIGHT = 8;
constexpr int MIN_COLUMN_WIDTH = 48;
constexpr int MAP_FONT_HEIGHT = 14;

// "COM1" ... "COM4" come first in the port list.
constexpr int COM_PORT_COUNT = 4;

const QColor HELD_COLOUR(0, 255, 0);
const QColor PENDING_COLOUR(255, 255, 0);
const QColor EMPTY_COLOUR(192, 192, 192);

// The speed flag of a row of the speed list; 9600 for any other row.
std::uint32_t GetBaudRateFlag(int nBaudRate) {
    return nBaudRate >= 0 && nBaudRate < static_cast<int>(std::size(LINE_SPEEDS))
               ? LINE_SPEEDS[static_cast<std::size_t>(nBaudRate)].nFlag
               : BAUD_9600;
}

// A modal box with the application's title and an OK button.
void MessageBox(QWidget* pParent, const QString& strText) {
    QMessageBox box(QMessageBox::NoIcon, QString::fromUtf8(LoadResString(AFX_IDS_APP_TITLE)),
                    strText, QMessageBox::Ok, pParent);
    box.exec();
}

} // namespace

CVeltrinView::CVeltrinView(CVeltrinDoc& doc, CSerialPort& serialPort, QWidget* pParent)
    : QAbstractScrollArea(pParent), CTransferController(doc, serialPort), m_serialPort(serialPort),
      m_doc(doc) {
    setFrameShape(QFrame::NoFrame);
    QPalette palette = viewport()->palette();
    palette.setColor(QPalette::Base, Qt::white);
    viewport()->setPalette(palette);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);

    m_serialPort.m_hNotifyWnd = this;
    m_doc.SetSaveFailureHandler(
        [this](const std::filesystem::path& file, const std::string& strCause) {
            QMessageBox::warning(window(), QString::fromUtf8(LoadResString(AFX_IDS_APP_TITLE)),
                                 QString::fromStdString(file.string()) + QLatin1Char('\n') +
                                     QString::fromStdString(strCause));
        });
}

CVeltrinView::~CVeltrinView() {
    // The port's threads post to this view: they end before it goes.
    m_serialPort.Close();
    m_serialPort.m_hNotifyWnd = nullptr;
    m_doc.SetSaveFailureHandler(nullptr);
}

bool CVeltrinView::OnInitialUpdate() {
    UpdateScrollBars();
    if (m_serialPort.m_hComm != -1) {
        return true;
    }
    if (!m_strStartDevice.empty()) {
        if (OpenPc88Line(m_serialPort, m_strStartDevice, BAUD_9600)) {
            return true;
        }
        ShowPortFailure();
    }
    QStringList otherPorts;
    for (const CPortChoice& port : m_otherPorts) {
        otherPorts.append(port.strLabel);
    }
    for (;;) {
        // A fresh dialog each time: every showing starts from "COM1" and "9600".
        CCommSettingsDlg dlg(nullptr, otherPorts);
        if (dlg.DoModal() != IDOK) {
            return false;
        }
        if (OpenPort(dlg.m_nPort, dlg.m_nBaudRate)) {
            return true;
        }
        ShowPortFailure();
    }
}

bool CVeltrinView::OpenPort(int nPort, int nBaudRate) {
    const std::uint32_t nBaudFlag = GetBaudRateFlag(nBaudRate);
    if (nPort < COM_PORT_COUNT) {
        return OpenPc88Line(m_serialPort, nPort + 1, nBaudFlag);
    }
    const CPortChoice& port = m_otherPorts.at(static_cast<std::size_t>(nPort - COM_PORT_COUNT));
    return OpenPc88Line(m_serialPort, port.strDevice, nBaudFlag);
}

void CVeltrinView::ShowPortFailure() {
    QString strText = QString::fromUtf8(LoadResString(IDS_PORT_UNUSABLE));
    const std::string strCause = m_serialPort.GetFailure().strText;
    if (!strCause.empty()) {
        strText += QLatin1Char('\n') + QString::fromStdString(strCause);
    }
    MessageBox(nullptr, strText); // the main window is not shown yet
}

void CVeltrinView::SetTransferCommands(QAction* pSendProgram, QAction* pReceiveRom) {
    m_pSendProgramCommand = pSendProgram;
    m_pReceiveRomCommand = pReceiveRom;
    connect(pSendProgram, &QAction::triggered, this, &CVeltrinView::OnSendProgram);
    connect(pReceiveRom, &QAction::triggered, this, &CVeltrinView::OnReceiveRom);
    OnUpdateTransferCommand();
}

void CVeltrinView::OnUpdateTransferCommand() {
    for (QAction* pCommand : {m_pSendProgramCommand, m_pReceiveRomCommand}) {
        if (pCommand != nullptr) {
            pCommand->setEnabled(!IsProgressOpen());
        }
    }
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
    ReceiveRom(dlg.m_selectedTypes);
}

bool CVeltrinView::event(QEvent* pEvent) {
    const QEvent::Type nType = pEvent->type();
    if (nType == WM_SERIAL_RECEIVED) {
        OnSerialReceived();
        return true;
    }
    if (nType == WM_SERIAL_FAILED) {
        OnSerialFailed();
        return true;
    }
    if (nType == WM_RECEIVE_CANCEL) {
        OnReceiveCancel();
        return true;
    }
    return QAbstractScrollArea::event(pEvent);
}

void CVeltrinView::PostSerialReceived() {
    QCoreApplication::postEvent(this, new QEvent(WM_SERIAL_RECEIVED));
}

void CVeltrinView::PostSerialFailed() {
    QCoreApplication::postEvent(this, new QEvent(WM_SERIAL_FAILED));
}

void CVeltrinView::ShowProgress(int nTotalBytes) {
    m_pProgressDlg = std::make_unique<CReceiveProgressDlg>(this);
    m_pProgressDlg->m_nTotalBytes = nTotalBytes;
    m_pProgressDlg->show();
    OnUpdateTransferCommand();
}

void CVeltrinView::SetProgress(int nBytes, int) {
    if (m_pProgressDlg) {
        m_pProgressDlg->SetProgress(nBytes);
    }
}

void CVeltrinView::HideProgress() {
    m_pProgressDlg.reset();
    OnUpdateTransferCommand();
}

void CVeltrinView::ShowMessage(const std::string& strText) {
    MessageBox(window(), QString::fromStdString(strText));
}

void CVeltrinView::Invalidate() {
    viewport()->update();
}

void CVeltrinView::Beep() {
    QApplication::beep();
}

QFont CVeltrinView::GetMapFont() {
    // The height asked for is that of the whole character cell, as the
    // platform the map was designed on takes it; the face is made smaller
    // until its lines fit in that cell.
    QFont font;
    for (int nPixels = MAP_FONT_HEIGHT; nPixels > 1; --nPixels) {
        font = MakeResourcePixelFont("ＭＳ ゴシック", nPixels);
        if (QFontMetrics(font).height() <= MAP_FONT_HEIGHT) {
            break;
        }
    }
    return font;
}

void CVeltrinView::OnDraw(QPainter& dc) {
    const QFont font = GetMapFont();
    dc.setFont(font);
    const QFontMetrics metrics(font);
    const int T = metrics.height();
    const int W = viewport()->width();
    const int H = viewport()->height();
    const int R = std::max((H - T - 24) / 16, MIN_ROW_HEIGHT);
    const int C = std::max(W / 9, MIN_COLUMN_WIDTH);

    dc.setBrush(Qt::NoBrush);
    dc.setPen(Qt::black);
    dc.setBackground(Qt::white);
    dc.setBackgroundMode(Qt::OpaqueMode);
    const std::set<RomBlockCode>& pendingBlocks = GetPendingBlocks();
    for (int a = 0; a < ROM_AREA_COUNT; ++a) {
        const auto area = static_cast<RomArea>(a);
        const int n = GetAreaBlockCount(area);
        const int left = a * C + 8;
        // The extended-ROM banks stand level with the fourth cell of the BASIC ROMs.
        const int top = T + 16 + (a >= 2 && a <= 5 ? 3 * R : 0);

        const QString strLabel = QString::fromLatin1(GetAreaLabel(area));
        const int S = metrics.horizontalAdvance(strLabel);
        dc.drawText(QPoint(left + (C - 16 - S) / 2, 8 + metrics.ascent()), strLabel);

        for (int i = 0; i < n; ++i) {
            const RomBlockCode code = MakeBlockCode(area, static_cast<std::uint8_t>(i));
            const QColor& colour = m_doc.HasBlock(code)           ? HELD_COLOUR
                                   : pendingBlocks.contains(code) ? PENDING_COLOUR
                                                                  : EMPTY_COLOUR;
            dc.fillRect(left, top + i * R, C - 16, R, colour);
        }
        // One outline around the column, over the same pixels as its cells.
        dc.drawRect(left, top, C - 16 - 1, n * R - 1);
    }
}

void CVeltrinView::paintEvent(QPaintEvent*) {
    QPainter dc(viewport());
    dc.translate(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
    OnDraw(dc);
}

void CVeltrinView::resizeEvent(QResizeEvent* pEvent) {
    QAbstractScrollArea::resizeEvent(pEvent);
    UpdateScrollBars();
}

void CVeltrinView::scrollContentsBy(int, int) {
    viewport()->update();
}

void CVeltrinView::UpdateScrollBars() {
    const QSize client = viewport()->size();
    horizontalScrollBar()->setRange(0, std::max(0, SCROLL_WIDTH - client.width()));
    horizontalScrollBar()->setPageStep(client.width());
    horizontalScrollBar()->setSingleStep(SCROLL_WIDTH / 100);
    verticalScrollBar()->setRange(0, std::max(0, SCROLL_HEIGHT - client.height()));
    verticalScrollBar()->setPageStep(client.height());
    verticalScrollBar()->setSingleStep(std::max(1, SCROLL_HEIGHT / 100));
}
