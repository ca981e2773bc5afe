/*
 * Turns an XPM image's text lines into pixels: a header line, then one line per colour, then one
 * per row. Each pixel character is looked up in a palette built from the colour lines; a failed
 * check gives an empty image, never a partial one.
 */
#include "res/XpmImage.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <optional>

namespace {

std::optional<std::uint32_t> ReadColour(const char* pszSpec) {
    if (std::strcmp(pszSpec, "None") == 0) {
        return 0u;
    }
    unsigned nRgb = 0;
    if (std::strlen(pszSpec) != 7 || std::sscanf(pszSpec, "#%6x", &nRgb) != 1) {
        return std::nullopt;
    }
    return 0xFF000000u | nRgb;
}

} // namespace

CXpmImage ReadXpmImage(std::span<const char* const> lines) {
    int nWidth = 0, nHeight = 0, nColours = 0, nCharsPerPixel = 0;
    // An image of 16 by 16 pixels in 4 colours needs exactly 1 + 4 + 16 = 21 lines.
    if (lines.empty() ||
        std::sscanf(lines[0], "%d %d %d %d", &nWidth, &nHeight, &nColours, &nCharsPerPixel) != 4 ||
        nCharsPerPixel != 1 || nWidth <= 0 || nHeight <= 0 || nColours <= 0 ||
        lines.size() != static_cast<std::size_t>(1 + nColours + nHeight)) {
        return {};
    }
    std::array<std::optional<std::uint32_t>, 256> palette{};
    for (int i = 1; i <= nColours; ++i) {
        const char* pszLine = lines[static_cast<std::size_t>(i)];
        if (std::strlen(pszLine) < 5 || std::strncmp(pszLine + 1, " c ", 3) != 0) {
            return {};
        }
        // The unsigned cast keeps bytes above 127 from becoming negative indexes. A colour that
        // cannot be read is stored as empty and fails the image only if a pixel uses it.
        palette[static_cast<unsigned char>(pszLine[0])] = ReadColour(pszLine + 4);
    }
    CXpmImage image{nWidth, nHeight, {}};
    image.pixels.reserve(static_cast<std::size_t>(nWidth) * static_cast<std::size_t>(nHeight));
    for (int y = 0; y < nHeight; ++y) {
        const char* pszRow = lines[static_cast<std::size_t>(1 + nColours + y)];
        if (std::strlen(pszRow) != static_cast<std::size_t>(nWidth)) {
            return {};
        }
        for (int x = 0; x < nWidth; ++x) {
            const std::optional<std::uint32_t>& colour =
                palette[static_cast<unsigned char>(pszRow[x])];
            if (!colour.has_value()) {
                return {};
            }
            image.pixels.push_back(*colour);
        }
    }
    return image;
}
