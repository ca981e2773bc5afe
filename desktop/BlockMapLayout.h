#pragma once
// The block map as both desktop forms draw it, free of any toolkit: where
// each area's label, cells and outline go for a client area and a text
// height, and the colour of a block. A form only turns these into calls of
// its own drawing API.

#include "rom/RomCatalog.h"

#include <cstdint>
#include <set>

class CVeltrinDoc;

// The area the map needs at its smallest: nine columns of the minimum width,
// and the rows at their minimum height under a 14-pixel font.
inline constexpr int BLOCK_MAP_WIDTH = 432;
inline constexpr int BLOCK_MAP_HEIGHT = 166;
// The height of the map's character cell, in pixels.
inline constexpr int BLOCK_MAP_FONT_HEIGHT = 14;
// The face the map's text is drawn with.
inline constexpr const char* BLOCK_MAP_FACE = "ＭＳ ゴシック";

struct CMapRect {
    int x, y, cx, cy;
    bool operator==(const CMapRect&) const = default;
};

struct CMapColour {
    std::uint8_t r, g, b;
    bool operator==(const CMapColour&) const = default;
};

enum class BlockMapState {
    Empty,   // neither held nor awaited
    Pending, // awaited by the running (or last target-aborted) transfer
    Held,    // in the document
};

BlockMapState GetBlockMapState(const CVeltrinDoc& doc, const std::set<RomBlockCode>& pending,
                               RomBlockCode nCode);
CMapColour GetBlockMapColour(BlockMapState nState);

class CBlockMapLayout {
public:
    // For a client area of nWidth x nHeight pixels and a font nTextHeight high.
    CBlockMapLayout(int nWidth, int nHeight, int nTextHeight);

    int GetRowHeight() const { return m_nRowHeight; }
    int GetColumnWidth() const { return m_nColumnWidth; }
    // Top-left corner of the area's label, nLabelWidth pixels wide, centred over its column.
    int GetLabelLeft(RomArea area, int nLabelWidth) const;
    int GetLabelTop() const;
    // Cell nBlock of the area's column.
    CMapRect GetCellRect(RomArea area, int nBlock) const;
    // The outline around the column: the same pixels as its cells.
    CMapRect GetColumnRect(RomArea area) const;

private:
    int GetColumnLeft(RomArea area) const;
    int GetColumnTop(RomArea area) const;

    int m_nTextHeight;
    int m_nRowHeight;
    int m_nColumnWidth;
};
