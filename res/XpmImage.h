#pragma once
// The images of res/ (XPM, compiled in as C arrays) read into pixels, for a
// form that has no XPM reader of its own.

#include <cstdint>
#include <span>
#include <vector>

struct CXpmImage {
    int nWidth = 0;
    int nHeight = 0;
    // Row by row from the top: 0xAARRGGBB, alpha 0 for "None" and 255 otherwise.
    std::vector<std::uint32_t> pixels;
};

// Reads an image with one character per pixel and colours as "#RRGGBB" or
// "None"; an empty image when the data does not follow that form.
CXpmImage ReadXpmImage(std::span<const char* const> lines);
