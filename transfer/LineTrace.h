#pragma once
// The line trace: every byte that crosses the serial line, in both
// directions, as text a person can read and a program can parse back. One
// line per burst (one send, or one take of the received bytes):
//
//   +0.012345 PC> ROM:0000\r\n
//   +0.020417 PC< ROM:0000\r\n0123456789ABCDEF...
//
// seconds since the trace began (monotonic clock, microseconds), the
// direction (PC> sent by the PC, PC< received by it), then the bytes with
// \r, \n, \t, \\ and \xHH standing for CR, LF, TAB, the backslash and every
// other byte outside printable ASCII. The first line is a comment naming
// the format. Each burst goes to the file with one write(2) as it passes,
// so a killed program leaves every burst before its end in the file.
//
// Uses POSIX open/write: the writer must not buffer what a kill would lose.

#include "rom/AppendFile.h"
#include "rom/RomCatalog.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::string_view LINE_TRACE_TITLE = "# veltrin line trace 1";

enum class TraceDirection {
    Sent,     // PC>
    Received, // PC<
};

// One trace line without its LF.
std::string FormatTraceLine(std::chrono::microseconds elapsed, TraceDirection nDirection,
                            std::span<const std::uint8_t> bytes);

struct CTraceBurst {
    std::chrono::microseconds elapsed{0};
    TraceDirection nDirection = TraceDirection::Sent;
    ByteVector bytes;
    std::size_t nLine = 0; // line of the trace file, from 1
};

// The text begins with the trace's title line.
bool IsLineTrace(std::string_view text);
// Parses a trace. A trace cut short (a killed program, a full disk) ends
// without its last LF, perhaps part-way through an escape: what is whole
// of that line is read, and nCutLine names it (0 when the trace ends whole).
// False, with strError naming the line and the fault, when a line is not a
// trace line.
bool ParseLineTrace(std::string_view text, std::vector<CTraceBurst>& bursts, std::size_t& nCutLine,
                    std::string& strError);

class CLineTraceWriter {
public:
    CLineTraceWriter() = default;
    CLineTraceWriter(const CLineTraceWriter&) = delete;
    CLineTraceWriter& operator=(const CLineTraceWriter&) = delete;

    // Creates (or empties) file and writes the title; the clock starts now.
    // As CAppendFile::OpenStream: "-" is the standard output, a read-only
    // file is refused, and a FIFO or device never holds the program up.
    // False, with strError naming the file and the cause.
    bool Open(const std::filesystem::path& file, std::string& strError);
    bool IsOpen() const { return m_trace.IsOpen(); }
    // Writes one burst. Any thread may call it; a failed write stops the
    // trace, and GetFailure says why.
    void Record(TraceDirection nDirection, std::span<const std::uint8_t> bytes);
    std::string GetFailure() const;

private:
    std::string TraceName() const;
    bool WriteAll(std::string_view text);

    mutable std::mutex m_mutex;
    CAppendFile m_trace;
    std::chrono::steady_clock::time_point m_start;
    std::filesystem::path m_file;
    std::string m_strFailure;
};
