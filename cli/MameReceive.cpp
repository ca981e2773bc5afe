#include "cli/MameReceive.h"

#include "rom/RomSetKind.h"

namespace {

// Holds the blocks; its image files are not wanted, so none is written.
class CBlockOnlyDoc : public CVeltrinDoc {
public:
    bool WriteRomFile(RomFileType) override { return true; }
};

// Every block of every area.
void CopyHeldBlocks(const CVeltrinDoc& from, CVeltrinDoc& to) {
    for (RomArea area = 0; area < ROM_AREA_COUNT; ++area) {
        for (int i = 0; i < GetAreaBlockCount(area); ++i) {
            const RomBlockCode nCode = MakeBlockCode(area, static_cast<std::uint8_t>(i));
            if (from.HasBlock(nCode)) {
                to.StoreBlock(nCode, from.GetBlock(area, static_cast<std::uint8_t>(i)));
            }
        }
    }
}

} // namespace

ExitCode ReceiveAllBlocks(CVeltrinDoc& doc, CSerialPort& port, CEventLoop& loop, CConsole& console,
                          const CReceiveJob& job) {
    CBlockOnlyDoc blocks;
    CopyHeldBlocks(doc, blocks);
    CReceiveJob allBlocks = job;
    // The M88 family's files together need every block.
    const RomSetKind nM88 = *FindRomSetKind("M88");
    allBlocks.fileTypes.clear();
    for (int row = 0; row < GetRomSetFileCount(nM88); ++row) {
        allBlocks.fileTypes.push_back(GetRomSetFileType(nM88, row));
    }
    allBlocks.bListFiles = false;
    const ExitCode nCode = RunReceive(blocks, port, loop, console, allBlocks);
    CopyHeldBlocks(blocks, doc);
    return nCode;
}
