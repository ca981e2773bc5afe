// The fast loader's line decoder against a reading of its own
// (tests/support/FastLineReference.h). The input's first three bytes are a
// block code and a line number; the rest is taken two ways: as a received
// line, which the decoder must accept exactly when the reference reads it
// and its CRC-16 matches, with the same bytes; and, when it holds 256 bytes,
// as a line's content, which the encoder must write as the reference does and
// the decoder read back unchanged. The CRC-32 line is checked alike.

#include "tests/support/FastLineReference.h"
#include "transfer/FastLines.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
    if (nSize < 3) {
        return 0;
    }
    const auto nCode = static_cast<RomBlockCode>(pData[0] << 8 | pData[1]);
    const int nLine = pData[2];
    const std::string strLine(reinterpret_cast<const char*>(pData + 3), nSize - 3);

    std::array<std::uint8_t, FAST_LINE_BYTES> out{};
    const bool bDecoded = DecodeFastDataLine(strLine, nCode, nLine, out);
    const std::optional<fastref::CLine> reference = fastref::ReadDataLine(strLine);
    const bool bExpected =
        reference && reference->nCrc == fastref::LineCrc(nCode, nLine, reference->bytes);
    if (bDecoded != bExpected ||
        (bDecoded && !std::equal(out.begin(), out.end(), reference->bytes.begin()))) {
        std::abort();
    }
    if (HasFastDataLineForm(strLine) != (strLine.size() == 323 && fastref::Number(strLine))) {
        std::abort();
    }

    const std::optional<std::uint32_t> nCrc = ParseFastCrcLine(strLine);
    const bool bCrcLine = strLine.size() == 9 && strLine.starts_with("CRC:") &&
                          fastref::Number(strLine.substr(4)) &&
                          *fastref::Number(strLine.substr(4)) <= 0xFFFFFFFFu;
    if (nCrc.has_value() != bCrcLine || (nCrc && *nCrc != *fastref::Number(strLine.substr(4)))) {
        std::abort();
    }

    if (strLine.size() >= FAST_LINE_BYTES) {
        const ByteVector bytes(strLine.begin(), strLine.begin() + FAST_LINE_BYTES);
        const std::string strEncoded = FormatFastDataLine(nCode, nLine, bytes);
        if (strEncoded != fastref::DataLine(nCode, nLine, bytes) ||
            !DecodeFastDataLine(strEncoded, nCode, nLine, out) ||
            !std::equal(out.begin(), out.end(), bytes.begin())) {
            std::abort();
        }
        if (GetFastBlockCrc(bytes) != fastref::Crc32(bytes) ||
            ParseFastCrcLine(FormatFastCrcLine(GetFastBlockCrc(bytes))) != GetFastBlockCrc(bytes)) {
            std::abort();
        }
    }
    return 0;
}
