#pragma once
// The answers that end a receive of "PC88.FNT" (block 0x0700) with a
// failure, and the message each front end shows: one table for the Qt and
// the Win32 form's tests.

#include "tests/support/ProtocolText.h"
#include "tests/support/RomPatterns.h"

#include <string>
#include <vector>

struct CTransferFailureCase {
    const char* pszName;
    std::string strAnswer;
    const char* pszMessage; // UTF-8
};

inline std::vector<CTransferFailureCase> GetTransferFailureCases() {
    const ByteVector block = PatternBlock(0x0700);
    return {
        {"odd data line", "ROM:0700\r\n123\r\n", "エラー：データが不正でおさる"},
        {"header of no block", "ROM:0900\r\n", "エラー：データが不正でおさる"},
        {"wrong checksum",
         HeaderLine(0x0700) + DataLines(block) +
             HexByte(static_cast<std::uint8_t>(CheckSumOf(block) + 1)) + "\r\n",
         "エラー：チェックサムが不正でおさる"},
    };
}
