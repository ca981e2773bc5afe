#pragma once
// Basics that every part of the core shares and that belong to none of them:
// the byte buffer in which blocks, images and line traffic travel.

#include <cstdint>
#include <vector>

// Raw bytes of a block, an image or the line: any value 0 to 255.
using ByteVector = std::vector<std::uint8_t>;
