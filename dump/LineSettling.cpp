#include "dump/LineSettling.h"

#include "transfer/LineProtocol.h"

#include <algorithm>

std::chrono::milliseconds GetQuietTime(int nBaud) {
    // A data line with its CR LF; a character is 9 bits on the wire (7N1).
    constexpr auto LINE_BITS = static_cast<long long>((DATA_LINE_DIGITS + LINE_END.size()) * 9);
    constexpr long long BASIC_MS = 250;
    return std::chrono::milliseconds(BASIC_MS + 2 * LINE_BITS * 1000 / std::max(nBaud, 1));
}

std::chrono::milliseconds GetSettleLimit(int nBaud) {
    // The answer needs one data line and the "ABORT" line; four quiet times
    // leave room for a slow BASIC and a line held by XOFF for a moment.
    return 4 * GetQuietTime(nBaud);
}
