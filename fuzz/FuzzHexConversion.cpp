// The receive line's hexadecimal conversion against strtol itself.

#include "transfer/HexConversion.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
    const std::string strText(reinterpret_cast<const char*>(pData), nSize);

    // strtol sees the text up to its first NUL; the conversion is valid only
    // when it ends exactly at the end of the whole text.
    char* pEnd = nullptr;
    errno = 0;
    const long nExpected = std::strtol(strText.c_str(), &pEnd, 16);
    const bool bExpectedValid = pEnd == strText.c_str() + strText.size();

    long nValue = 0;
    const bool bValid = ConvertHex(strText, nValue);
    if (bValid != bExpectedValid || (bValid && nValue != nExpected)) {
        std::abort();
    }
    if (nSize == 2) {
        long nPair = 0;
        if (ConvertHexPair(strText[0], strText[1], nPair) != bValid ||
            (bValid && nPair != nValue)) {
            std::abort();
        }
    }
    return 0;
}
