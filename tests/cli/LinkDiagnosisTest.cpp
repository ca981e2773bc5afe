// The check's reading of an answer, fed byte by byte as it may arrive, and
// the words the report puts to each verdict.

#include "dump/LinkDiagnosis.h"
#include "cli/LinkReport.h"
#include "tests/support/FastLineReference.h"
#include "tests/support/ProtocolText.h"
#include "tests/support/RomPatterns.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

using namespace std::chrono_literals;

// Checks how the bytes that come back from the machine are turned into a verdict, and how that
// verdict is worded. A CLinkExchange takes bytes with made-up times, DiagnoseLink judges its
// observation, and FormatLinkReport adds the context of device, speed and modem lines. The first
// tests stop at the verdict; the report tests go through to the text, some of them from an empty
// observation. No port is opened and no time passes. A data line here is 34 characters, 32 hex
// digits and CR LF, so multiples of 34 cut the text at line ends.
const std::string DATA = DataLines(PatternBlock(0), 0, 16 * 8); // 8 data lines

// Makes text look as it does when the eighth bit arrives set: "R", 52h, becomes D2h. CR and LF
// change too, so no line end is left to recognise. The cast to unsigned char keeps a negative char
// from being sign-extended before the OR.
std::string SetTopBits(std::string text) {
    for (char& ch : text) {
        ch = static_cast<char>(static_cast<unsigned char>(ch) | 0x80);
    }
    return text;
}

struct CAnswerCase {
    const char* pszName;
    std::string strAnswer; // everything the machine sends, in one go
    LinkVerdict nVerdict;
    // Compared only when the verdict is Garbled; rows with another verdict leave the default,
    // which then means nothing.
    GarbleCause nGarbleCause = GarbleCause::SpeedsDiffer;
};

class LinkAnswer : public ::testing::TestWithParam<CAnswerCase> {};

// Fed in pieces of three bytes, as a slow line hands them over.
TEST_P(LinkAnswer, GetsItsVerdict) {
    // The clock's epoch serves as a fixed start, so the result doesn't depend on how fast the test
    // runs.
    const LinkClock::time_point start{};
    CLinkExchange exchange(start);
    const std::string& strAnswer = GetParam().strAnswer;
    // The pieces ignore line ends, so a line or its CR LF may be split between calls. The 10
    // characters of "ROM:0000" with CR LF arrive as 3, 3, 3 and 1, at 1, 4, 7 and 10 ms. An empty
    // answer skips the loop and leaves the observation as it began.
    for (std::size_t i = 0; i < strAnswer.size(); i += 3) {
        exchange.OnBytes(std::string_view(strAnswer).substr(i, 3), start + 1ms * (i + 1));
        // Plays the caller's part: once the exchange asks for the abort, it is told that it went
        // out, and the bytes that follow are read in that state.
        if (exchange.WantsAbort()) {
            exchange.OnAbortSent();
        }
    }
    const CLinkDiagnosis diagnosis = DiagnoseLink(exchange.GetObservation());
    EXPECT_EQ(diagnosis.nVerdict, GetParam().nVerdict);
    if (diagnosis.nVerdict == LinkVerdict::Garbled) {
        EXPECT_EQ(diagnosis.nGarbleCause, GetParam().nGarbleCause);
    }
}

// The lambda turns pszName into the test's name, so each must be unique and made of letters,
// digits or underscores. Cuts at a multiple of 34 end on a whole line; the cut at 50 leaves one
// line and 16 characters of the next, which is still a stall and not damage.
INSTANTIATE_TEST_SUITE_P(
    Cases, LinkAnswer,
    ::testing::Values(
        CAnswerCase{"LoaderAnswersAndAborts", HeaderLine(0) + DATA.substr(0, 34 * 5) + "ABORT\r\n",
                    LinkVerdict::Ok},
        // The "ABORT" came too late: the block ends with its checksum line.
        CAnswerCase{"WholeBlockThenChecksum", BlockText(0), LinkVerdict::Ok},
        CAnswerCase{"Nothing", "", LinkVerdict::NoAnswer},
        CAnswerCase{"StopsAfterTwoDataLines", HeaderLine(0) + DATA.substr(0, 34 * 2),
                    LinkVerdict::Stalled},
        CAnswerCase{"StopsInTheHeader", "ROM:00", LinkVerdict::Stalled},
        // The header is the request's own text: only the whole request back and
        // nothing after it is an echo; the loader sends data lines at once.
        CAnswerCase{"OurRequestBackAndNothingMore", "ROM:0000\r\n", LinkVerdict::Garbled,
                    GarbleCause::OwnRequestEchoed},
        CAnswerCase{"StopsMidLine", HeaderLine(0) + DATA.substr(0, 50), LinkVerdict::Stalled},
        CAnswerCase{"TopBitAndWrongCharacters", "\xD2\x8F\x0B\xE6~x\xFE\r\n\x86\xF3\x92",
                    LinkVerdict::Garbled, GarbleCause::SpeedsDiffer},
        CAnswerCase{"RightLengthWrongCharacters", "RQM>0p00\r\n", LinkVerdict::Garbled,
                    GarbleCause::SpeedsDiffer},
        CAnswerCase{"EighthBitSet", SetTopBits(HeaderLine(0) + DATA.substr(0, 34)),
                    LinkVerdict::Garbled, GarbleCause::DataBitsDiffer},
        CAnswerCase{"DamagedDataLineAfterAGoodHeader",
                    HeaderLine(0) + "0123456789ABCDEF0123456789ABCDEX\r\n", LinkVerdict::Garbled,
                    GarbleCause::SpeedsDiffer}),
    [](const auto& testInfo) { return std::string(testInfo.param.pszName); });

// A receive that asked with the fast loader's request reads the fast answer
// as the loader's text: a damaged fast block is the block's fault, not the
// line's, and its own echoed request is an echo.
TEST(LinkExchange, ReadsTheFastLoadersAnswerToAFastRequest) {
    const std::string strBlock = fastref::BlockText(0x0102, PatternBlock(1));
    // Length of the first two lines with their line ends. The inner search finds the end of line
    // one, the outer one starts behind it and finds the end of line two. For "AB\r\nCDE\r\n" that
    // is 2, then a search from 4 that gives 7, then 9.
    const std::size_t nFirstLines = strBlock.find("\r\n", strBlock.find("\r\n") + 2) + 2;
    // The damaged row cuts 5 characters, the CR LF and three of the text, and puts the line end
    // back, so the second line arrives complete but three characters short. The empty causes
    // aren't compared.
    const struct {
        const char* pszName;
        std::string strAnswer;
        LinkVerdict nVerdict;
        bool bHeader;
        GarbleCause nGarbleCause;
    } cases[] = {
        {"the whole block", strBlock, LinkVerdict::Ok, true, {}},
        {"a stall after the header and a line",
         strBlock.substr(0, nFirstLines),
         LinkVerdict::Stalled,
         true,
         {}},
        {"a damaged line after the header", strBlock.substr(0, nFirstLines - 5) + "\r\n",
         LinkVerdict::Garbled, true, GarbleCause::SpeedsDiffer},
        {"our fast request back", "FAST:0102\r\n", LinkVerdict::Garbled, false,
         GarbleCause::OwnRequestEchoed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        // Block number and the last argument tell the exchange which request was sent, here
        // FAST:0102.
        CLinkExchange exchange(LinkClock::time_point{}, 0x0102, true);
        exchange.OnBytes(c.strAnswer, LinkClock::time_point{} + 5ms);
        const CLinkDiagnosis diagnosis = DiagnoseLink(exchange.GetObservation());
        EXPECT_EQ(diagnosis.nVerdict, c.nVerdict);
        // Unlike the plain loader's header, the fast one differs from its request, so an echo must
        // not count as a header.
        EXPECT_EQ(diagnosis.observation.bHeader, c.bHeader);
        if (c.nVerdict == LinkVerdict::Garbled) {
            EXPECT_EQ(diagnosis.nGarbleCause, c.nGarbleCause);
        }
    }
}

TEST(LinkExchange, WantsItsAbortOnlyAfterTheHeaderAndAFewDataLines) {
    CLinkExchange exchange(LinkClock::time_point{});
    // One line fewer than the threshold. DATA holds 8 lines, so CHECK_DATA_LINES can't exceed 8
    // here.
    exchange.OnBytes(HeaderLine(0) + DATA.substr(0, 34 * (CHECK_DATA_LINES - 1)),
                     LinkClock::time_point{} + 5ms);
    EXPECT_FALSE(exchange.WantsAbort());
    exchange.OnBytes(DATA.substr(34 * (CHECK_DATA_LINES - 1), 34), LinkClock::time_point{} + 9ms);
    EXPECT_TRUE(exchange.WantsAbort());
    exchange.OnAbortSent();
    EXPECT_FALSE(exchange.WantsAbort());
    // Sending the abort doesn't end the exchange: lines already under way may still arrive, and
    // only the machine's own ABORT line closes it.
    EXPECT_FALSE(exchange.IsOver());
    exchange.OnBytes("ABORT\r\n", LinkClock::time_point{} + 12ms);
    EXPECT_TRUE(exchange.IsOver());
}

TEST(LinkExchange, MeasuresTheRoundTripAndTheRateOverTheLinesAfterTheHeader) {
    const LinkClock::time_point start{};
    CLinkExchange exchange(start);
    exchange.OnBytes(HeaderLine(0), start + 40ms);
    exchange.OnBytes(DATA.substr(0, 34 * 4), start + 140ms);
    exchange.OnBytes("ABORT\r\n", start + 240ms);

    const CLinkDiagnosis diagnosis = DiagnoseLink(exchange.GetObservation());
    ASSERT_EQ(diagnosis.nVerdict, LinkVerdict::Ok);
    EXPECT_EQ(diagnosis.observation.roundTrip, LinkClock::duration(40ms));
    ASSERT_TRUE(diagnosis.dCharsPerSecond.has_value());
    // Counts what came after the header: four lines of 34 and the 7 characters of "ABORT" with CR
    // LF, 143 in all. The time runs from the header at 40 ms to the last bytes at 240 ms, so 143 /
    // 0.2 s gives 715 characters a second.
    EXPECT_DOUBLE_EQ(*diagnosis.dCharsPerSecond, (34 * 4 + 7) / 0.2);
}

CLinkReportContext Context() {
    CLinkReportContext context;
    context.strDevice = "/dev/ttyUSB0";
    context.strRequest = "ROM:0000";
    context.nBaud = 4800;
    context.dTimeoutSeconds = 10;
    return context;
}

// An observation that saw nothing is what leads to the NoAnswer verdict, so these reports differ
// only in the modem lines.
std::string NoAnswerReport(const std::optional<CModemLineReading>& reading) {
    CLinkReportContext context = Context();
    context.modemLines = reading;
    return FormatLinkReport(DiagnoseLink(CLinkObservation{}), context);
}

TEST(LinkReport, NoAnswerListsTheCausesInOrderAndTheModemLines) {
    CModemLineReading allLow;
    // Sets lines to a reading in which each line is low. That isn't the same as leaving lines
    // unset, which means they couldn't be read.
    allLow.lines = CModemLines{};
    const std::string strReport = NoAnswerReport(allLow);
    EXPECT_THAT(strReport, HasSubstr("/dev/ttyUSB0: no answer to ROM:0000 within 10 s."));
    const std::size_t nLoader = strReport.find("1. The loader is not running");
    const std::size_t nHandshake = strReport.find("2. The cable's handshake lines are not crossed");
    const std::size_t nData = strReport.find("3. TXD and RXD are not crossed");
    // A text that isn't found gives npos, the largest value. The chain already fails if one of the
    // first two is missing, so only the last needs its own check.
    EXPECT_TRUE(nLoader < nHandshake && nHandshake < nData && nData != std::string::npos)
        << strReport;
    EXPECT_THAT(strReport, HasSubstr("runs at 4800 bit/s"));
    EXPECT_THAT(strReport, HasSubstr("CTS off, DSR off, DCD off"));
    EXPECT_THAT(strReport, HasSubstr("nothing on the other end drives them"));
}

TEST(LinkReport, ModemLinesThatCannotBeReadAreNotGivenAState) {
    CModemLineReading pty;
    // lines stays unset in both readings, and the report must not present that as "off". The flag
    // selects the wording for a pseudo-terminal; without it the system's cause is shown in
    // brackets.
    pty.bPseudoTerminal = true;
    pty.strCause = "Inappropriate ioctl for device";
    std::string strReport = NoAnswerReport(pty);
    EXPECT_THAT(strReport, HasSubstr("cannot be read on a pseudo-terminal"));
    EXPECT_THAT(strReport, Not(HasSubstr(" off")));
    EXPECT_THAT(strReport, Not(HasSubstr(" on,")));

    CModemLineReading adapter;
    adapter.strCause = "Input/output error";
    strReport = NoAnswerReport(adapter);
    EXPECT_THAT(strReport, HasSubstr("cannot be read on this device (Input/output error)"));
}

TEST(LinkReport, EachModemLineSaysWhatItSuggests) {
    CModemLineReading reading;
    // Only the first value is false, and the report shows it as CTS.
    reading.lines = CModemLines{false, true, true, true, true};
    std::string strReport = NoAnswerReport(reading);
    EXPECT_THAT(strReport, HasSubstr("CTS off, DSR on, DCD on (this PC drives RTS on, DTR on)"));
    EXPECT_THAT(strReport, HasSubstr("CTS low: the machine's RTS does not reach this PC"));

    reading.lines = CModemLines{true, true, true, true, true};
    strReport = NoAnswerReport(reading);
    EXPECT_THAT(strReport, HasSubstr("All high"));
}

TEST(LinkReport, GarbledBytesAreMeasuredAndNamed) {
    CLinkExchange exchange(LinkClock::time_point{});
    // The first line has 9 bytes and the second 10, which makes 19. D2, 8F, E6 and FE have the top
    // bit set, and 0B is the one other unprintable byte, as CR and LF don't count. "RQM>0p00" has
    // the 8 characters of "ROM:0000"; the line before it has 7.
    exchange.OnBytes("\xD2\x8F\x0B\xE6~x\xFE\r\nRQM>0p00\r\n", LinkClock::time_point{});
    const std::string strReport =
        FormatLinkReport(DiagnoseLink(exchange.GetObservation()), Context());
    EXPECT_THAT(strReport, HasSubstr("bytes came back, but not the expected line ROM:0000"));
    EXPECT_THAT(strReport, HasSubstr("received 19 bytes: 4 with the top bit set, 1 outside "
                                     "printable ASCII, 1 line of the right length with wrong "
                                     "characters"));
    EXPECT_THAT(strReport, HasSubstr("The speeds probably differ: this PC is set to 4800 bit/s"));
    EXPECT_THAT(strReport, HasSubstr("RS-232C setting"));
}

TEST(LinkReport, AStallShowsTheLastBytesSeen) {
    CLinkExchange exchange(LinkClock::time_point{});
    // Two whole lines and 5 characters of a third: the unfinished line isn't counted in the report
    // but does appear among the last bytes.
    exchange.OnBytes(HeaderLine(0) + DATA.substr(0, 34 * 2 + 5), LinkClock::time_point{});
    const std::string strReport =
        FormatLinkReport(DiagnoseLink(exchange.GetObservation()), Context());
    EXPECT_THAT(strReport, HasSubstr("stalled part-way: after the header and 2 data lines"));
    // The header's 10 bytes, then 73 of the data lines: the last 24 of them.
    EXPECT_THAT(strReport, HasSubstr("last bytes seen: " + QuoteBytes(DATA.substr(49, 24))));
}

TEST(LinkReport, QuotesBytesReadably) {
    // CR and LF get their letter escapes, other unprintable bytes two hex digits. The quote and
    // the backslash are escaped too, so a received backslash can't be taken for the start of an
    // escape.
    EXPECT_EQ(QuoteBytes(std::string("AB\r\n\x80\"\\\x01", 8)), "\"AB\\r\\n\\x80\\\"\\\\\\x01\"");
}

} // namespace
