#pragma once
// Where the CLI talks to the user: results on standard output; progress,
// warnings and errors on standard error, each message on a line of its own
// even while a progress line is drawn.

#include "cli/ProgressDisplay.h"

#include <iosfwd>
#include <string>

class CConsole {
public:
    // bTerminal: err is a terminal, so progress is redrawn in place and beeps sound.
    CConsole(std::ostream& out, std::ostream& err, bool bTerminal);

    std::ostream& Out() { return m_out; }
    bool IsTerminal() const { return m_bTerminal; }

    // A progress display on err for one piece of work.
    CProgressDisplay MakeProgress(std::string strWhat, int nBlockSize, int nStepBytes);
    // The display whose line a message must first take away; null for none.
    void SetProgress(CProgressDisplay* pProgress) { m_pProgress = pProgress; }

    // "veltrin-cli: " and the text, on a line of its own.
    void Message(const std::string& strText);
    // Text for the user to follow, as it is (its own line ends), on err.
    void Guide(const std::string& strText);
    // On a terminal only: one line redrawn in place that says what the
    // command waits for; a message, or HideStatus, takes it away.
    void ShowStatus(const std::string& strText);
    void HideStatus();
    void Beep();

private:
    std::ostream& m_out;
    std::ostream& m_err;
    bool m_bTerminal;
    CProgressDisplay* m_pProgress = nullptr;
    bool m_bStatusShown = false;
};
