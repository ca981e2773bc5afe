#pragma once
// The block journal of the folder the view's document writes its images to,
// as the user meets it, free of any toolkit: what the start found, said
// once; the kept blocks drawn as held; the check against the machine before
// the first receive relies on them, with the receive's progress window and
// its cancel; the questions before anything kept is dropped, No by default.
// The session decides what the journal does; this class words it and asks.

#include "dump/JournalSession.h"

#include <memory>
#include <string>
#include <vector>

class CVeltrinPresenter;

class CViewJournal : private CMachineCheckListener {
public:
    // Hooks itself into view, which must outlive it; the journal is the one
    // of the folder the view's document writes to as it is set now.
    explicit CViewJournal(CVeltrinPresenter& view);
    ~CViewJournal() override;
    CViewJournal(const CViewJournal&) = delete;
    CViewJournal& operator=(const CViewJournal&) = delete;

    // At start, once the port is open: opens the journal and says what it
    // holds, or why it cannot be used; asks before a damaged one is replaced.
    void Open();
    // The application's end: the journal compacted and the folder let go.
    void Finish();

    const CJournalSession& GetSession() const { return m_session; }

private:
    // The receive gate: the kept blocks are checked first while unconfirmed.
    bool OnReceiveChosen(const std::vector<RomFileType>& fileTypes);
    void OnCheckOver();
    // Asks before dropping the kept blocks; true when they were dropped.
    bool AskToStartAfresh(const std::string& strQuestion);
    void OnJournalEvent(const CJournalEvent& event);

    void OnProgress(const CMachineCheckProgress& progress) override;
    void OnRetry(RomBlockCode nCode, const CBlockAnswerFailure& failure, int nRetry,
                 int nRetries) override;

    void Say(const std::string& strText) const;
    // What is kept is dropped only on the user's word: No is the default.
    bool Ask(const std::string& strText) const;

    CVeltrinPresenter& m_view;
    CJournalSession m_session;
    std::unique_ptr<CMachineCheck> m_pCheck; // while the kept blocks are checked
    std::vector<RomFileType> m_fileTypes;    // the receive waiting for the check
    bool m_bWithoutJournal = false;          // the user chose to receive without it
};
