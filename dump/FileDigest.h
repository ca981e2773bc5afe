#pragma once
// Size, CRC32 and SHA-1 of an image file: the figures ROM catalogues list,
// so that a dump can be checked against a known-good one.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

struct CFileDigest {
    std::uint64_t nSize = 0;
    std::uint32_t nCrc32 = 0;
    std::string strSha1; // 40 lower-case hexadecimal digits
};

// CRC-32 of zlib (and of PNG, ZIP and the ROM catalogues).
std::uint32_t Crc32Of(std::span<const std::uint8_t> bytes);
// SHA-1 as 40 lower-case hexadecimal digits.
std::string Sha1Of(std::span<const std::uint8_t> bytes);
// Eight lower-case hexadecimal digits.
std::string FormatCrc32(std::uint32_t nCrc32);

// Reads the file through once. False, with strCause set to the system's
// error text, when it cannot be read.
bool ReadFileDigest(const std::filesystem::path& path, CFileDigest& digest, std::string& strCause);

// One line of a file list: "roms/N88.ROM  32768 bytes  crc32 1a2b3c4d  sha1 ...".
std::string FormatDigestLine(const std::filesystem::path& path, const CFileDigest& digest);
