#include "transfer/LineTrace.h"

#include "rom/Utf8Path.h"
#include "transfer/HexConversion.h"

#include <cinttypes>
#include <cstdio>
#include <system_error>

namespace {

constexpr std::string_view SENT_TAG = "PC>";
constexpr std::string_view RECEIVED_TAG = "PC<";
constexpr std::string_view TITLE_TEXT =
    "# veltrin line trace 1: +seconds PC> sent | PC< received, bytes escaped \\r \\n \\t \\\\ "
    "\\xHH\n";

void AppendEscaped(std::string& out, std::uint8_t byte) {
    switch (byte) {
    case '\r':
        out += "\\r";
        return;
    case '\n':
        out += "\\n";
        return;
    case '\t':
        out += "\\t";
        return;
    case '\\':
        out += "\\\\";
        return;
    default:
        break;
    }
    if (byte >= 0x20 && byte < 0x7F) {
        out += static_cast<char>(byte);
        return;
    }
    const char* pszDigits = "0123456789ABCDEF";
    out += "\\x";
    out += pszDigits[byte >> 4];
    out += pszDigits[byte & 0xF];
}

bool Unescape(std::string_view text, ByteVector& bytes) {
    bytes.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            bytes.push_back(static_cast<std::uint8_t>(text[i]));
            continue;
        }
        if (++i == text.size()) {
            return false;
        }
        switch (text[i]) {
        case 'r':
            bytes.push_back('\r');
            break;
        case 'n':
            bytes.push_back('\n');
            break;
        case 't':
            bytes.push_back('\t');
            break;
        case '\\':
            bytes.push_back('\\');
            break;
        case 'x': {
            if (i + 2 >= text.size()) {
                return false;
            }
            const int nHigh = HEX_DIGIT_VALUE[static_cast<unsigned char>(text[i + 1])];
            const int nLow = HEX_DIGIT_VALUE[static_cast<unsigned char>(text[i + 2])];
            if (nHigh < 0 || nLow < 0) {
                return false;
            }
            bytes.push_back(static_cast<std::uint8_t>(nHigh * 16 + nLow));
            i += 2;
            break;
        }
        default:
            return false;
        }
    }
    return true;
}

// "+S.UUUUUU": whole seconds, a point, six digits.
bool ParseElapsed(std::string_view text, std::chrono::microseconds& elapsed) {
    const std::size_t nPoint = text.find('.');
    if (text.size() < 3 || text[0] != '+' || nPoint == std::string_view::npos || nPoint < 2 ||
        text.size() - nPoint - 1 != 6 || nPoint > 13) {
        return false;
    }
    std::int64_t nMicros = 0;
    for (std::size_t i = 1; i < text.size(); ++i) {
        if (i == nPoint) {
            continue;
        }
        if (text[i] < '0' || text[i] > '9') {
            return false;
        }
        nMicros = nMicros * 10 + (text[i] - '0');
    }
    elapsed = std::chrono::microseconds(nMicros);
    return true;
}

bool ParseTraceLine(std::string_view line, CTraceBurst& burst) {
    const std::size_t nSpace = line.find(' ');
    if (nSpace == std::string_view::npos || !ParseElapsed(line.substr(0, nSpace), burst.elapsed)) {
        return false;
    }
    const std::string_view rest = line.substr(nSpace + 1);
    if (rest.size() < SENT_TAG.size() + 1 || rest[SENT_TAG.size()] != ' ') {
        return false;
    }
    const std::string_view tag = rest.substr(0, SENT_TAG.size());
    if (tag == SENT_TAG) {
        burst.nDirection = TraceDirection::Sent;
    } else if (tag == RECEIVED_TAG) {
        burst.nDirection = TraceDirection::Received;
    } else {
        return false;
    }
    return Unescape(rest.substr(SENT_TAG.size() + 1), burst.bytes);
}

} // namespace

std::string FormatTraceLine(std::chrono::microseconds elapsed, TraceDirection nDirection,
                            std::span<const std::uint8_t> bytes) {
    const std::int64_t nMicros = elapsed.count();
    char prefix[48];
    std::snprintf(prefix, sizeof(prefix), "+%" PRId64 ".%06" PRId64 " ", nMicros / 1000000,
                  nMicros % 1000000);
    std::string line = prefix;
    line.reserve(line.size() + 4 + bytes.size() * 2);
    line += nDirection == TraceDirection::Sent ? SENT_TAG : RECEIVED_TAG;
    line += ' ';
    for (const std::uint8_t byte : bytes) {
        AppendEscaped(line, byte);
    }
    return line;
}

bool IsLineTrace(std::string_view text) {
    return text.substr(0, LINE_TRACE_TITLE.size()) == LINE_TRACE_TITLE;
}

namespace {

// A line cut short loses at most its last escape, whole or in part.
std::string_view DropCutEscape(std::string_view line) {
    const std::size_t nBackslash = line.rfind('\\');
    if (nBackslash == std::string_view::npos || nBackslash + 4 <= line.size()) {
        return line;
    }
    // Backslashes before it that pair up as "\\\\" leave it an escape's start.
    std::size_t nRun = 0;
    while (nRun <= nBackslash && line[nBackslash - nRun] == '\\') {
        ++nRun;
    }
    const std::string_view tail = line.substr(nBackslash + 1);
    const bool bStartsEscape = nRun % 2 == 1;
    const bool bWhole = !tail.empty() && (tail[0] != 'x' || tail.size() == 3);
    return bStartsEscape && !bWhole ? line.substr(0, nBackslash) : line;
}

} // namespace

bool ParseLineTrace(std::string_view text, std::vector<CTraceBurst>& bursts, std::size_t& nCutLine,
                    std::string& strError) {
    bursts.clear();
    nCutLine = 0;
    std::size_t nLine = 0;
    while (!text.empty()) {
        ++nLine;
        const std::size_t nEnd = text.find('\n');
        std::string_view line = text.substr(0, nEnd);
        text = nEnd == std::string_view::npos ? std::string_view() : text.substr(nEnd + 1);
        if (nEnd == std::string_view::npos) {
            nCutLine = nLine;
            line = DropCutEscape(line);
        }
        // An editor may have added CRs; the trace's own CRs are escaped.
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (line.empty() || line.front() == '#') {
            continue;
        }
        CTraceBurst burst;
        if (!ParseTraceLine(line, burst)) {
            if (nCutLine != 0) {
                break; // cut before its bytes began
            }
            strError = "line " + std::to_string(nLine) + " is not a trace line";
            return false;
        }
        burst.nLine = nLine;
        bursts.push_back(std::move(burst));
    }
    return true;
}

bool CLineTraceWriter::Open(const std::filesystem::path& file, std::string& strError) {
    std::lock_guard lock(m_mutex);
    m_file = file;
    std::string strCause;
    if (!m_trace.OpenStream(file, strCause)) {
        strError = TraceName() + ": cannot write: " + strCause;
        return false;
    }
    m_start = std::chrono::steady_clock::now();
    if (!WriteAll(TITLE_TEXT)) {
        strError = m_strFailure;
        return false;
    }
    return true;
}

void CLineTraceWriter::Record(TraceDirection nDirection, std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) {
        return;
    }
    const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - m_start);
    std::string line = FormatTraceLine(elapsed, nDirection, bytes);
    line += '\n';
    std::lock_guard lock(m_mutex);
    if (m_trace.IsOpen()) {
        WriteAll(line);
    }
}

std::string CLineTraceWriter::GetFailure() const {
    std::lock_guard lock(m_mutex);
    return m_strFailure;
}

std::string CLineTraceWriter::TraceName() const {
    return m_file == "-" ? std::string("standard output (--trace -)") : PathToUtf8(m_file);
}

bool CLineTraceWriter::WriteAll(std::string_view text) {
    std::string strCause;
    const auto* pBytes = reinterpret_cast<const std::uint8_t*>(text.data());
    if (!m_trace.Write(std::span(pBytes, text.size()), strCause)) {
        m_strFailure = TraceName() + ": cannot write: " + strCause;
        m_trace.Close();
        return false;
    }
    return true;
}
