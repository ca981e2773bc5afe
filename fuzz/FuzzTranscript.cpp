// The transcript reader and the line trace parser on any text: blocks found
// are whole and of real codes, and every parsed trace writes back into a
// trace that parses to the same bursts.

#include "transfer/LineTrace.h"
#include "transfer/TranscriptReader.h"

#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
    const std::string_view text(reinterpret_cast<const char*>(pData), nSize);
    const CTranscript transcript = ReadTranscript(text);
    for (const auto& [nCode, bytes] : transcript.blocks) {
        if (!IsValidBlockCode(nCode) || bytes.size() != static_cast<std::size_t>(ROM_BLOCK_SIZE)) {
            std::abort();
        }
    }
    for (const CTranscriptFault& fault : transcript.faults) {
        if (!IsValidBlockCode(fault.nCode) || fault.nLine == 0 || fault.nOffset >= nSize) {
            std::abort();
        }
    }

    std::vector<CTraceBurst> bursts;
    std::string strError;
    std::size_t nCutLine = 0;
    if (!ParseLineTrace(text, bursts, nCutLine, strError)) {
        return 0;
    }
    std::string written;
    for (const CTraceBurst& burst : bursts) {
        written += FormatTraceLine(burst.elapsed, burst.nDirection, burst.bytes) + "\n";
    }
    std::vector<CTraceBurst> reread;
    if (!ParseLineTrace(written, reread, nCutLine, strError) || nCutLine != 0 ||
        reread.size() != bursts.size()) {
        std::abort();
    }
    for (std::size_t i = 0; i < bursts.size(); ++i) {
        if (reread[i].bytes != bursts[i].bytes || reread[i].elapsed != bursts[i].elapsed ||
            reread[i].nDirection != bursts[i].nDirection) {
            std::abort();
        }
    }
    return 0;
}
