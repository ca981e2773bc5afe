#pragma once
// The store of received ROM blocks: the application's single document. It
// holds one byte buffer per block of the catalogue for the whole run and
// writes the image files built from them.

#include "rom/RomBlockSource.h"
#include "rom/RomCatalog.h"
#include "rom/RomFileSet.h"
#include "rom/RomFileWriter.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

// Shown when a file could not be saved and the system gave no cause.
inline constexpr const char* DEFAULT_SAVE_FAILURE_PROMPT = "ﾄﾞｷｭﾒﾝﾄの保存に失敗しました。";

class CVeltrinDoc : public CRomBlockSource {
public:
    // Told of a file that could not be written: its path and the cause.
    using SaveFailureHandler =
        std::function<void(const std::filesystem::path& file, const std::string& strCause)>;

    CVeltrinDoc();
    virtual ~CVeltrinDoc();
    CVeltrinDoc(const CVeltrinDoc&) = delete;
    CVeltrinDoc& operator=(const CVeltrinDoc&) = delete;

    // Callers pass only valid codes: area 0 to 8, index below the area's count.
    ByteVector& GetBlock(RomArea area, std::uint8_t index);
    const ByteVector& GetBlock(RomArea area, std::uint8_t index) const;

    // Replaces the whole content of a block.
    void StoreBlock(RomBlockCode code, std::span<const std::uint8_t> bytes);
    // Held: at least one byte. Complete: exactly ROM_BLOCK_SIZE bytes.
    bool HasBlock(RomBlockCode code) const;
    bool IsBlockComplete(RomBlockCode code) const;
    std::span<const std::uint8_t> GetCompleteBlock(RomBlockCode code) const override;

    // Builds the image of type and writes it under its name into the output
    // directory. False without a report when a needed block is not complete;
    // false after one report to the save-failure handler when the file could
    // not be written, the old file then left exactly as it was.
    virtual bool WriteRomFile(RomFileType type);

    // Where images go; the current directory unless set.
    void SetOutputDirectory(std::filesystem::path dir) { m_outputDir = std::move(dir); }
    const std::filesystem::path& GetOutputDirectory() const { return m_outputDir; }
    std::filesystem::path GetRomFilePath(RomFileType type) const;

    void SetSaveFailureHandler(SaveFailureHandler handler) {
        m_fnOnSaveFailure = std::move(handler);
    }
    void SetFileWriter(std::unique_ptr<CRomFileWriter> pWriter) {
        m_pFileWriter = std::move(pWriter);
    }

private:
    std::vector<std::vector<ByteVector>> m_blockTable; // [area][index]
    std::filesystem::path m_outputDir;
    SaveFailureHandler m_fnOnSaveFailure;
    std::unique_ptr<CRomFileWriter> m_pFileWriter;
};
