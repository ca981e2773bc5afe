#include "transfer/VeltrinView.h"

#include "dump/IdentifyDlg.h"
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
#include <QMessageBox>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace {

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
    QStringList otherPorts;
    for (const CPortChoice& port : m_otherPorts) {
        otherPorts.append(QString::fromStdString(port.strLabel));
    }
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
    return OpenPortAtStart(m_serialPort, m_strStartDevice, m_otherPorts, ask, show);
}

void CVeltrinView::SetTransferCommands(QAction* pSendProgram, QAction* pReceiveRom) {
    m_pSendProgramCommand = pSendProgram;
    m_pReceiveRomCommand = pReceiveRom;
    connect(pSendProgram, &QAction::triggered, this, &CVeltrinView::OnSendProgram);
    connect(pReceiveRom, &QAction::triggered, this, &CVeltrinView::OnReceiveRom);
    OnUpdateTransferCommand();
}

void CVeltrinView::OnUpdateTransferCommand() {
    if (m_pSendProgramCommand != nullptr) {
        m_pSendProgramCommand->setEnabled(IsCommandEnabled(ID_SEND_PROGRAM, *this));
    }
    if (m_pReceiveRomCommand != nullptr) {
        m_pReceiveRomCommand->setEnabled(IsCommandEnabled(ID_RECEIVE_ROM, *this));
    }
    if (m_pIdentifyDumpCommand != nullptr) {
        m_pIdentifyDumpCommand->setEnabled(IsCommandEnabled(ID_IDENTIFY_DUMP, *this));
    }
}

void CVeltrinView::SetKnownRoms(CKnownRomTable table) {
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
    m_pIdentifyDlg.reset(); // it would speak of blocks the receive is about to change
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
    horizontalScrollBar()->setRange(0, std::max(0, BLOCK_MAP_WIDTH - client.width()));
    horizontalScrollBar()->setPageStep(client.width());
    horizontalScrollBar()->setSingleStep(BLOCK_MAP_WIDTH / 100);
    verticalScrollBar()->setRange(0, std::max(0, BLOCK_MAP_HEIGHT - client.height()));
    verticalScrollBar()->setPageStep(client.height());
    verticalScrollBar()->setSingleStep(std::max(1, BLOCK_MAP_HEIGHT / 100));
}
