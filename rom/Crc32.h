#pragma once
// CRC-32 as zlib and the zip format compute it (reflected polynomial
// 0xEDB88320), for the core's own files; the core links no zlib.

#include <cstdint>
#include <span>

// The CRC of bytes, continuing from nCrc (0 for a new run).
std::uint32_t UpdateCrc32(std::uint32_t nCrc, std::span<const std::uint8_t> bytes);
