/*
 * Writes messages, guidance and a status line to the error stream, flushed at once. Message and
 * Guide first hide the registered progress display and the status line, so that their text does
 * not run into either.
 */
#include "cli/Console.h"

#include <ostream>

CConsole::CConsole(std::ostream& out, std::ostream& err, bool bTerminal)
    : m_out(out), m_err(err), m_bTerminal(bTerminal) {}

CProgressDisplay CConsole::MakeProgress(std::string strWhat, int nBlockSize, int nStepBytes) {
    return CProgressDisplay(m_err, m_bTerminal, std::move(strWhat), nBlockSize, nStepBytes);
}

void CConsole::Message(const std::string& strText) {
    if (m_pProgress != nullptr) {
        m_pProgress->Hide();
    }
    HideStatus();
    m_err << "veltrin-cli: " << strText << "\n" << std::flush;
}

void CConsole::Guide(const std::string& strText) {
    if (m_pProgress != nullptr) {
        m_pProgress->Hide();
    }
    HideStatus();
    m_err << strText << std::flush;
}

void CConsole::ShowStatus(const std::string& strText) {
    if (m_bTerminal) {
        // The carriage return goes back to the line's start, and the escape sequence erases what a
        // longer earlier text left behind.
        m_err << "\r" << strText << "\x1b[K" << std::flush;
        m_bStatusShown = true;
    }
}

void CConsole::HideStatus() {
    if (m_bStatusShown) {
        m_err << "\r\x1b[K" << std::flush;
        m_bStatusShown = false;
    }
}

void CConsole::Beep() {
    if (m_bTerminal) {
        m_err << '\a' << std::flush;
    }
}
