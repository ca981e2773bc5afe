#pragma once
// The block journal of the folder the view's document writes its images to,
// as the user meets it (Win32 form): what the start found, said once; the
// kept blocks drawn as held; the check against the machine before the first
// receive relies on them, with the receive's progress dialog and its cancel;
// the questions before anything kept is dropped. The decisions are the
// session's; this class only asks, says and dispatches.

#include "dump/JournalSession.h"

#include "win32/Windows.h"

#include <memory>
#include <string>
#include <vector>

class CReceiveProgressDlg;
class CVeltrinView;

class CViewJournal : private CMachineCheckListener {
public:
    // Hooks itself into view, which must outlive it; the journal is the one
    // of the folder the view's document writes to as it is set now. The
    // check's progress shows in the first pane of hStatusBar, if given.
    explicit CViewJournal(CVeltrinView& view, HWND hStatusBar = nullptr);
    ~CViewJournal() override;
    CViewJournal(const CViewJournal&) = delete;
    CViewJournal& operator=(const CViewJournal&) = delete;

    // At start, once the port is open: opens the journal and says what it
    // holds, or why it cannot be used; asks before a damaged one is replaced.
    void Open();
    // The application's end: the journal compacted and the folder let go.
    void Finish();

    const CJournalSession& GetSession() const { return m_session; }
    // The check's modeless progress dialog while it shows, else null.
    HWND GetProgressHwnd() const;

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
    bool Ask(const std::string& strText) const;
    HWND GetParentWindow() const;
    void SetStatusText(const std::wstring& strText) const;

    CVeltrinView& m_view;
    HWND m_hStatusBar;
    CJournalSession m_session;
    std::unique_ptr<CMachineCheck> m_pCheck; // while the kept blocks are checked
    std::unique_ptr<CReceiveProgressDlg> m_pProgressDlg;
    std::vector<RomFileType> m_fileTypes; // the receive waiting for the check
};
