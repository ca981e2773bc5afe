#include "transfer/LineProtocol.h"

#include <cstdio>

std::string GetHeaderText(RomBlockCode nCode) {
    char digits[CODE_DIGITS + 1];
    std::snprintf(digits, sizeof(digits), "%04X", static_cast<unsigned>(nCode));
    return std::string(HEADER_PREFIX) + digits;
}

std::string GetRequestLine(RomBlockCode nCode) {
    return GetHeaderText(nCode) + std::string(LINE_END);
}

std::string GetAbortLine() {
    return std::string(ABORT_WORD) + std::string(LINE_END);
}
