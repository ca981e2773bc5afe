/*
 * Turns the result of a link check into the Japanese text shown to the user. FormatLinkReportText
 * first sorts out how the check ended, then picks one formatter by verdict; each builds its
 * message from the observation and the port settings in the context. The modem-line paragraph
 * belongs to the no-answer report alone, since the lines are read only for that verdict. Nothing
 * here keeps state between calls.
 */
#include "dump/LinkReportText.h"

#include "transfer/LineProtocol.h"
#include "transfer/TransferController.h"

#include <cstdio>
#include <iomanip>
#include <sstream>

namespace {

// A number with nDecimals places: "42.5", "1067".
std::string Fixed(double dValue, int nDecimals) {
    std::ostringstream text;
    text << std::fixed << std::setprecision(nDecimals) << dValue;
    return text.str();
}

// The %g format drops needless zeros: 10.0 gives "10秒" and 0.5 gives "0.5秒".
std::string Seconds(double dSeconds) {
    char text[32];
    std::snprintf(text, sizeof(text), "%g秒", dSeconds);
    return text;
}

std::string Count(std::size_t n) {
    return std::to_string(n);
}

// "ROM:0000", as the request goes out without its line end.
std::string GetRequestText() {
    std::string strLine = GetRequestLine(LINK_CHECK_BLOCK);
    // Takes off the CR and LF that end the request line.
    strLine.resize(strLine.size() - 2);
    return strLine;
}

// Expects an Ok verdict. Both ways of finishing count as success: the machine's answer to the
// abort, and a block that was complete before the abort arrived.
std::string FormatOk(const CLinkDiagnosis& d, const CLinkReportTextContext& c) {
    const CLinkObservation& o = d.observation;
    std::string text = "回線は通じているでおさる。\nローダーが" + GetRequestText() +
                       (o.bWholeBlock ? "に答え、ABORTが届く前にブロックを送り終えたでおさる。\n"
                                      : "に答え、ABORTにも答えたでおさる。\n");
    // An Ok verdict implies a header, which sets roundTrip; the zero is only a fallback that keeps
    // the optional from being read empty.
    const double dRoundTripMs =
        std::chrono::duration<double, std::milli>(o.roundTrip.value_or(LinkClock::duration{}))
            .count();
    text += "\n往復時間 (要求からヘッダーまで): " + Fixed(dRoundTripMs, 1) + " ms\n";
    const double dAllowed = GetLineCharRate(c.nBaud);
    const std::string strAllowed =
        std::to_string(c.nBaud) + " bit/sでは毎秒" + Fixed(dAllowed, 0) + "文字まで";
    const std::string strLines = "ヘッダーのあとの" + std::to_string(o.nLinesAfterHeader) + "行";
    // No rate means fewer than two lines, or lines that arrived with no measurable time between
    // them. The speed's limit is still given.
    if (!d.dCharsPerSecond) {
        return text + "文字の速さ: " + strLines + "は続けて届いたので測れないでおさる (" +
               strAllowed + ")\n";
    }
    // At 9600 bit/s the limit is 9600 / 9, shown as 1067; a measured 800 characters a second is
    // then reported as 75 %.
    text += "文字の速さ (" + strLines + "): 毎秒" + Fixed(*d.dCharsPerSecond, 0) + "文字 (" +
            strAllowed + "、その" + Fixed(*d.dCharsPerSecond * 100.0 / dAllowed, 0) + " %)\n";
    // The margin of one half allows for bytes delivered in bursts, which shorten the measured
    // span. At 9600 bit/s the remark appears above 1600 characters a second.
    if (*d.dCharsPerSecond > dAllowed * 1.5) {
        text +=
            "速度の上限より速いでおさる: この回線はシリアル回線の速さで送られていないでおさる\n";
    }
    return text;
}

std::string OnOff(bool bOn) {
    return bOn ? "オン" : "オフ";
}

// A pseudo-terminal has no modem lines: nothing is said of them there.
std::string DescribeModemLines(const std::optional<CModemLineReading>& reading) {
    // A pseudo-terminal is passed over only when its lines could not be read; if a reading exists,
    // it is reported like any other.
    if (!reading || (!reading->lines && reading->bPseudoTerminal)) {
        return {};
    }
    std::string text = "\nこのPCのモデム制御線:\n";
    if (!reading->lines) {
        return text + "CTS, DSR, DCD: 読めない (" + reading->strCause + ")\n";
    }
    const CModemLines& l = *reading->lines;
    text += "CTS " + OnOff(l.bCts) + ", DSR " + OnOff(l.bDsr) + ", DCD " + OnOff(l.bDcd) +
            " (このPCのRTS " + OnOff(l.bRts) + ", DTR " + OnOff(l.bDtr) + ")\n";
    // CTS, DSR and DCD are inputs driven from the far end, while RTS and DTR are this PC's own
    // outputs. Only the inputs decide which advice follows.
    if (!l.bCts && !l.bDsr && !l.bDcd) {
        return text + "すべてオフ: 相手が何も出していないでおさる。PC-8801の電源が切れているか、"
                      "ケーブルが抜けているか、ハンドシェイク線が配線されていないでおさる。\n";
    }
    if (l.bCts && l.bDsr && l.bDcd) {
        return text + "すべてオン: 相手が出している (かケーブルで折り返している) でおさる。"
                      "ハンドシェイクはよさそうなので、ローダーとTXD/RXDを確かめるでおさる。\n";
    }
    // From here at least one input is on and at least one is off, so CTS and the DSR/DCD pair are
    // judged separately. With CTS on, one of the pair must be off, and the next test adds its
    // advice.
    if (!l.bCts) {
        text += "CTSオフ: PC-8801のRTSがこのPCに届いていないでおさる。逆向きも同じ配線なら"
                "PC-8801にもCTSが届かず、PC-8801は送信しないでおさる。\n";
    } else {
        text += "CTSオン: PC-8801のRTSはこのPCに届いているでおさる。\n";
    }
    if (!l.bDsr || !l.bDcd) {
        // Names just the lines that are off: both, DSR alone, or else DCD, which the enclosing
        // condition then guarantees.
        text += std::string(!l.bDsr && !l.bDcd ? "DSRとDCD"
                            : !l.bDsr          ? "DSR"
                                               : "DCD") +
                "オフ: PC-8801のDTRが届いていないでおさる。ケーブルがその対を通していないか、"
                "クロスしていないでおさる。\n";
    }
    return text;
}

// The numbered causes do not depend on the modem lines; what those show is appended, and may be
// empty.
std::string FormatNoAnswer(const CLinkReportTextContext& c,
                           const std::optional<CModemLineReading>& modemLines) {
    std::string text = GetRequestText() + "に" + Seconds(c.dTimeoutSeconds) +
                       "待っても応答がないでおさる。\n\n考えられる原因 (ありそうな順):\n";
    text += "1. ローダーが動いていないか、PC-8801がまだ\"Initializing...\"を表示しているでおさる。"
            "ピッ3回と\"Waiting...\"を待つか、プログラムを送信し直してRUNするでおさる。\n"
            "2. ケーブルのハンドシェイク線 (RTSとCTS、DTRとDSR・DCD) がクロスしていないので、"
            "PC-8801が送信しないでおさる。\n"
            "3. TXDとRXDがクロスしていないでおさる。クロス (ヌルモデム) ケーブルを使うでおさる。\n"
            "4. 速度が違い、PC-8801に要求が通じていないでおさる。このPCは" +
            std::to_string(c.nBaud) + " bit/s。PC-8801のRS-232Cの設定と比べるでおさる。\n";
    return text + DescribeModemLines(modemLines);
}

std::string FormatGarbled(const CLinkDiagnosis& d, const CLinkReportTextContext& c) {
    const CLinkObservation& o = d.observation;
    std::string text = "バイトは届いたが、" + GetRequestText() + "の行ではないでおさる。\n\n";
    text += "受信 " + Count(o.nBytes) + "バイト: 最上位ビットが立っているもの " +
            Count(o.nTopBitSet) + "、印字できないもの " + Count(o.nNonPrintable);
    // Lines of the right length with wrong characters are mentioned only when there are some, as
    // they suggest that characters are altered rather than lost.
    if (o.nRightLengthWrong > 0) {
        text +=
            "、長さは合うが文字が違う行 " + Count(static_cast<std::size_t>(o.nRightLengthWrong));
    }
    // Quoting makes control and high bytes visible, so they cannot disturb the message's layout.
    text += "\n最後のバイト: " + QuoteBytes(o.strLastBytes) + "\n\n";
    // A correct header shows that the settings did work for at least one line, so noise or a
    // marginal speed is offered before the advice on settings.
    if (o.bHeader) {
        text += "ヘッダーは正しく届いたが、そのあと" +
                Count(static_cast<std::size_t>(o.nBadLines)) +
                "行が壊れていたでおさる。回線の雑音か、両側が許すぎりぎりの速度でおさる。\n";
    }
    const std::string strSpeed = std::to_string(c.nBaud) + " bit/s";
    if (d.nGarbleCause == GarbleCause::DataBitsDiffer) {
        text += "データビット (7/8) が違うでおさる: ローダーの文字に8ビット目が立っているでおさる。"
                "このPCは" +
                strSpeed +
                "、データ7ビット、パリティなし、ストップ1ビット。PC-8801のRS-232Cの設定と"
                "比べるでおさる (7ビットにできないUSBアダプターでもこうなるでおさる)。\n";
    } else {
        text += "速度が違うようでおさる: このPCは" + strSpeed +
                "。PC-8801のRS-232Cの設定と比べ、同じ速度で開き直すでおさる。\n";
    }
    return text;
}

std::string FormatStalled(const CLinkDiagnosis& d, const CLinkReportTextContext& c) {
    const CLinkObservation& o = d.observation;
    std::string text = "回線が途中で止まったでおさる。\n";
    // Without a header, a stalled verdict means that everything received was the beginning of the
    // header, so the byte count is also the position in it where the text stopped.
    text += o.bHeader ? "ヘッダーとデータ" + Count(static_cast<std::size_t>(o.nDataLines)) + "行"
                      : "ヘッダーの" + Count(o.nBytes) + "バイト";
    text += "のあと、" + Seconds(c.dTimeoutSeconds) + "待っても次の行が来ないでおさる。\n\n";
    text += "最後のバイト: " + QuoteBytes(o.strLastBytes) + "\n\n";
    text += "PC-8801が送信をやめたでおさる: XOFFで止まっているか、ESCかSTOPが押されたか、"
            "ローダーが止まったでおさる。PC-8801の画面を見るでおさる。\n";
    return text;
}

} // namespace

std::string FormatLinkReportText(const CLinkCheckResult& result,
                                 const CLinkReportTextContext& context) {
    switch (result.nEnd) {
    case LinkCheckEnd::Cancelled:
        // An empty text tells the caller there is nothing to report, since the user ended the
        // check.
        return {};
    case LinkCheckEnd::PortFailed:
        // The port's own cause goes on a second line; with none known, the general message stands
        // alone, without a trailing line break.
        return context.strPortCause.empty() ? PORT_FAILED_MESSAGE
                                            : PORT_FAILED_MESSAGE + ("\n" + context.strPortCause);
    case LinkCheckEnd::Diagnosed:
        break;
    }
    // Reached only for a check that ended as Diagnosed, the one case in which CLinkCheck fills in
    // the diagnosis.
    switch (result.diagnosis.nVerdict) {
    case LinkVerdict::Ok:
        return FormatOk(result.diagnosis, context);
    case LinkVerdict::NoAnswer:
        return FormatNoAnswer(context, result.modemLines);
    case LinkVerdict::Garbled:
        return FormatGarbled(result.diagnosis, context);
    case LinkVerdict::Stalled:
        return FormatStalled(result.diagnosis, context);
    }
    // Each listed verdict has returned above; this covers a value outside the enumeration, so that
    // every path returns a string.
    return {};
}
