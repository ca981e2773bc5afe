#pragma once
// The receive command's use of the block journal in its output folder:
// loaded before the line is opened (a journal that cannot be trusted stops
// the command at once), its blocks handed to the document, every block the
// document gains appended as the dump goes on, and compacted at the end.

#include "cli/Console.h"
#include "rom/BlockJournal.h"
#include "rom/VeltrinDoc.h"

#include <filesystem>
#include <optional>

class CReceiveJournal {
public:
    CReceiveJournal(const std::filesystem::path& outDir, CConsole& console);

    // Loads the journal, or with bFresh replaces it with an empty one. False
    // after telling the user why it cannot be used and how to go on.
    bool Open(bool bFresh);
    // The block that shows whether the machine is the journal's: the smallest
    // it holds; nothing for an empty journal.
    std::optional<RomBlockCode> GetCheckCode() const;
    const ByteVector& GetBlock(RomBlockCode nCode) const;
    std::size_t GetBlockCount() const { return m_journal.GetBlocks().size(); }
    const std::filesystem::path& GetPath() const { return m_journal.GetPath(); }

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
