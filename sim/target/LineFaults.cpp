#include "sim/target/LineFaults.h"

#include "transfer/FastLines.h"
#include "transfer/LineProtocol.h"

namespace {

constexpr std::uint8_t LF = 0x0A;
const std::string ABORT_LINE = GetAbortLine();

} // namespace

CLineFaults::CLineFaults(const CLineFaultOptions& options)
    : m_options(options), m_random(options.nSeed) {}

// The generator's raw output is the same on every platform, unlike the
// standard distributions, so a seed gives the same faults everywhere.
bool CLineFaults::Strikes(double dRate) {
    if (dRate <= 0) {
        return false;
    }
    const double dDraw = static_cast<double>(m_random()) / 4294967296.0;
    return dDraw < dRate;
}

bool CLineFaults::TakeEscapePress() {
    const bool bDue = m_bEscapeDue;
    m_bEscapeDue = false;
    return bDue;
}

void CLineFaults::StartLine(std::string& out) {
    ++m_nLine;
    m_bLineStarted = true;
    m_strLine.clear();
    if (m_nLine == m_options.nVanishAtLine) {
        m_bVanishing = true;
    }
    if (m_nLine == m_options.nEscapeAtLine) {
        m_bEscapeDue = true;
    }
    if (m_nLine == m_options.nAbortAtLine) {
        if (m_nLinesSinceHeader == m_nBlockLines && !IsSilenced()) {
            // The checksum line: the block ends with this line anyway.
            out += ABORT_LINE;
        } else {
            // The loader answers ESC with its own "ABORT" after the line
            // under way, which is let through; what comes before it is hidden.
            m_bEscapeDue = true;
        }
        m_bSwallowing = true;
    }
}

void CLineFaults::EndLine(std::string& out) {
    m_bLineStarted = false;
    const bool bAbort = m_strLine == ABORT_LINE;
    if (m_bSwallowing && bAbort) {
        m_bSwallowing = false;
        if (!IsSilenced()) {
            out += ABORT_LINE;
        }
    } else if (m_bSwallowing && m_nLinesSinceHeader == m_nBlockLines) {
        m_bSwallowing = false; // the checksum line, already replaced
    }
    if (m_strLine.starts_with(HEADER_PREFIX) || m_strLine.starts_with(FAST_HEADER_PREFIX)) {
        m_nLinesSinceHeader = 0;
        m_nBlockLines = m_strLine.starts_with(HEADER_PREFIX) ? BLOCK_DATA_LINES : FAST_BLOCK_LINES;
    } else if (bAbort || m_nLinesSinceHeader == m_nBlockLines) {
        m_nLinesSinceHeader = -1;
    } else if (m_nLinesSinceHeader >= 0) {
        ++m_nLinesSinceHeader;
    }
}

void CLineFaults::Process(std::uint8_t nByte, std::string& out) {
    if (!m_bLineStarted) {
        StartLine(out);
    }
    m_strLine += static_cast<char>(nByte);
    if (!m_bSwallowing && !IsSilenced()) {
        ApplyByteFaults(nByte, out);
    }
    if (nByte == LF) {
        EndLine(out);
    }
}

bool CLineFaults::IsSilenced() const {
    return m_bVanishing || (m_options.nStopAfterLine > 0 && m_nLine > m_options.nStopAfterLine);
}

void CLineFaults::ApplyByteFaults(std::uint8_t nByte, std::string& out) {
    if (Strikes(m_options.dInsertRate)) {
        out += static_cast<char>(m_random() & 0x7F);
    }
    if (Strikes(m_options.dDropRate)) {
        return;
    }
    if (Strikes(m_options.dCorruptRate)) {
        // A change within the low seven bits, so that it survives a 7-bit line.
        nByte ^= static_cast<std::uint8_t>(1 + m_random() % 0x7F);
    }
    out += static_cast<char>(nByte);
}
