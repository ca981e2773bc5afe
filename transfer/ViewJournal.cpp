/*
 * Shows a journal session to the user through message boxes, a progress dialog and the status bar,
 * and ties it to the view by two hooks. One hook has the session keep new blocks as a receive
 * stores them. The other is asked before a receive: while the kept blocks need a check, it holds
 * the chosen types back, gives the line to the check and refuses the start. When the check is
 * over, the session's verdict decides whether the held receive is started from here, after a
 * question or not at all.
 */
#include "transfer/ViewJournal.h"

#include "dump/JournalCheckText.h"
#include "res/Resource.h"
#include "res/StringTable.h"
#include "rom/Utf8Path.h"
#include "rom/VeltrinDoc.h"
#include "transfer/ReceiveProgressDlg.h"
#include "transfer/VeltrinView.h"

#include <QApplication>
#include <QMainWindow>
#include <QMessageBox>
#include <QStatusBar>

namespace {

QString LoadText(int nId) {
    return QString::fromUtf8(LoadResString(nId));
}

QString PathText(const std::filesystem::path& path) {
    return QString::fromStdString(PathToUtf8(path));
}

} // namespace

CViewJournal::CViewJournal(CVeltrinView& view)
    : m_view(view), m_session(view.GetDocument().GetOutputDirectory(),
                              [this](const CJournalEvent& event) { OnJournalEvent(event); }) {
    m_view.SetReceiveGate(
        [this](const std::vector<RomFileType>& fileTypes) { return OnReceiveChosen(fileTypes); });
    m_view.SetBlockStoredHandler([this] { m_session.KeepNewBlocks(); });
}

// Both hooks capture this object and the view outlives it, so they are cleared before anything
// else goes.
CViewJournal::~CViewJournal() {
    m_view.SetReceiveGate(nullptr);
    m_view.SetBlockStoredHandler(nullptr);
    Finish();
}

void CViewJournal::Open() {
    switch (m_session.Open(m_view.GetDocument())) {
    case JournalOpening::Empty:
        break;
    case JournalOpening::BlocksHeld:
        // The map is redrawn before the box opens, so the held blocks already show behind it.
        m_view.viewport()->update();
        // The path is filled in last, so a %1 or %2 inside a folder name is not taken for a place
        // marker by a later arg.
        Say(LoadText(IDS_JOURNAL_HELD)
                .arg(m_session.GetBlockCount())
                .arg(PathText(m_session.GetPath())));
        break;
    case JournalOpening::Damaged:
        if (Ask(LoadText(IDS_JOURNAL_DAMAGED).arg(QString::fromStdString(m_session.GetError())))) {
            if (!m_session.StartAfresh()) {
                Say(LoadText(IDS_JOURNAL_UNUSABLE)
                        .arg(QString::fromStdString(m_session.GetError())));
            }
        } else {
            m_session.GiveUp(); // the file stays exactly as it is
        }
        break;
    case JournalOpening::NewerFormat:
        // Kept as it is, the folder still held: the run goes on without it.
        Say(LoadText(IDS_JOURNAL_UNUSABLE).arg(QString::fromStdString(m_session.GetError())));
        break;
    case JournalOpening::Unusable:
        Say(LoadText(IDS_JOURNAL_UNUSABLE).arg(QString::fromStdString(m_session.GetError())));
        break;
    }
}

// The destructor calls this too, so after an explicit call the session gets a second Finish.
void CViewJournal::Finish() {
    m_session.Finish();
}

// True lets the view start the receive at once. False means that OnCheckOver calls ReceiveRom
// later, or that no receive follows.
bool CViewJournal::OnReceiveChosen(const std::vector<RomFileType>& fileTypes) {
    if (!m_session.NeedsCheck() || fileTypes.empty()) {
        return true;
    }
    // Copied, because the receive starts only after this call has returned.
    m_fileTypes = fileTypes;
    m_pCheck = m_session.MakeCheck(m_view.GetSerialPort(), m_view.GetLineBitRate(), this);
    m_pProgressDlg = std::make_unique<CReceiveProgressDlg>(&m_view);
    m_pProgressDlg->show();
    SetStatusText(LoadText(IDS_JOURNAL_CHECKING));
    m_view.StartLineExchange(*m_pCheck, [this] { OnCheckOver(); });
    return false;
}

void CViewJournal::OnCheckOver() {
    // Taken out of the member but kept alive to the end of this function, since result refers into
    // it. A receive started below finds m_pCheck already null.
    const std::unique_ptr<CMachineCheck> pCheck = std::move(m_pCheck);
    // The check's dialog goes before a message box or the receive's own progress can appear.
    m_pProgressDlg.reset();
    SetStatusText({});
    const CMachineCheckResult& result = pCheck->GetResult();
    switch (m_session.OnCheckOver(result)) {
    case JournalCheckVerdict::Receive:
        m_view.ReceiveRom(m_fileTypes);
        break;
    case JournalCheckVerdict::OfferAfresh:
        // A No starts no receive and leaves the kept blocks as they are.
        if (AskToStartAfresh(
                LoadText(IDS_JOURNAL_OTHER_MACHINE).arg(PathText(m_session.GetPath())))) {
            m_view.ReceiveRom(m_fileTypes);
        }
        break;
    case JournalCheckVerdict::NothingToDo:
        if (result.nEnd == MachineCheckEnd::Cancelled) {
            QApplication::beep(); // as a cancelled receive does
        } else {
            Say(LoadText(IDS_JOURNAL_CHECK_FAILED)
                    .arg(QString::fromStdString(DescribeJournalCheckFailure(
                        result, m_view.GetSerialPort().GetFailure().strText))));
        }
        break;
    }
}

// False only when the user says No. A failed StartAfresh is reported, yet the result is still true
// and the caller goes on to receive.
bool CViewJournal::AskToStartAfresh(const QString& strQuestion) {
    if (!Ask(strQuestion)) {
        return false;
    }
    if (!m_session.StartAfresh()) {
        Say(LoadText(IDS_JOURNAL_UNUSABLE).arg(QString::fromStdString(m_session.GetError())));
    }
    m_view.viewport()->update();
    return true;
}

void CViewJournal::OnJournalEvent(const CJournalEvent& event) {
    const QString strError = QString::fromStdString(event.strError);
    switch (event.nKind) {
    case JournalEventKind::TornLastBlock:
        Say(LoadText(IDS_JOURNAL_TORN).arg(PathText(event.path)));
        break;
    case JournalEventKind::AppendFailed:
        Say(LoadText(IDS_JOURNAL_APPEND_FAILED).arg(strError));
        break;
    case JournalEventKind::CompactFailed:
        Say(LoadText(IDS_JOURNAL_COMPACT_FAILED).arg(strError));
        break;
    case JournalEventKind::Recreated:
        Say(LoadText(IDS_JOURNAL_RECREATED).arg(strError));
        break;
    case JournalEventKind::CannotRewrite:
    case JournalEventKind::CannotTrust:
    case JournalEventKind::NewerFormat:
        break; // the session's refusals, said by Open
    }
}

void CViewJournal::OnProgress(const CMachineCheckProgress& progress) {
    if (m_pProgressDlg) {
        // The compared lines of every block checked make the whole.
        m_pProgressDlg->m_nTotalBytes = progress.nBlocks * progress.nTotalBytes;
        // Earlier blocks count in full, at the current block's size: with nBlocks 3, nTotalBytes
        // 100, nBlock 1 and nBytes 40, the dialog shows 140 of 300.
        m_pProgressDlg->SetProgress(progress.nBlock * progress.nTotalBytes + progress.nBytes);
    }
}

void CViewJournal::OnRetry(RomBlockCode, const CBlockAnswerFailure&, int, int) {
    // Retries go on quietly: only the check's end is worth a message.
}

// Returns only once the box is closed. Its exec runs a nested event loop, so timers and other
// events are still handled meanwhile.
void CViewJournal::Say(const QString& strText) const {
    QMessageBox box(QMessageBox::NoIcon, LoadText(AFX_IDS_APP_TITLE), strText, QMessageBox::Ok,
                    GetParentWindow());
    box.exec();
}

bool CViewJournal::Ask(const QString& strText) const {
    QMessageBox box(QMessageBox::Question, LoadText(AFX_IDS_APP_TITLE), strText,
                    QMessageBox::Yes | QMessageBox::No, GetParentWindow());
    box.setDefaultButton(QMessageBox::No); // what is kept is dropped only on the user's word
    return box.exec() == QMessageBox::Yes;
}

QWidget* CViewJournal::GetParentWindow() const {
    // At start the main window is not shown yet: the box stands alone.
    QWidget* pWindow = m_view.window();
    return pWindow->isVisible() ? pWindow : nullptr;
}

void CViewJournal::SetStatusText(const QString& strText) const {
    // Without a main window around it, window() is not a QMainWindow, the cast gives null and the
    // text is dropped.
    auto* pFrame = qobject_cast<QMainWindow*>(m_view.window());
    if (pFrame == nullptr) {
        return;
    }
    if (strText.isEmpty()) {
        pFrame->statusBar()->clearMessage();
    } else {
        pFrame->statusBar()->showMessage(strText);
    }
}
