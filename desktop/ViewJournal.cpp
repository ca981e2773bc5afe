/*
 * Connects the journal session to the presenter through two hooks: a gate asked before a receive,
 * and a handler run when a block is stored. The gate may hold a receive back to check the machine
 * against the journal first; the check then runs as a line exchange, and OnCheckOver starts the
 * receive itself if the verdict allows. m_fileTypes and m_pCheck carry the choice and the check
 * across that wait. Session events and outcomes reach the user through Say and Ask.
 */
#include "desktop/ViewJournal.h"

#include "desktop/JournalCheckText.h"
#include "desktop/VeltrinPresenter.h"
#include "res/Resource.h"
#include "res/StringTable.h"
#include "rom/Utf8Path.h"
#include "rom/VeltrinDoc.h"

CViewJournal::CViewJournal(CVeltrinPresenter& view)
    : m_view(view), m_session(view.GetDocument().GetOutputDirectory(),
                              [this](const CJournalEvent& event) { OnJournalEvent(event); }) {
    // The gate's true lets the presenter receive at once; false means not now, either declined or
    // put off until the check is over.
    m_view.SetReceiveGate(
        [this](const std::vector<RomFileType>& fileTypes) { return OnReceiveChosen(fileTypes); });
    m_view.SetBlockStoredHandler([this] { m_session.KeepNewBlocks(); });
}

CViewJournal::~CViewJournal() {
    // Both hooks hold this object's address, so they are removed before the session finishes and
    // the object goes.
    m_view.SetReceiveGate(nullptr);
    m_view.SetBlockStoredHandler(nullptr);
    Finish();
}

void CViewJournal::Open() {
    switch (m_session.Open(m_view.GetDocument())) {
    case JournalOpening::Empty:
        break;
    case JournalOpening::BlocksHeld:
        // Opening has brought blocks back, so the map is redrawn before the message box holds
        // things up.
        m_view.GetForm().RedrawMap();
        Say(FormatResString(IDS_JOURNAL_HELD, {std::to_string(m_session.GetBlockCount()),
                                               PathToUtf8(m_session.GetPath())}));
        break;
    case JournalOpening::Damaged:
        // The question defaults to No, and a No gives the journal up, so the damaged file is
        // replaced only after a deliberate Yes.
        if (Ask(FormatResString(IDS_JOURNAL_DAMAGED, {m_session.GetError()}))) {
            if (!m_session.StartAfresh()) {
                Say(FormatResString(IDS_JOURNAL_UNUSABLE, {m_session.GetError()}));
            }
        } else {
            m_session.GiveUp(); // the file stays exactly as it is
        }
        break;
    case JournalOpening::NewerFormat:
        // Kept as it is, the folder still held: a receive goes on without it
        // only on the user's word.
        Say(FormatResString(IDS_JOURNAL_NEWER, {m_session.GetError()}));
        break;
    case JournalOpening::FolderInUse:
        Say(FormatResString(IDS_FOLDER_IN_USE, {m_session.GetError()}));
        break;
    case JournalOpening::Unusable:
        Say(FormatResString(IDS_JOURNAL_UNUSABLE, {m_session.GetError()}));
        break;
    }
}

void CViewJournal::Finish() {
    m_session.Finish();
}

bool CViewJournal::OnReceiveChosen(const std::vector<RomFileType>& fileTypes) {
    // An empty choice needs neither the journal nor the line, so it passes without questions.
    if (fileTypes.empty()) {
        return true;
    }
    if (!m_session.IsInUse() && !m_bWithoutJournal) {
        // Blocks a crash would lose: received only on the user's word, asked once.
        if (!Ask(LoadResString(IDS_RECEIVE_WITHOUT_JOURNAL))) {
            return false;
        }
        // Set only after a Yes: a No is asked again at the next receive, a Yes holds for the life
        // of this object.
        m_bWithoutJournal = true;
    }
    if (!m_session.NeedsCheck()) {
        return true;
    }
    // Copied, because the check ends long after this call and its caller's list may be gone by
    // then.
    m_fileTypes = fileTypes;
    m_pCheck = m_session.MakeCheck(m_view.GetSerialPort(), m_view.GetLineBitRate(), this);
    // Its cancel reaches the view, which cancels the check that has the line.
    m_view.GetForm().OpenReceiveProgress();
    m_view.GetForm().ShowReceiveHeading(LoadResString(IDS_JOURNAL_CHECKING));
    m_view.GetForm().ShowReceiveFigures(LoadResString(IDS_JOURNAL_CHECKING));
    m_view.SetActivityText(LoadResString(IDS_JOURNAL_CHECKING));
    // The exchange works on the check by reference, so m_pCheck must hold it until OnCheckOver
    // runs.
    m_view.StartLineExchange(*m_pCheck, [this] { OnCheckOver(); });
    return false;
}

void CViewJournal::OnCheckOver() {
    // Taking the check out of the member makes OnProgress ignore late calls and frees the member
    // for a new check, while the local keeps this one alive until its result has been used.
    const std::unique_ptr<CMachineCheck> pCheck = std::move(m_pCheck);
    m_view.GetForm().CloseReceiveProgress();
    m_view.SetActivityText({});
    if (m_view.IsClosing()) {
        return; // the window goes: nothing is received, asked or said
    }
    const CMachineCheckResult& result = pCheck->GetResult();
    switch (m_session.OnCheckOver(result)) {
    case JournalCheckVerdict::Receive:
        m_view.ReceiveRom(m_fileTypes);
        break;
    case JournalCheckVerdict::OfferAfresh:
        if (AskToStartAfresh(
                FormatResString(IDS_JOURNAL_OTHER_MACHINE, {PathToUtf8(m_session.GetPath())}))) {
            // Reached after a Yes even if starting afresh failed, since AskToStartAfresh returns
            // the user's answer.
            m_view.ReceiveRom(m_fileTypes);
        }
        break;
    case JournalCheckVerdict::NothingToDo:
        if (result.nEnd == MachineCheckEnd::Cancelled) {
            m_view.GetForm().SoundBeep(); // as a cancelled receive does
        } else {
            Say(FormatResString(IDS_JOURNAL_CHECK_FAILED,
                                {DescribeJournalCheckFailure(
                                    result, m_view.GetSerialPort().GetFailure().strText)}));
        }
        break;
    }
}

// Returns whether the user agreed, not whether the new journal could be made; a failure there is
// told in a box and the result is still true.
bool CViewJournal::AskToStartAfresh(const std::string& strQuestion) {
    if (!Ask(strQuestion)) {
        return false;
    }
    if (!m_session.StartAfresh()) {
        Say(FormatResString(IDS_JOURNAL_UNUSABLE, {m_session.GetError()}));
    }
    // The blocks held may have changed with the journal, so the map is redrawn in either case.
    m_view.GetForm().RedrawMap();
    return true;
}

// The session calls this through the callback given in the constructor. These events are told and
// need no answer.
void CViewJournal::OnJournalEvent(const CJournalEvent& event) {
    switch (event.nKind) {
    case JournalEventKind::TornLastBlock:
        Say(FormatResString(IDS_JOURNAL_TORN, {PathToUtf8(event.path)}));
        break;
    case JournalEventKind::AppendFailed:
        Say(FormatResString(IDS_JOURNAL_APPEND_FAILED, {event.strError}));
        break;
    case JournalEventKind::CompactFailed:
        Say(FormatResString(IDS_JOURNAL_COMPACT_FAILED, {event.strError}));
        break;
    case JournalEventKind::Recreated:
        Say(FormatResString(IDS_JOURNAL_RECREATED, {event.strError}));
        break;
    case JournalEventKind::CannotRewrite:
    case JournalEventKind::CannotTrust:
    case JournalEventKind::NewerFormat:
        break; // the session's refusals, said by Open
    }
}

void CViewJournal::OnProgress(const CMachineCheckProgress& progress) {
    if (m_pCheck) {
        // The compared lines of every block checked make the whole.
        m_view.GetForm().UpdateReceiveProgress(progress.nBlock * progress.nTotalBytes +
                                                   progress.nBytes,
                                               progress.nBlocks * progress.nTotalBytes);
    }
}

void CViewJournal::OnRetry(RomBlockCode, const CBlockAnswerFailure&, int, int) {
    // Retries go on quietly: only the check's end is worth a message.
}

void CViewJournal::Say(const std::string& strText) const {
    m_view.GetForm().ShowMessageBox(strText, MessageTone::Plain);
}

bool CViewJournal::Ask(const std::string& strText) const {
    // No is the default button, so pressing Enter without reading does not agree to anything.
    return m_view.GetForm().AskQuestion(strText, DesktopAnswer::No) == DesktopAnswer::Yes;
}
