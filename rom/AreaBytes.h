#pragma once
// A whole ROM area as one run of bytes, put together from the store's blocks.

#include "rom/VeltrinDoc.h"

#include <optional>

// The area's blocks in order; nothing unless every one of them is complete.
inline std::optional<ByteVector> GetAreaBytes(const CVeltrinDoc& doc, RomArea area) {
    ByteVector bytes;
    for (int i = 0; i < GetAreaBlockCount(area); ++i) {
        const RomBlockCode nCode = MakeBlockCode(area, static_cast<std::uint8_t>(i));
        if (!doc.IsBlockComplete(nCode)) {
            return std::nullopt;
        }
        const ByteVector& block = doc.GetBlock(area, static_cast<std::uint8_t>(i));
        bytes.insert(bytes.end(), block.begin(), block.end());
    }
    return bytes;
}
