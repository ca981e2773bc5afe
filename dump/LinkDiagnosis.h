#pragma once
// What the link check makes of the answer to one request: the exchange as
// a push parser that is fed the bytes as they arrive, and the verdict drawn
// from what it saw. No I/O here, so tests feed it directly.

#include "rom/RomCatalog.h"

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

using LinkClock = std::chrono::steady_clock;

// Data lines the check waits for after the header before it sends its
// "ABORT": the loader listens for one only once its header is out, and a
// few lines give the character rate a span to be measured over.
inline constexpr int CHECK_DATA_LINES = 4;
// Bytes kept from the end of the answer, to show where a line stalled.
inline constexpr std::size_t LAST_BYTES_KEPT = 24;

struct CLinkObservation {
    std::size_t nBytes = 0;        // every byte received
    std::size_t nTopBitSet = 0;    // bytes from 80h up
    std::size_t nNonPrintable = 0; // other bytes outside 20h..7Eh, CR and LF aside
    // Complete lines of the header's length that are not the header.
    int nRightLengthWrong = 0;
    // The first bytes with their top bit cleared: the text an 8th data bit hides.
    std::string strLowBitsStart;
    bool bHeader = false;     // the header line came
    bool bEnded = false;      // the machine's "ABORT" (or the block's checksum line) came
    bool bWholeBlock = false; // it ended with the checksum line: the "ABORT" came too late
    int nDataLines = 0;       // well-formed data lines after the header
    int nBadLines = 0;        // complete lines that are not what the loader sends there
    std::optional<LinkClock::duration> roundTrip; // request sent to header complete
    // The lines after the header, for the character rate.
    std::size_t nBytesAfterHeader = 0;
    LinkClock::duration afterHeaderSpan{}; // header complete to the last line complete
    int nLinesAfterHeader = 0;
    std::string strLastBytes; // at most LAST_BYTES_KEPT
    // Every byte so far repeats what the PC sent, the whole request at least:
    // a loopback plug or an echoing device, not the loader, whose data lines
    // follow its header at once.
    bool bOwnRequestEchoed = false;
    RomBlockCode nRequestedCode = 0;
};

// The answer to one request as it comes: the link check's (request block
// 0000, header, CHECK_DATA_LINES data lines, then the PC's "ABORT" and the
// machine's answer to it), or a receive's, watched to say why it failed.
class CLinkExchange {
public:
    // The request for nCode has just gone out, as a "ROM:" line or, with
    // bFastRequest, as the fast loader's "FAST:" line, whose answer has its
    // own header and lines.
    explicit CLinkExchange(LinkClock::time_point requestSent, RomBlockCode nCode = 0,
                           bool bFastRequest = false);

    void OnBytes(std::string_view bytes, LinkClock::time_point now);
    // True once the PC should send its "ABORT"; OnAbortSent ends it.
    bool WantsAbort() const;
    void OnAbortSent();
    bool IsAbortSent() const { return m_bAbortSent; }
    // The machine has finished the block: nothing more is to come.
    bool IsOver() const { return m_observation.bEnded; }
    // What came is not the loader's text: waiting longer only adds evidence.
    bool IsOffTrack() const;
    // The loader's lines so far: the header, then each line of the block and
    // its end. Bytes that add none are no progress, however many come.
    int GetProgress() const;
    const CLinkObservation& GetObservation() const { return m_observation; }

private:
    void OnLine(LinkClock::time_point now);
    void Measure(unsigned char byte);
    void MatchEcho(unsigned char byte);
    bool IsDataLine() const;
    bool IsEndLine() const;

    bool m_bFastRequest;
    LinkClock::time_point m_requestSent;
    LinkClock::time_point m_headerTime;
    std::string m_strLine; // the line not yet ended, bounded
    std::string m_strExpectedHeader;
    bool m_bAbortSent = false;
    std::string m_strSent;      // what the PC sent in this exchange
    std::size_t m_nRequestSize; // its request line, CR LF included
    std::size_t m_nEchoed = 0;  // bytes received that repeat it
    bool m_bOnlyEcho = true;    // no other byte came
    CLinkObservation m_observation;
};

enum class LinkVerdict {
    Ok,       // the header came, then the machine finished the exchange
    NoAnswer, // not a byte within the time-out
    Garbled,  // bytes came, but not the loader's lines
    Stalled,  // the loader's text began, then stopped
};

enum class GarbleCause {
    SpeedsDiffer,     // the bytes are not the text in any simple way
    DataBitsDiffer,   // the bytes are the text with an 8th bit added
    OwnRequestEchoed, // the bytes are the PC's own request: a loopback or an echo
};

struct CLinkDiagnosis {
    LinkVerdict nVerdict = LinkVerdict::NoAnswer;
    GarbleCause nGarbleCause = GarbleCause::SpeedsDiffer;
    CLinkObservation observation;
    // Ok: characters per second over the lines after the header; nothing when
    // they came too close together to be timed.
    std::optional<double> dCharsPerSecond;
};

// Characters per second that nBaud allows: a start bit, 7 data bits and a
// stop bit a character.
double GetLineCharRate(int nBaud);

// The verdict on an exchange that is over, or on which the line went quiet.
CLinkDiagnosis DiagnoseLink(const CLinkObservation& observation);

// The bytes as a quoted C-like string: printable ASCII as it is, CR, LF and
// TAB as \r, \n and \t, every other byte as \xNN.
std::string QuoteBytes(std::string_view bytes);
