/*
 * Splits the received bytes into lines, checks each against what the loader should send at that
 * point, and turns the collected counts into a verdict. OnBytes updates the byte statistics and
 * the echo match for each byte, then hands every finished line to OnLine. Until the header has
 * come, any other line is bad; after it, data lines, the end line and the abort word are accepted.
 * DiagnoseLink works from the observation alone, so it can be called after a normal end or after a
 * silence.
 */
#include "dump/LinkDiagnosis.h"

#include "transfer/FastLines.h"
#include "transfer/LineProtocol.h"

#include <algorithm>
#include <cstdio>

namespace {

// Longer lines than the fast loader's are noise; their length is all that matters.
constexpr std::size_t LINE_LIMIT = 2 * FAST_DATA_LINE_LENGTH;
// Bounds the memory used, while leaving room to find the header behind a few stray bytes.
constexpr std::size_t LOW_BITS_KEPT = 64;

// Lower-case digits fail. Empty text passes, so callers test the length first.
bool IsUpperHex(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); });
}

bool IsBase85(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return c >= BASE85_ZERO && c < BASE85_ZERO + BASE85_RADIX; });
}

bool IsPrintable(unsigned char byte) {
    return byte >= 0x20 && byte <= 0x7E;
}

} // namespace

// m_strSent is declared before m_nRequestSize and so is initialised first; swapping the two
// declarations would take the size of a string not yet built.
CLinkExchange::CLinkExchange(LinkClock::time_point requestSent, RomBlockCode nCode,
                             bool bFastRequest)
    : m_bFastRequest(bFastRequest), m_requestSent(requestSent),
      m_strExpectedHeader(bFastRequest ? GetFastHeaderText(nCode) : GetHeaderText(nCode)),
      m_strSent(bFastRequest ? GetFastRequestLine(nCode) : GetRequestLine(nCode)),
      m_nRequestSize(m_strSent.size()) {
    m_observation.nRequestedCode = nCode;
}

void CLinkExchange::OnAbortSent() {
    m_bAbortSent = true;
    // A loopback returns the abort line too, so it joins the text that an echo is compared with.
    m_strSent += GetAbortLine();
}

void CLinkExchange::OnBytes(std::string_view bytes, LinkClock::time_point now) {
    for (const char ch : bytes) {
        const auto byte = static_cast<unsigned char>(ch);
        Measure(byte);
        MatchEcho(byte);
        // Only CR LF together ends a line. A lone CR or LF stays in the line as an ordinary
        // character and makes it fail the later checks.
        if (byte == '\n' && !m_strLine.empty() && m_strLine.back() == '\r') {
            m_strLine.pop_back();
            OnLine(now);
            m_strLine.clear();
        } else if (m_strLine.size() < LINE_LIMIT) {
            m_strLine += ch;
        }
    }
}

void CLinkExchange::Measure(unsigned char byte) {
    CLinkObservation& o = m_observation;
    ++o.nBytes;
    // A byte is counted in one class at most: 8Dh counts as top bit set, not also as
    // non-printable.
    if (byte >= 0x80) {
        ++o.nTopBitSet;
    } else if (!IsPrintable(byte) && byte != '\r' && byte != '\n') {
        ++o.nNonPrintable;
    }
    if (o.strLowBitsStart.size() < LOW_BITS_KEPT) {
        o.strLowBitsStart += static_cast<char>(byte & 0x7F);
    }
    o.strLastBytes += static_cast<char>(byte);
    if (o.strLastBytes.size() > LAST_BYTES_KEPT) {
        o.strLastBytes.erase(0, o.strLastBytes.size() - LAST_BYTES_KEPT);
    }
}

// A match must run from the first byte without a gap; one differing byte, or one beyond what was
// sent, rules an echo out for good. The flag can therefore be true after the request's length and
// be withdrawn by the next byte, as when a data line follows.
void CLinkExchange::MatchEcho(unsigned char byte) {
    if (m_bOnlyEcho && m_nEchoed < m_strSent.size() &&
        byte == static_cast<unsigned char>(m_strSent[m_nEchoed])) {
        ++m_nEchoed;
    } else {
        m_bOnlyEcho = false;
    }
    m_observation.bOwnRequestEchoed = m_bOnlyEcho && m_nEchoed >= m_nRequestSize;
}

void CLinkExchange::OnLine(LinkClock::time_point now) {
    CLinkObservation& o = m_observation;
    if (o.bEnded) {
        return; // the machine is done; anything after is not its answer
    }
    if (!o.bHeader) {
        if (m_strLine == m_strExpectedHeader) {
            o.bHeader = true;
            o.roundTrip = now - m_requestSent;
            m_headerTime = now;
            return;
        }
        ++o.nBadLines;
        if (m_strLine.size() == m_strExpectedHeader.size()) {
            ++o.nRightLengthWrong;
        }
        return;
    }
    // OnBytes removed the CR LF, but both characters took time on the wire, so the rate must count
    // them.
    const std::size_t nLength = m_strLine.size() + LINE_END.size();
    if (m_strLine == ABORT_WORD) {
        o.bEnded = true;
    } else if (IsDataLine()) {
        ++o.nDataLines;
    } else if (IsEndLine()) {
        o.bEnded = true; // the whole block went out before the "ABORT" reached the loader
        o.bWholeBlock = true;
    } else {
        // Returns before the totals below, so a bad line adds neither to the character rate nor to
        // GetProgress.
        ++o.nBadLines;
        return;
    }
    o.nBytesAfterHeader += nLength;
    ++o.nLinesAfterHeader;
    o.afterHeaderSpan = now - m_headerTime;
}

bool CLinkExchange::IsDataLine() const {
    if (m_bFastRequest) {
        return m_strLine.size() == FAST_DATA_LINE_LENGTH && IsBase85(m_strLine) &&
               m_observation.nDataLines < FAST_BLOCK_LINES;
    }
    // Once the block has its full number of data lines, another one is no longer accepted and
    // OnLine counts it as bad.
    return m_strLine.size() == DATA_LINE_DIGITS && IsUpperHex(m_strLine) &&
           m_observation.nDataLines < BLOCK_DATA_LINES;
}

bool CLinkExchange::IsEndLine() const {
    if (m_bFastRequest) {
        return ParseFastCrcLine(m_strLine).has_value() &&
               m_observation.nDataLines == FAST_BLOCK_LINES;
    }
    // The checksum line is recognised only after the last data line; the same text earlier in the
    // block is a bad line.
    return m_strLine.size() == CHECKSUM_DIGITS && IsUpperHex(m_strLine) &&
           m_observation.nDataLines == BLOCK_DATA_LINES;
}

bool CLinkExchange::WantsAbort() const {
    return !m_bAbortSent && m_observation.bHeader && !m_observation.bEnded &&
           m_observation.nDataLines >= CHECK_DATA_LINES;
}

bool CLinkExchange::IsOffTrack() const {
    // A partial line that is still a prefix of the expected header is on track, and one wrong
    // character takes it off before the line ends. After the header, only a completed bad line
    // does.
    return m_observation.nBadLines > 0 ||
           (!m_observation.bHeader && !m_strExpectedHeader.starts_with(m_strLine));
}

int CLinkExchange::GetProgress() const {
    // The header and four data lines give 5; the machine's closing line makes it 6. The value
    // never falls, so a caller can detect progress by comparing it with the last one.
    return (m_observation.bHeader ? 1 : 0) + m_observation.nLinesAfterHeader;
}

double GetLineCharRate(int nBaud) {
    return nBaud / 9.0;
}

// The order of the tests matters, because one observation can fit several verdicts: an echoed
// request may also pass for the header, and a bad line outweighs a header that came correctly.
CLinkDiagnosis DiagnoseLink(const CLinkObservation& observation) {
    CLinkDiagnosis diagnosis;
    diagnosis.observation = observation;
    const CLinkObservation& o = observation;
    const std::string strHeader = GetRequestLine(o.nRequestedCode);
    // The kept text has its top bits cleared, so it could look right although the bytes were not;
    // both counters must be zero as well.
    const bool bHeaderPrefix =
        strHeader.starts_with(o.strLowBitsStart) && o.nTopBitSet == 0 && o.nNonPrintable == 0;
    if (o.nBytes == 0) {
        diagnosis.nVerdict = LinkVerdict::NoAnswer;
    } else if (o.bOwnRequestEchoed) {
        diagnosis.nVerdict = LinkVerdict::Garbled;
        diagnosis.nGarbleCause = GarbleCause::OwnRequestEchoed;
    } else if (o.nBadLines > 0 || (!o.bHeader && !bHeaderPrefix)) {
        diagnosis.nVerdict = LinkVerdict::Garbled;
        // An 8th data bit (or a parity bit read as one) sets the top bit and
        // leaves the other seven as they were sent.
        const bool bLowBitsReadRight =
            o.strLowBitsStart.find(strHeader.substr(0, HEADER_PREFIX.size())) != std::string::npos;
        // If 52h, the letter R, arrives as D2h, clearing the top bit gives 52h again. Finding the
        // header's prefix in the cleared text therefore points to an added 8th bit; without it, or
        // with no top bit set, the speeds are blamed.
        diagnosis.nGarbleCause = o.nTopBitSet > 0 && bLowBitsReadRight ? GarbleCause::DataBitsDiffer
                                                                       : GarbleCause::SpeedsDiffer;
    } else if (o.bHeader && o.bEnded) {
        diagnosis.nVerdict = LinkVerdict::Ok;
        const double dSeconds = std::chrono::duration<double>(o.afterHeaderSpan).count();
        // Lines handed over in one batch share a single time, and a zero span would divide by
        // zero. As an example, 600 characters over 0.5 s give 1200 a second.
        if (o.nLinesAfterHeader >= 2 && dSeconds > 0) {
            diagnosis.dCharsPerSecond = static_cast<double>(o.nBytesAfterHeader) / dSeconds;
        }
    } else {
        // What remains is a correct beginning without an end: part of the header, or the header
        // with or without good lines after it.
        diagnosis.nVerdict = LinkVerdict::Stalled;
    }
    return diagnosis;
}

std::string QuoteBytes(std::string_view bytes) {
    std::string text = "\"";
    for (const char ch : bytes) {
        const auto byte = static_cast<unsigned char>(ch);
        if (byte == '\r') {
            text += "\\r";
        } else if (byte == '\n') {
            text += "\\n";
        } else if (byte == '\t') {
            text += "\\t";
        } else if (byte == '"' || byte == '\\') {
            text += '\\';
            text += ch;
        } else if (IsPrintable(byte)) {
            text += ch;
        } else {
            // Four characters such as \x80 and the terminating zero fill the buffer exactly.
            char hex[5];
            std::snprintf(hex, sizeof(hex), "\\x%02X", byte);
            text += hex;
        }
    }
    return text + "\"";
}
