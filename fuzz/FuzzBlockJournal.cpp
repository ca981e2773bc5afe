// The block journal reader on hostile files: it refuses or yields only whole
// blocks of real codes, and what it yields reads back the same once written.

#include "rom/BlockJournal.h"

#include <cstdlib>
#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(pData), nSize));
    CJournalContents contents;
    std::string strError;
    if (!ReadBlockJournal(in, contents, strError)) {
        if (strError.empty()) {
            std::abort();
        }
        return 0;
    }
    if (contents.nValidBytes > nSize || contents.nEntries < contents.blocks.size()) {
        std::abort();
    }
    for (const auto& [nCode, bytes] : contents.blocks) {
        if (!IsValidBlockCode(nCode) || bytes.size() != static_cast<std::size_t>(ROM_BLOCK_SIZE)) {
            std::abort();
        }
    }
    const ByteVector written = EncodeBlockJournal(contents.blocks);
    std::istringstream again(std::string(written.begin(), written.end()));
    CJournalContents reread;
    if (!ReadBlockJournal(again, reread, strError) || reread.blocks != contents.blocks ||
        reread.bTornTail) {
        std::abort();
    }
    return 0;
}
