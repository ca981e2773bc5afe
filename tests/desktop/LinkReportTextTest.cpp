// The words of the desktop application's link check: each verdict with the
// facts it rests on, the likely causes in their order, the modem lines only
// as read, and the port's own cause when the port failed.

#include "desktop/LinkReportText.h"
#include "transfer/TransferController.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

// One check result with the text it must give. The name is also used as the test's name, so it is
// a plain identifier without spaces.
struct CTextCase {
    const char* pszName;
    CLinkCheckResult result;
    CLinkReportTextContext context;
    std::vector<std::string> expected; // each after the one before it
    std::vector<std::string> absent;
};

// The 10.0 is the wait in seconds that the silent and stalled texts quote.
CLinkReportTextContext Context(int nBaud, std::string strPortCause = {}) {
    return {nBaud, 10.0, std::move(strPortCause)};
}

// Common base of the builders for a check that reached a verdict; how the check ended is left at
// its default.
CLinkCheckResult Diagnosed(LinkVerdict nVerdict, CLinkObservation observation = {}) {
    CLinkCheckResult result;
    result.diagnosis.nVerdict = nVerdict;
    result.diagnosis.observation = std::move(observation);
    return result;
}

// Without a rate the text must say that it could not be measured. The round trip of 12500 us is
// expected as "12.5 ms".
CLinkCheckResult Answered(std::optional<double> dCharsPerSecond, bool bWholeBlock = false) {
    CLinkObservation o;
    o.bHeader = true;
    o.bEnded = true;
    o.bWholeBlock = bWholeBlock;
    o.roundTrip = 12500us;
    o.nLinesAfterHeader = 4;
    CLinkCheckResult result = Diagnosed(LinkVerdict::Ok, o);
    result.diagnosis.dCharsPerSecond = dCharsPerSecond;
    return result;
}

// An empty reading means that the modem lines were not looked at, and the text then does not
// mention them.
CLinkCheckResult Silent(std::optional<CModemLineReading> reading) {
    CLinkCheckResult result = Diagnosed(LinkVerdict::NoAnswer);
    result.modemLines = std::move(reading);
    return result;
}

// The three arguments are the machine's side; the two fixed values are this PC's RTS and DTR,
// expected as on. The false after them says that the device is no pseudo-terminal.
CModemLineReading Lines(bool bCts, bool bDsr, bool bDcd) {
    return {CModemLines{bCts, bDsr, bDcd, true, true}, false, {}};
}

// The counts are fixed figures for the text to quote, not derived from strLastBytes, which holds
// only the tail of the 11 bytes. A bad line is counted only after a good header.
CLinkCheckResult Garbled(GarbleCause nCause, bool bHeader) {
    CLinkObservation o;
    o.nBytes = 11;
    o.nTopBitSet = 7;
    o.nNonPrintable = 1;
    o.nRightLengthWrong = 1;
    o.bHeader = bHeader;
    o.nBadLines = bHeader ? 1 : 0;
    // The tilde is no hex digit, so it ends the \x8F escape; the text must show these bytes as
    // escapes again.
    o.strLastBytes = "\xD2\x8F~\r\n";
    CLinkCheckResult result = Diagnosed(LinkVerdict::Garbled, o);
    result.diagnosis.nGarbleCause = nCause;
    return result;
}

// With a header the text counts the data lines that followed and leaves nBytes out; without one it
// gives the bytes, 6 for "ROM:00".
CLinkCheckResult Stalled(bool bHeader, int nDataLines, std::size_t nBytes) {
    CLinkObservation o;
    o.bHeader = bHeader;
    o.nDataLines = nDataLines;
    o.nBytes = nBytes;
    o.strLastBytes = "ROM:00";
    return Diagnosed(LinkVerdict::Stalled, o);
}

// For a check that ended without a verdict, so the diagnosis stays at its defaults.
CLinkCheckResult Ended(LinkCheckEnd nEnd) {
    CLinkCheckResult result;
    result.nEnd = nEnd;
    return result;
}

// Only the start of each cause, with its number, so the rest can be reworded freely. These strings
// must stay above s_cases, which copies them while it is initialised.
const std::string CAUSE_1 = "1. ローダーが動いていない";
const std::string CAUSE_2 = "2. ケーブルのハンドシェイク線";
const std::string CAUSE_3 = "3. TXDとRXDがクロスしていない";
const std::string CAUSE_4 = "4. 速度が違い";

// The highest rate follows from 9 bits a character: 9600 / 9 gives 1067, of which 1000 is 94 % and
// 5000 is 469 %. In the modem line cases "CTS オフ" with a space is the reading itself, while
// "CTSオフ:" opens a hint about that line, which must not appear when all the lines agree.
const CTextCase s_cases[] = {
    {"AnsweredAndTimed",
     Answered(1000.0),
     Context(9600),
     {"回線は通じているでおさる", "ROM:0000に答え、ABORTにも答えた", "12.5 ms",
      "ヘッダーのあとの4行): 毎秒1000文字", "9600 bit/sでは毎秒1067文字まで、その94 %"},
     {"測れない", "速度の上限より速い"}},
    {"AnsweredTooCloseToTime",
     Answered(std::nullopt),
     Context(19200),
     {"回線は通じているでおさる", "ヘッダーのあとの4行は続けて届いたので測れない",
      "19200 bit/sでは毎秒2133文字まで"},
     {"%"}},
    {"AnsweredFasterThanTheSpeedAllows",
     Answered(5000.0),
     Context(9600),
     {"毎秒5000文字", "469 %", "速度の上限より速いでおさる"},
     {}},
    {"WholeBlockBeforeTheAbort",
     Answered(1000.0, true),
     Context(9600),
     {"ABORTが届く前にブロックを送り終えた"},
     {"ABORTにも答えた"}},
    {"SilentWithAllModemLinesLow",
     Silent(Lines(false, false, false)),
     Context(4800),
     {"ROM:0000に10秒待っても応答がない", CAUSE_1, CAUSE_2, CAUSE_3, CAUSE_4, "このPCは4800 bit/s",
      "CTS オフ, DSR オフ, DCD オフ (このPCのRTS オン, DTR オン)", "すべてオフ"},
     {"CTSオフ:", "すべてオン"}},
    {"SilentWithAllModemLinesHigh",
     Silent(Lines(true, true, true)),
     Context(9600),
     {CAUSE_4, "CTS オン, DSR オン, DCD オン", "すべてオン"},
     {"すべてオフ", "CTSオン:"}},
    {"SilentWithCtsAndDcdLow",
     Silent(Lines(false, true, false)),
     Context(9600),
     {"CTSオフ: PC-8801のRTSが", "DCDオフ: PC-8801のDTRが"},
     {"DSRとDCD", "すべて"}},
    {"SilentWithOnlyDsrAndDcdLow",
     Silent(Lines(true, false, false)),
     Context(9600),
     {"CTSオン: PC-8801のRTSは", "DSRとDCDオフ"},
     {"すべて"}},
    {"SilentOnADeviceWithoutModemLines",
     Silent(CModemLineReading{std::nullopt, false, "Inappropriate ioctl for device"}),
     Context(9600),
     {CAUSE_4, "CTS, DSR, DCD: 読めない (Inappropriate ioctl for device)"},
     {"オン", "オフ"}},
    {"SilentOnAPseudoTerminal",
     Silent(CModemLineReading{std::nullopt, true, "a pseudo-terminal"}),
     Context(9600),
     {CAUSE_1, CAUSE_4},
     {"モデム制御線", "オン", "オフ", "読めない"}},
    {"SilentWithoutAReading", Silent(std::nullopt), Context(9600), {CAUSE_4}, {"モデム制御線"}},
    {"GarbledAtAnotherSpeed",
     Garbled(GarbleCause::SpeedsDiffer, false),
     Context(2400),
     {"バイトは届いたが、ROM:0000の行ではない", "受信 11バイト", "最上位ビットが立っているもの 7",
      "印字できないもの 1", "長さは合うが文字が違う行 1", "最後のバイト: \"\\xD2\\x8F~\\r\\n\"",
      "速度が違うよう", "このPCは2400 bit/s"},
     {"ヘッダーは正しく", "データビット"}},
    {"GarbledByAnEighthBit",
     Garbled(GarbleCause::DataBitsDiffer, false),
     Context(9600),
     {"データビット (7/8) が違う", "8ビット目", "このPCは9600 bit/s、データ7ビット"},
     {"速度が違うよう"}},
    {"GarbledAfterAGoodHeader",
     Garbled(GarbleCause::SpeedsDiffer, true),
     Context(9600),
     {"ヘッダーは正しく届いたが、そのあと1行が壊れていた"},
     {}},
    {"StalledAfterTwoDataLines",
     Stalled(true, 2, 104),
     Context(9600),
     {"回線が途中で止まった", "ヘッダーとデータ2行のあと、10秒待っても", "最後のバイト: \"ROM:00\"",
      "XOFF"},
     {"バイトのあと"}},
    {"StalledInTheHeader",
     Stalled(false, 0, 6),
     Context(9600),
     {"ヘッダーの6バイトのあと"},
     {"データ"}},
};

class LinkReportText : public ::testing::TestWithParam<CTextCase> {};

// Each expected piece is searched for after the end of the one before it, so a text with the right
// pieces in the wrong order fails.
TEST_P(LinkReportText, SaysWhatTheCheckFoundInOrder) {
    const CTextCase& c = GetParam();
    const std::string strText = FormatLinkReportText(c.result, c.context);
    std::size_t nAt = 0;
    for (const std::string& strExpected : c.expected) {
        const std::size_t nFound = strText.find(strExpected, nAt);
        // This has to stop the test: npos plus a length would make a meaningless offset for the
        // next search.
        ASSERT_NE(nFound, std::string::npos)
            << "\"" << strExpected << "\" after offset " << nAt << " in:\n"
            << strText;
        nAt = nFound + strExpected.size();
    }
    // Unlike the expected pieces, these are searched for in the whole text.
    for (const std::string& strAbsent : c.absent) {
        EXPECT_EQ(strText.find(strAbsent), std::string::npos) << strAbsent << " in:\n" << strText;
    }
}

// GoogleTest takes only letters, digits and underscores in these names, and each must be unique.
INSTANTIATE_TEST_SUITE_P(Cases, LinkReportText, ::testing::ValuesIn(s_cases),
                         [](const auto& testInfo) { return std::string(testInfo.param.pszName); });

TEST(LinkReportText, ACancelledCheckSaysNothing) {
    EXPECT_EQ(FormatLinkReportText(Ended(LinkCheckEnd::Cancelled), Context(9600)), "");
}

// The cause goes on a line of its own below the fixed message; without a cause no empty line may
// be left behind.
TEST(LinkReportText, AFailedPortIsToldWithItsCause) {
    EXPECT_EQ(FormatLinkReportText(Ended(LinkCheckEnd::PortFailed),
                                   Context(9600, "/dev/ttyUSB0: the device has been unplugged")),
              std::string(PORT_FAILED_MESSAGE) + "\n/dev/ttyUSB0: the device has been unplugged");
    EXPECT_EQ(FormatLinkReportText(Ended(LinkCheckEnd::PortFailed), Context(9600)),
              PORT_FAILED_MESSAGE);
}

} // namespace
