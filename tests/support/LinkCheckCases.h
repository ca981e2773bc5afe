#pragma once
// The loader's answers to a link check on a line opened at 19200 bit/s and
// the pieces the verdict shows for each, in order: one table for the Qt and
// the Win32 form's tests. The check waits 0.2 s and reads the modem lines
// an unwired cable leaves.

#include "dump/LinkCheck.h"
#include "tests/support/ProtocolText.h"
#include "tests/support/RomPatterns.h"

#include <string>
#include <vector>

struct CLinkCheckCase {
    const char* pszName;
    std::string strAnswer;             // to the request
    std::string strAfterAbort;         // to the PC's ABORT
    std::vector<std::string> expected; // in the verdict, in this order; UTF-8
};

// A short wait, and modem lines as an unwired cable leaves them.
inline CLinkCheckSettings ShortLinkCheck() {
    CLinkCheckSettings settings;
    settings.dTimeoutSeconds = 0.2;
    settings.readModemLines = [](int) {
        return CModemLineReading{CModemLines{false, false, false, true, true}, false, {}};
    };
    return settings;
}

inline std::vector<CLinkCheckCase> GetLinkCheckCases() {
    const std::string strData = DataLines(PatternBlock(0), 0, 16 * CHECK_DATA_LINES);
    return {
        {"good",
         HeaderLine(0) + strData,
         "ABORT\r\n",
         {"回線は通じているでおさる", "ABORTにも答えた", "往復時間",
          "19200 bit/sでは毎秒2133文字まで"}},
        {"silent",
         "",
         "",
         {"ROM:0000に0.2秒待っても応答がない", "1. ローダー", "4. 速度が違い", "19200 bit/s",
          "CTS オフ, DSR オフ, DCD オフ", "すべてオフ"}},
        {"wrong speed",
         "\xD2\x8F\x0B\xE6~x\xFE\r\n\x86\xF3\x92",
         "",
         {"ROM:0000の行ではない", "最上位ビットが立っているもの", "速度が違うよう", "19200 bit/s"}},
    };
}
