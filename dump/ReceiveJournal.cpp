/*
 * Keeps a journal file in step with a document during a receive. Open comes first, then LoadInto,
 * which fills the document and remembers it by pointer, so the document must outlive the later
 * calls. KeepNewBlocks can run as often as wanted, and Finish runs it a last time before closing
 * the file. A failed append sets m_bFailed, which stops all further writing.
 */
#include "dump/ReceiveJournal.h"

#include "rom/RomFileSet.h"

#include <utility>

CReceiveJournal::CReceiveJournal(const std::filesystem::path& outDir, JournalEventHandler fnOnEvent)
    : m_fnOnEvent(std::move(fnOnEvent)), m_journal(outDir / BLOCK_JOURNAL_NAME) {}

void CReceiveJournal::Tell(JournalEventKind nKind, std::string strError) {
    m_fnOnEvent({nKind, GetPath(), std::move(strError)});
}

bool CReceiveJournal::Open(bool bFresh) {
    std::string strError;
    if (!m_journal.CheckWritable(strError)) {
        Tell(JournalEventKind::CannotRewrite, strError);
        return false;
    }
    if (bFresh) {
        // Left unread: the first block stored replaces the file with a new one.
        return true;
    }
    if (!m_journal.Load(strError)) {
        Tell(m_journal.IsFromNewerVersion() ? JournalEventKind::NewerFormat
                                            : JournalEventKind::CannotTrust,
             strError);
        return false;
    }
    if (m_journal.WasTorn()) {
        Tell(JournalEventKind::TornLastBlock, {});
    }
    return true;
}

std::vector<CKeptBlock> CReceiveJournal::GetBlocksToCheck() const {
    std::vector<CKeptBlock> kept;
    for (const auto& [nCode, bytes] : m_journal.GetBlocks()) {
        // Looks only at the last block taken, so it relies on GetBlocks listing an area's blocks
        // together, smallest first. The pointers lead into m_journal and hold only while it keeps
        // those blocks.
        if (kept.empty() || GetBlockArea(kept.back().nCode) != GetBlockArea(nCode)) {
            kept.push_back({nCode, &bytes});
        }
    }
    return kept;
}

std::size_t CReceiveJournal::CountKeptBlocks() const {
    // A second journal object reads the file afresh, leaving m_journal untouched; a file that
    // fails to load counts as 0.
    CBlockJournal written(GetPath());
    std::string strError;
    return written.Load(strError) ? written.GetBlocks().size() : 0;
}

void CReceiveJournal::LoadInto(CVeltrinDoc& doc) {
    m_pDoc = &doc;
    for (const auto& [nCode, bytes] : m_journal.GetBlocks()) {
        doc.StoreBlock(nCode, bytes);
    }
}

void CReceiveJournal::KeepNewBlocks() {
    if (m_pDoc == nullptr || m_bFailed) {
        return;
    }
    for (RomArea area = 0; area < ROM_AREA_COUNT; ++area) {
        for (std::uint8_t i = 0; i < GetAreaBlockCount(area); ++i) {
            const RomBlockCode nCode = MakeBlockCode(area, i);
            // Blocks from LoadInto or an earlier call are in the journal already, so repeated
            // calls append nothing twice.
            if (!m_pDoc->IsBlockComplete(nCode) || m_journal.GetBlocks().contains(nCode)) {
                continue;
            }
            std::string strError;
            const bool bAppended = m_journal.Append(nCode, m_pDoc->GetBlock(area, i), strError);
            // Told before the result is tested, since the file may have been made again even if
            // the append then failed.
            TellIfRecreated();
            if (!bAppended) {
                Tell(JournalEventKind::AppendFailed, strError);
                m_bFailed = true;
                return;
            }
        }
    }
}

void CReceiveJournal::TellIfRecreated() {
    if (m_journal.TakeRecreated()) {
        Tell(JournalEventKind::Recreated,
             GetPath().string() + ": removed or renamed during the run; made again with the " +
                 std::to_string(m_journal.GetBlocks().size()) + " blocks held");
    }
}

void CReceiveJournal::Finish() {
    KeepNewBlocks();
    if (m_bFailed) {
        return;
    }
    std::string strError;
    const bool bClosed = m_journal.Close(strError);
    TellIfRecreated();
    if (!bClosed) {
        Tell(JournalEventKind::AppendFailed, strError);
        return;
    }
    // Reached only after a successful close, so compaction never follows a failed write.
    if (m_journal.NeedsCompaction() && !m_journal.Compact(strError)) {
        Tell(JournalEventKind::CompactFailed, strError);
    }
}
