#include "rom/VeltrinDoc.h"

CVeltrinDoc::CVeltrinDoc()
    : m_blockTable(ROM_AREA_COUNT), m_pFileWriter(std::make_unique<CRomFileWriter>()) {
    for (int area = 0; area < ROM_AREA_COUNT; ++area) {
        m_blockTable[static_cast<std::size_t>(area)].resize(
            static_cast<std::size_t>(GetAreaBlockCount(static_cast<RomArea>(area))));
    }
}

CVeltrinDoc::~CVeltrinDoc() = default;

ByteVector& CVeltrinDoc::GetBlock(RomArea area, std::uint8_t index) {
    return m_blockTable[area][index];
}

const ByteVector& CVeltrinDoc::GetBlock(RomArea area, std::uint8_t index) const {
    return m_blockTable[area][index];
}

void CVeltrinDoc::StoreBlock(RomBlockCode code, std::span<const std::uint8_t> bytes) {
    GetBlock(GetBlockArea(code), GetBlockIndex(code)).assign(bytes.begin(), bytes.end());
}

bool CVeltrinDoc::HasBlock(RomBlockCode code) const {
    return !GetBlock(GetBlockArea(code), GetBlockIndex(code)).empty();
}

bool CVeltrinDoc::IsBlockComplete(RomBlockCode code) const {
    return GetBlock(GetBlockArea(code), GetBlockIndex(code)).size() == ROM_BLOCK_SIZE;
}

std::span<const std::uint8_t> CVeltrinDoc::GetCompleteBlock(RomBlockCode code) const {
    if (!IsValidBlockCode(code) || !IsBlockComplete(code)) {
        return {};
    }
    return GetBlock(GetBlockArea(code), GetBlockIndex(code));
}

std::filesystem::path CVeltrinDoc::GetRomFilePath(RomFileType type) const {
    const char* pszName = GetRomFileName(type);
    return m_outputDir.empty() ? std::filesystem::path(pszName) : m_outputDir / pszName;
}

bool CVeltrinDoc::WriteRomFile(RomFileType type) {
    ByteVector image;
    if (!BuildRomImage(*this, type, image)) {
        return false;
    }
    const std::filesystem::path path = GetRomFilePath(type);
    std::string strCause;
    if (m_pFileWriter->WriteFile(path, image, strCause)) {
        return true;
    }
    if (m_fnOnSaveFailure) {
        m_fnOnSaveFailure(path, strCause.empty() ? DEFAULT_SAVE_FAILURE_PROMPT : strCause);
    }
    return false;
}
