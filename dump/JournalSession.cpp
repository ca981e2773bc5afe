/*
 * Carries one folder's journal through a run. Open must come first: it takes the folder lock
 * before touching the journal and remembers the document for StartAfresh. From then on m_pJournal
 * being set means the journal is in use, m_loaded names the blocks it gave the document, and
 * m_bConfirmed tells whether a check has matched them to the machine. Finish ends the run and
 * releases the lock last.
 */
#include "dump/JournalSession.h"

#include "dump/LineSettling.h"
#include "rom/BlockJournal.h"
#include "rom/VeltrinDoc.h"

#include <utility>

// m_path is built from the member m_outDir, as the parameter may have been moved from; this relies
// on m_outDir being declared before m_path.
CJournalSession::CJournalSession(std::filesystem::path outDir, JournalEventHandler fnOnEvent)
    // No folder given: the current one, named in full in what is said about it.
    : m_outDir(outDir.empty() ? std::filesystem::current_path() : std::move(outDir)),
      m_path(m_outDir / BLOCK_JOURNAL_NAME), m_fnOnEvent(std::move(fnOnEvent)) {}

CJournalSession::~CJournalSession() = default;

std::unique_ptr<CReceiveJournal> CJournalSession::MakeJournal() {
    return std::make_unique<CReceiveJournal>(m_outDir, [this](const CJournalEvent& event) {
        // Open and StartAfresh report these through their return values, so they are held back
        // from m_fnOnEvent; Open reads m_nRefusal right after a false return to choose its result.
        if (event.nKind == JournalEventKind::CannotRewrite ||
            event.nKind == JournalEventKind::CannotTrust ||
            event.nKind == JournalEventKind::NewerFormat) {
            m_nRefusal = event.nKind; // Open's refusal: the caller words it
            m_strError = event.strError;
        } else {
            m_fnOnEvent(event);
        }
    });
}

JournalOpening CJournalSession::Open(CVeltrinDoc& doc) {
    m_pDoc = &doc;
    switch (m_lock.Lock(m_outDir, m_strError)) {
    case CFolderLock::Result::Locked:
        break;
    case CFolderLock::Result::InUse:
        m_bFolderInUse = true;
        return JournalOpening::FolderInUse;
    case CFolderLock::Result::Failed:
        return JournalOpening::Unusable;
    }
    m_pJournal = MakeJournal();
    if (!m_pJournal->Open(false)) {
        // A journal that cannot be rewritten is no use this run; a damaged one
        // may still be replaced, so the folder stays held until the user says.
        if (m_nRefusal == JournalEventKind::CannotRewrite) {
            GiveUp();
            return JournalOpening::Unusable;
        }
        // With no journal object IsInUse is false and KeepNewBlocks does nothing, so the refused
        // file stays as it is unless StartAfresh makes a new object.
        m_pJournal.reset();
        return m_nRefusal == JournalEventKind::NewerFormat ? JournalOpening::NewerFormat
                                                           : JournalOpening::Damaged;
    }
    m_pJournal->LoadInto(doc);
    // The document came in empty, so each block complete by now came from the journal. Blocks
    // already there would be counted too, and StartAfresh would drop them.
    for (RomArea area = 0; area < ROM_AREA_COUNT; ++area) {
        for (std::uint8_t i = 0; i < GetAreaBlockCount(area); ++i) {
            if (doc.IsBlockComplete(MakeBlockCode(area, i))) {
                m_loaded.insert(MakeBlockCode(area, i));
            }
        }
    }
    return m_loaded.empty() ? JournalOpening::Empty : JournalOpening::BlocksHeld;
}

bool CJournalSession::StartAfresh() {
    // Only the codes in m_loaded are emptied, and before the new journal begins to follow the
    // document. After a damaged or newer journal the set is empty and the loop does nothing.
    for (const RomBlockCode nCode : m_loaded) {
        m_pDoc->StoreBlock(nCode, {});
    }
    m_loaded.clear();
    m_bConfirmed = false;
    m_pJournal = MakeJournal();
    if (!m_pJournal->Open(true)) {
        GiveUp();
        return false;
    }
    m_pJournal->LoadInto(*m_pDoc); // nothing to load: the document is followed from now on
    return true;
}

void CJournalSession::GiveUp() {
    m_pJournal.reset();
}

// Call only while the journal is in use, as NeedsCheck tells, because m_pJournal is used here
// without a test.
std::unique_ptr<CMachineCheck> CJournalSession::MakeCheck(CSerialPort& port, int nBaud,
                                                          CMachineCheckListener* pListener) const {
    CMachineCheckSettings settings;
    settings.quietTime = GetQuietTime(nBaud);
    settings.settleLimit = GetSettleLimit(nBaud);
    settings.bNoRetryUnanswered = true; // the user waits, watching a progress window
    return std::make_unique<CMachineCheck>(port, m_pJournal->GetBlocksToCheck(), settings,
                                           pListener);
}

JournalCheckVerdict CJournalSession::OnCheckOver(const CMachineCheckResult& result) {
    // Only SameMachine sets m_bConfirmed. After any other end NeedsCheck stays true, so the next
    // receive has to check again unless the blocks are dropped or the journal is given up.
    switch (result.nEnd) {
    case MachineCheckEnd::SameMachine:
        m_bConfirmed = true;
        return JournalCheckVerdict::Receive;
    case MachineCheckEnd::BlockDiffers:
        return JournalCheckVerdict::OfferAfresh;
    case MachineCheckEnd::TargetAborted:
    case MachineCheckEnd::Failed:
    case MachineCheckEnd::Cancelled:
    case MachineCheckEnd::PortFailed:
        break;
    }
    return JournalCheckVerdict::NothingToDo;
}

// May be called after each stored block even when the journal was refused or given up.
void CJournalSession::KeepNewBlocks() {
    if (m_pJournal) {
        m_pJournal->KeepNewBlocks();
    }
}

void CJournalSession::Finish() {
    if (m_pJournal) {
        m_pJournal->Finish();
    }
    // The journal object goes before the lock, so another run cannot take the folder while this
    // one still has the journal open.
    GiveUp();
    m_lock.Unlock();
}
