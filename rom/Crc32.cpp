/*
 * Computes a CRC-32 byte by byte through a 256-entry table built at compile time.
 */
#include "rom/Crc32.h"

#include <array>

namespace {

constexpr std::array<std::uint32_t, 256> CRC_TABLE = [] {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k) {
            c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        }
        table[n] = c;
    }
    return table;
}();

} // namespace

std::uint32_t UpdateCrc32(std::uint32_t nCrc, std::span<const std::uint8_t> bytes) {
    // Undoes the inversion of the previous call's result, so data fed in pieces gives the same CRC
    // as in one run.
    std::uint32_t c = ~nCrc;
    for (const std::uint8_t byte : bytes) {
        c = CRC_TABLE[(c ^ byte) & 0xFF] ^ (c >> 8);
    }
    return ~c;
}
