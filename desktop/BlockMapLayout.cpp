#include "desktop/BlockMapLayout.h"

#include "rom/VeltrinDoc.h"

#include <algorithm>

namespace {

constexpr int MIN_ROW_HEIGHT = 8;
constexpr int MIN_COLUMN_WIDTH = 48;
// Margin of the map and gap between two columns.
constexpr int MARGIN = 8;
constexpr int COLUMN_GAP = 16;

} // namespace

BlockMapState GetBlockMapState(const CVeltrinDoc& doc, const std::set<RomBlockCode>& pending,
                               RomBlockCode nCode) {
    if (doc.HasBlock(nCode)) {
        return BlockMapState::Held;
    }
    return pending.contains(nCode) ? BlockMapState::Pending : BlockMapState::Empty;
}

CMapColour GetBlockMapColour(BlockMapState nState) {
    switch (nState) {
    case BlockMapState::Held:
        return {0, 255, 0};
    case BlockMapState::Pending:
        return {255, 255, 0};
    case BlockMapState::Empty:
        break;
    }
    return {192, 192, 192};
}

CBlockMapLayout::CBlockMapLayout(int nWidth, int nHeight, int nTextHeight)
    : m_nTextHeight(nTextHeight),
      m_nRowHeight(std::max((nHeight - nTextHeight - 24) / 16, MIN_ROW_HEIGHT)),
      m_nColumnWidth(std::max(nWidth / ROM_AREA_COUNT, MIN_COLUMN_WIDTH)) {}

int CBlockMapLayout::GetColumnLeft(RomArea area) const {
    return static_cast<int>(area) * m_nColumnWidth + MARGIN;
}

int CBlockMapLayout::GetColumnTop(RomArea area) const {
    // The extended-ROM banks stand level with the fourth cell of the BASIC ROMs.
    const int a = static_cast<int>(area);
    return m_nTextHeight + 2 * MARGIN + (a >= 2 && a <= 5 ? 3 * m_nRowHeight : 0);
}

int CBlockMapLayout::GetLabelLeft(RomArea area, int nLabelWidth) const {
    return GetColumnLeft(area) + (m_nColumnWidth - COLUMN_GAP - nLabelWidth) / 2;
}

int CBlockMapLayout::GetLabelTop() const {
    return MARGIN;
}

CMapRect CBlockMapLayout::GetCellRect(RomArea area, int nBlock) const {
    return {GetColumnLeft(area), GetColumnTop(area) + nBlock * m_nRowHeight,
            m_nColumnWidth - COLUMN_GAP, m_nRowHeight};
}

CMapRect CBlockMapLayout::GetColumnRect(RomArea area) const {
    return {GetColumnLeft(area), GetColumnTop(area), m_nColumnWidth - COLUMN_GAP,
            GetAreaBlockCount(area) * m_nRowHeight};
}
