#include "transfer/TranscriptReader.h"

#include "transfer/FastLines.h"
#include "transfer/HexConversion.h"
#include "transfer/LineProtocol.h"

#include <algorithm>

namespace {

constexpr std::size_t BLOCK_DIGITS = 2 * ROM_BLOCK_SIZE;

std::string_view Trim(std::string_view text) {
    constexpr std::string_view BLANKS = " \t\f\v";
    const std::size_t nBegin = text.find_first_not_of(BLANKS);
    if (nBegin == std::string_view::npos) {
        return {};
    }
    return text.substr(nBegin, text.find_last_not_of(BLANKS) - nBegin + 1);
}

bool IsHexDigits(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char ch) {
        return HEX_DIGIT_VALUE[static_cast<unsigned char>(ch)] >= 0;
    });
}

// A header ends its line, maybe after a prompt: "ROM:" and four hex digits
// naming a block that exists.
bool ParseHeader(std::string_view line, RomBlockCode& nCode) {
    if (line.size() < HEADER_LENGTH) {
        return false;
    }
    const std::string_view header = line.substr(line.size() - HEADER_LENGTH);
    const std::string_view digits = header.substr(HEADER_PREFIX.size());
    if (header.substr(0, HEADER_PREFIX.size()) != HEADER_PREFIX || !IsHexDigits(digits)) {
        return false;
    }
    int nValue = 0;
    for (const char ch : digits) {
        nValue = nValue * 16 + HEX_DIGIT_VALUE[static_cast<unsigned char>(ch)];
    }
    nCode = static_cast<RomBlockCode>(nValue);
    return IsValidBlockCode(nCode);
}

// A fast loader's header, maybe after a prompt: "BLOCK:" and four hex digits.
bool ParseFastHeaderAtEnd(std::string_view line, RomBlockCode& nCode) {
    const std::size_t nLength = FAST_HEADER_PREFIX.size() + CODE_DIGITS;
    if (line.size() < nLength) {
        return false;
    }
    const std::optional<RomBlockCode> nFound = ParseFastHeader(line.substr(line.size() - nLength));
    if (!nFound || !IsValidBlockCode(*nFound)) {
        return false;
    }
    nCode = *nFound;
    return true;
}

std::string Hex2(int nValue) {
    const char* pszDigits = "0123456789ABCDEF";
    return {pszDigits[(nValue >> 4) & 0xF], pszDigits[nValue & 0xF]};
}

// Goes through the lines one by one: looking for a header, then gathering
// data digits across lines (a capture may have wrapped them), then the
// checksum line.
class CTranscriptScanner {
public:
    void OnLine(std::string_view line, std::size_t nLine, std::size_t nOffset);
    // The text ended.
    void OnEnd();
    CTranscript& Result() { return m_result; }

private:
    enum class Stage {
        Searching, // no block begun
        Data,      // header seen; fewer than 16384 digits so far
        CheckSum,  // all digits seen; the checksum line comes next
        FastData,  // a fast header seen; fewer than 32 data lines so far
        FastCrc,   // all fast lines seen; the CRC-32 line comes next
    };

    void Begin(RomBlockCode nCode, std::size_t nLine, std::size_t nOffset);
    void Fail(const std::string& strWhy);
    void Finish(std::string_view checkSumLine);
    void OnFastLine(std::string_view line);
    void Keep(ByteVector bytes);

    CTranscript m_result;
    Stage m_nStage = Stage::Searching;
    CTranscriptFault m_block; // the block under way: code and where it began
    std::string m_digits;
    ByteVector m_fastBytes; // a fast block's bytes so far
};

void CTranscriptScanner::Begin(RomBlockCode nCode, std::size_t nLine, std::size_t nOffset) {
    m_block = {nCode, nLine, nOffset, {}};
    m_digits.clear();
    m_nStage = Stage::Data;
}

void CTranscriptScanner::Fail(const std::string& strWhy) {
    if (m_result.faults.size() < MAX_TRANSCRIPT_FAULTS) {
        m_block.strWhy = strWhy;
        m_result.faults.push_back(m_block);
    }
    ++m_result.nFaultCount;
    m_nStage = Stage::Searching;
}

void CTranscriptScanner::OnLine(std::string_view rawLine, std::size_t nLine, std::size_t nOffset) {
    const std::string_view line = Trim(rawLine);
    if (line.empty()) {
        return;
    }
    RomBlockCode nCode = NO_BLOCK_CODE;
    if (ParseFastHeaderAtEnd(line, nCode)) {
        if (m_nStage != Stage::Searching) {
            Fail("cut short by another header");
        }
        Begin(nCode, nLine,
              nOffset + static_cast<std::size_t>(line.data() - rawLine.data()) + line.size() -
                  FAST_HEADER_PREFIX.size() - CODE_DIGITS);
        m_fastBytes.clear();
        m_nStage = Stage::FastData;
        return;
    }
    const bool bHeader = ParseHeader(line, nCode);
    const auto nHeaderOffset = nOffset + static_cast<std::size_t>(line.data() - rawLine.data()) +
                               line.size() - HEADER_LENGTH;
    if (bHeader && (m_nStage == Stage::FastData || m_nStage == Stage::FastCrc)) {
        Fail("cut short by another header");
        Begin(nCode, nLine, nHeaderOffset);
        return;
    }
    switch (m_nStage) {
    case Stage::FastData:
    case Stage::FastCrc:
        OnFastLine(line);
        return;
    case Stage::Searching:
        if (bHeader) {
            Begin(nCode, nLine, nHeaderOffset);
        }
        return;
    case Stage::Data:
        if (bHeader) {
            // A header right after a header is an echoed request, not a block.
            if (!m_digits.empty()) {
                Fail("cut short by another header");
            }
            Begin(nCode, nLine, nHeaderOffset);
            return;
        }
        if (line == ABORT_WORD) {
            Fail("abandoned with ABORT");
            return;
        }
        if (!IsHexDigits(line)) {
            return; // the terminal's own words between two data lines
        }
        m_digits.append(line);
        if (m_digits.size() > BLOCK_DIGITS) {
            Fail("more data than a block holds");
        } else if (m_digits.size() == BLOCK_DIGITS) {
            m_nStage = Stage::CheckSum;
        }
        return;
    case Stage::CheckSum:
        if (bHeader) {
            Fail("no checksum line");
            Begin(nCode, nLine, nHeaderOffset);
            return;
        }
        Finish(line);
        return;
    }
}

void CTranscriptScanner::Finish(std::string_view checkSumLine) {
    ByteVector bytes(ROM_BLOCK_SIZE);
    int nSum = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const int nHigh = HEX_DIGIT_VALUE[static_cast<unsigned char>(m_digits[2 * i])];
        const int nLow = HEX_DIGIT_VALUE[static_cast<unsigned char>(m_digits[2 * i + 1])];
        bytes[i] = static_cast<std::uint8_t>(nHigh * 16 + nLow);
        nSum = (nSum + bytes[i]) & 0xFF;
    }
    long nValue = 0;
    if (!ConvertHex(checkSumLine, nValue) || nValue != nSum) {
        Fail("bad checksum (the data sum to " + Hex2(nSum) + ")");
        return;
    }
    Keep(std::move(bytes));
}

// A fast block's lines are whole: each is checked by its CRC-16 at its place.
void CTranscriptScanner::OnFastLine(std::string_view line) {
    if (line == ABORT_WORD) {
        Fail("abandoned with ABORT");
        return;
    }
    if (m_nStage == Stage::FastCrc) {
        const std::optional<std::uint32_t> nCrc = ParseFastCrcLine(line);
        if (!nCrc || *nCrc != GetFastBlockCrc(m_fastBytes)) {
            Fail("bad CRC-32 line");
            return;
        }
        Keep(std::move(m_fastBytes));
        return;
    }
    if (!HasFastDataLineForm(line)) {
        return; // the terminal's own words between two data lines
    }
    const std::size_t nOldSize = m_fastBytes.size();
    const auto nLine = static_cast<int>(nOldSize / FAST_LINE_BYTES);
    m_fastBytes.resize(nOldSize + FAST_LINE_BYTES);
    if (!DecodeFastDataLine(line, m_block.nCode, nLine,
                            std::span<std::uint8_t, FAST_LINE_BYTES>(m_fastBytes.data() + nOldSize,
                                                                     FAST_LINE_BYTES))) {
        Fail("data line " + std::to_string(nLine) + " fails its CRC-16");
        return;
    }
    if (m_fastBytes.size() == ROM_BLOCK_SIZE) {
        m_nStage = Stage::FastCrc;
    }
}

void CTranscriptScanner::Keep(ByteVector bytes) {
    const CTranscriptPlace place{m_block.nLine, m_block.nOffset};
    const auto [it, bFirst] = m_result.blocks.try_emplace(m_block.nCode, std::move(bytes));
    if (bFirst) {
        m_result.places[m_block.nCode] = place;
    } else if (it->second != bytes) {
        m_result.conflicts.push_back({m_block.nCode, m_result.places[m_block.nCode], place});
    }
    m_nStage = Stage::Searching;
}

void CTranscriptScanner::OnEnd() {
    if (m_nStage == Stage::Data && !m_digits.empty()) {
        Fail("cut short by the end of the text");
    } else if (m_nStage == Stage::CheckSum || m_nStage == Stage::FastCrc) {
        Fail("no checksum line before the end of the text");
    } else if (m_nStage == Stage::FastData && !m_fastBytes.empty()) {
        Fail("cut short by the end of the text");
    }
}

} // namespace

CTranscript ReadTranscript(std::string_view text) {
    CTranscriptScanner scanner;
    std::size_t nLine = 1;
    std::size_t nBegin = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        if (ch != '\r' && ch != '\n') {
            continue;
        }
        scanner.OnLine(text.substr(nBegin, i - nBegin), nLine, nBegin);
        if (ch == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            ++i;
        }
        nBegin = i + 1;
        ++nLine;
    }
    scanner.OnLine(text.substr(nBegin), nLine, nBegin);
    scanner.OnEnd();
    return std::move(scanner.Result());
}
