#pragma once
// A receive's use of the block journal in its output folder: loaded before
// the line is opened (a journal that cannot be trusted stops the receive at
// once), its blocks handed to the document, every block the document gains
// appended as the dump goes on, and compacted at the end. What happens to
// the file on the way is told as events, for the front end to word.

#include "dump/KeptBlock.h"
#include "rom/BlockJournal.h"
#include "rom/VeltrinDoc.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

enum class JournalEventKind {
    // Open refuses the journal: the file cannot be rewritten, so the blocks
    // of this run could not be kept there.
    CannotRewrite,
    // Open refuses the journal: it cannot be read, or is damaged; moving it
    // away or starting afresh goes on.
    CannotTrust,
    // Open refuses the journal: a newer Veltrin wrote it, in a format this
    // one does not read. The file is kept; only a fresh start replaces it.
    NewerFormat,
    // Open dropped a last block cut short (a run stopped while keeping it);
    // the block is requested again.
    TornLastBlock,
    // A block could not be appended: the dump goes on without the journal,
    // which keeps the blocks appended before.
    AppendFailed,
    // The journal was removed or renamed during the run: it is made again at
    // its path with every block held, and the dump goes on with it.
    Recreated,
    // The end's compaction failed; the file is left as it was.
    CompactFailed,
};

struct CJournalEvent {
    JournalEventKind nKind = JournalEventKind::CannotRewrite;
    std::filesystem::path path; // the journal's file
    // The fault (or for Recreated what happened), naming the file and the
    // system's cause; empty for TornLastBlock.
    std::string strError;
};

using JournalEventHandler = std::function<void(const CJournalEvent&)>;

class CReceiveJournal {
public:
    // fnOnEvent hears every event, at most one AppendFailed a run.
    CReceiveJournal(const std::filesystem::path& outDir, JournalEventHandler fnOnEvent);

    // Loads the journal, or with bFresh leaves it unread: the first block
    // stored then replaces it, so a run that stores nothing loses nothing.
    // A journal that cannot be rewritten is refused either way. False after
    // the event that says why it cannot be used.
    bool Open(bool bFresh);
    // The blocks that show whether the machine is the journal's: the
    // smallest kept of each area; none for an empty journal.
    std::vector<CKeptBlock> GetBlocksToCheck() const;
    std::size_t GetBlockCount() const { return m_journal.GetBlocks().size(); }
    const std::filesystem::path& GetPath() const { return m_journal.GetPath(); }
    // The blocks the file holds as it is on the disk now.
    std::size_t CountKeptBlocks() const;

    // Puts every block of the journal into doc, which the journal then follows.
    void LoadInto(CVeltrinDoc& doc);
    // Appends the complete blocks of the document that the journal lacks. A
    // failure is told once; the dump goes on without the journal.
    void KeepNewBlocks();
    // The end of the run: the last blocks kept, the file compacted.
    void Finish();

private:
    void Tell(JournalEventKind nKind, std::string strError);
    void TellIfRecreated();

    JournalEventHandler m_fnOnEvent;
    CBlockJournal m_journal;
    CVeltrinDoc* m_pDoc = nullptr;
    bool m_bFailed = false; // a write failed: the journal is no longer written
};
