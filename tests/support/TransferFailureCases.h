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

// A line that is not the loader's, on a line opened at 9600 bit/s.
inline constexpr const char* BAD_LINE_MESSAGE =
    "エラー：データが不正でおさる\n"
    "届いたのはローダーの行ではないでおさる。速度かデータビットが違うようでおさる(このPCは9600 "
    "bit/s)";

inline std::vector<CTransferFailureCase> GetTransferFailureCases() {
    const ByteVector block = PatternBlock(0x0700);
    return {
        {"odd data line", "ROM:0700\r\n123\r\n", BAD_LINE_MESSAGE},
        {"header of no block", "ROM:0900\r\n", BAD_LINE_MESSAGE},
        {"wrong checksum",
         HeaderLine(0x0700) + DataLines(block) +
             HexByte(static_cast<std::uint8_t>(CheckSumOf(block) + 1)) + "\r\n",
         "エラー：チェックサムが不正でおさる\n"
         "ブロックは最後まで届いたが、途中で化けたでおさる"},
    };
}
