/*
 * Computes CRC32 and SHA-1 over bytes in memory or over a file read in pieces, and formats them as
 * text. Both ways use AddCrc32 and CSha1, so the same bytes give the same figures however they
 * arrive. A file is read once, with size, CRC32 and SHA-1 advanced together on each piece.
 */
#include "dump/FileDigest.h"

#include "dump/Sha1.h"
#include "rom/Utf8Path.h"

#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <system_error>

namespace {

// Continues a running CRC: start with 0 and pass each result back in for the next piece. Empty
// input from 0 gives 0.
std::uint32_t AddCrc32(std::uint32_t nCrc32, std::span<const std::uint8_t> bytes) {
    return static_cast<std::uint32_t>(
        crc32_z(nCrc32, bytes.data(), static_cast<z_size_t>(bytes.size())));
}

} // namespace

std::uint32_t Crc32Of(std::span<const std::uint8_t> bytes) {
    return AddCrc32(0, bytes);
}

std::string Sha1Of(std::span<const std::uint8_t> bytes) {
    CSha1 sha1;
    sha1.Update(bytes);
    return sha1.Finish();
}

// The high four bits come first, so 0x1B gives "1b".
std::string FormatSha1(std::span<const std::uint8_t, 20> digest) {
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string strText;
    strText.reserve(2 * digest.size());
    for (const std::uint8_t byte : digest) {
        strText += DIGITS[byte >> 4];
        strText += DIGITS[byte & 0x0F];
    }
    return strText;
}

// Nine characters hold eight digits and the terminating zero; leading zeros are kept, so 0x1A2B
// gives "00001a2b".
std::string FormatCrc32(std::uint32_t nCrc32) {
    char text[9];
    std::snprintf(text, sizeof(text), "%08x", nCrc32);
    return text;
}

bool ReadFileDigest(const std::filesystem::path& path, CFileDigest& digest, std::string& strCause) {
    // The C library under the stream sets errno; a path opens through the
    // wide API on Windows.
    errno = 0;
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        // If errno was left at 0 its text would describe no error, so EIO stands in.
        strCause = std::generic_category().message(errno != 0 ? errno : EIO);
        return false;
    }
    CSha1 sha1;
    std::uint32_t nCrc32 = 0;
    std::uint64_t nSize = 0;
    // Static to keep 64 KiB off the stack, and one per thread so that parallel calls do not
    // overwrite each other's data.
    static thread_local char buffer[65536];
    while (file) {
        file.read(buffer, sizeof(buffer));
        // The last read usually falls short and sets the stream's fail state, yet its bytes count:
        // 100000 bytes arrive as 65536 and then 34464, and only then does the loop end.
        const std::streamsize n = file.gcount();
        if (n <= 0) {
            break;
        }
        const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(buffer),
                                                  static_cast<std::size_t>(n));
        nCrc32 = AddCrc32(nCrc32, bytes);
        sha1.Update(bytes);
        nSize += bytes.size();
    }
    // Reaching the end also sets the fail state, so only bad() tells a read error; digest is left
    // untouched in that case.
    if (file.bad()) {
        strCause = std::generic_category().message(errno != 0 ? errno : EIO);
        return false;
    }
    digest = {nSize, nCrc32, sha1.Finish()};
    return true;
}

std::string FormatDigestLine(const std::filesystem::path& path, const CFileDigest& digest) {
    return PathToUtf8(path) + "  " + std::to_string(digest.nSize) + " bytes  crc32 " +
           FormatCrc32(digest.nCrc32) + "  sha1 " + digest.strSha1;
}
