#pragma once
// The receive command's use of the block journal in its output folder:
// loaded before the line is opened (a journal that cannot be trusted stops
// the command at once), its blocks handed to the document, every block the
// document gains appended as the dump goes on, and compacted at the end.

#include "cli/Console.h"
#include "cli/MachineCheck.h"
#include "rom/BlockJournal.h"
#include "rom/VeltrinDoc.h"

#include <filesystem>
#include <vector>

class CReceiveJournal {
public:
    CReceiveJournal(const std::filesystem::path& outDir, CConsole& console);

    // Loads the journal, or with bFresh leaves it unread: the first block
    // stored then replaces it, so a run that stores nothing loses nothing.
    // A journal that cannot be rewritten is refused either way. False after
    // telling the user why it cannot be used and how to go on.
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
    // failure is reported once; the dump goes on without the journal.
    void KeepNewBlocks();
    // The end of the run: the last blocks kept, the file compacted.
    void Finish();

private:
    CConsole& m_console;
    CBlockJournal m_journal;
    CVeltrinDoc* m_pDoc = nullptr;
    bool m_bFailed = false; // a write failed: the journal is no longer written
};
