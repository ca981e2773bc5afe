#pragma once
// The block journal of the folder a long-running front end (the desktop
// application) writes its image files into, for the whole of its run: the
// folder locked and the journal opened at start, its blocks handed to the
// document, every block stored kept, the kept blocks confirmed against the
// machine before the first receive relies on them, a fresh start on the
// user's word, and the compaction at the end. The front end asks the user,
// words the outcomes and drives the check; the decisions are made here.

#include "dump/MachineCheck.h"
#include "dump/ReceiveJournal.h"
#include "rom/FolderLock.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>

class CVeltrinDoc;
class CSerialPort;

// What the start found in the folder.
enum class JournalOpening {
    Empty,       // no journal, or one without blocks: blocks stored from now on are kept
    BlocksHeld,  // GetBlockCount blocks loaded into the document, not yet confirmed
    Damaged,     // the journal cannot be trusted (GetError): nothing loaded; StartAfresh may
                 // replace it, else the run goes on without it and leaves the file alone
    NewerFormat, // a newer Veltrin wrote the journal (GetError): nothing loaded, the file
                 // kept and the folder held; only StartAfresh, on the user's word, replaces it
    FolderInUse, // another run holds the folder (GetError): nothing may be received into it
    Unusable,    // the folder cannot be locked, or the journal cannot be rewritten
                 // (GetError): the run goes on without a journal, the folder held if it could be
};

// What to do after the check of the kept blocks.
enum class JournalCheckVerdict {
    Receive,     // the machine is the journal's: the receive goes on
    OfferAfresh, // another machine's blocks: ask before starting afresh
    NothingToDo, // the check did not finish (a message says why); the blocks stay held
};

class CJournalSession {
public:
    // outDir empty: the current directory. fnOnEvent hears what happens to the journal once it is
    // in use: a torn last block dropped, a failed append (once), a failed compaction.
    CJournalSession(std::filesystem::path outDir, JournalEventHandler fnOnEvent);
    ~CJournalSession();
    CJournalSession(const CJournalSession&) = delete;
    CJournalSession& operator=(const CJournalSession&) = delete;

    // Locks the folder and loads the journal into doc, which holds no blocks yet.
    JournalOpening Open(CVeltrinDoc& doc);
    // Drops the blocks the journal gave the document and uses the journal
    // afresh: the file is replaced only when the first new block is stored.
    // False, with GetError set, when the journal cannot be used at all.
    bool StartAfresh();
    // Stops using the journal for this run, leaving its file as it is; the
    // folder stays held until Finish, so no other run writes into it meanwhile.
    void GiveUp();

    bool IsInUse() const { return m_pJournal != nullptr; }
    // Another run held the folder at Open: this run must not write into it.
    bool IsFolderInUse() const { return m_bFolderInUse; }
    // Kept blocks that no check has confirmed yet: a receive must check first.
    bool NeedsCheck() const { return IsInUse() && !m_bConfirmed && !m_loaded.empty(); }
    // The check of the smallest kept block of each area on port, opened at
    // nBaud, which sizes the waits after its "ABORT"; port and the session
    // must outlive it.
    std::unique_ptr<CMachineCheck> MakeCheck(CSerialPort& port, int nBaud,
                                             CMachineCheckListener* pListener) const;
    // Takes the check's result: a same machine confirms the kept blocks.
    JournalCheckVerdict OnCheckOver(const CMachineCheckResult& result);

    // After each block the document stores.
    void KeepNewBlocks();
    // The end of the run: the last blocks kept, the file compacted, the folder let go.
    void Finish();

    std::size_t GetBlockCount() const { return m_loaded.size(); }
    const std::filesystem::path& GetPath() const { return m_path; }
    // Why the journal cannot be used, naming the file or the folder and the cause.
    const std::string& GetError() const { return m_strError; }

private:
    // A journal object whose refusals land in m_strError, the rest in m_fnOnEvent.
    std::unique_ptr<CReceiveJournal> MakeJournal();

    std::filesystem::path m_outDir;
    std::filesystem::path m_path;
    JournalEventHandler m_fnOnEvent;
    CFolderLock m_lock;
    std::unique_ptr<CReceiveJournal> m_pJournal;
    CVeltrinDoc* m_pDoc = nullptr;
    std::set<RomBlockCode> m_loaded; // the blocks the journal gave the document
    bool m_bConfirmed = false;
    bool m_bFolderInUse = false;
    JournalEventKind m_nRefusal = JournalEventKind::CannotTrust; // why Open refused
    std::string m_strError;
};
