#pragma once
// A table of known dumps whose one machine, "virtual88", has as its ROMs the
// areas given: the pattern blocks of the scripted port and FillAllBlocks, or
// the virtual PC-8801's own ROMs.

#include "dump/DumpReport.h"
#include "dump/FileDigest.h"
#include "rom/KnownRomTable.h"
#include "rom/RomCatalog.h"

#include <stdexcept>
#include <string>

// The set's file of each area, in area order, as the table lists it.
inline constexpr const char* MACHINE_FILES[ROM_AREA_COUNT] = {
    "v_n88.rom",   "v_n80.rom",  "v_n88_0.rom", "v_n88_1.rom", "v_n88_2.rom",
    "v_n88_3.rom", "v_disk.rom", "kanji1.rom",  "v_kanji2.rom"};

// The machine's rows as a table of known dumps (the text --known reads).
// roms is anything whose GetArea(RomArea) gives an area's bytes.
template <class Roms> std::string MakeMachineTableText(const Roms& roms) {
    struct CRow {
        const char* pszRegion;
        const char* pszOffset;
    };
    const CRow rows[ROM_AREA_COUNT] = {
        {"n88rom", "0x0000"}, {"n80rom", "0x0000"}, {"n88rom", "0x8000"},
        {"n88rom", "0xa000"}, {"n88rom", "0xc000"}, {"n88rom", "0xe000"},
        {"fdccpu", "0x0000"}, {"kanji", "0"},       {"kanji_lv2", "0"}};
    const auto hashOf = [&](RomArea area) {
        const CRomHash hash = HashRom(roms.GetArea(area));
        return std::to_string(roms.GetArea(area).size()) + "\t" + FormatCrc32(hash.nCrc32) + "\t" +
               hash.strSha1 + "\t\n";
    };
    std::string strTable;
    for (RomArea area = 0; area < ROM_AREA_COUNT; ++area) {
        strTable += std::string("virtual88\tVirtual PC-8801\t") + rows[area].pszRegion + "\t" +
                    MACHINE_FILES[area] + "\t" + rows[area].pszOffset + "\t" + hashOf(area);
    }
    strTable += "vdisk\tVirtual disk unit\tvdisk:fdc_rom\tv_disk.rom\t0\t" + hashOf(6);
    return strTable;
}

// The built-in table with the machine's rows.
template <class Roms> CKnownRomTable MakeMachineTable(const Roms& roms) {
    CKnownRomTable table = LoadBuiltInKnownRoms();
    std::string strError;
    if (!table.AddText(MakeMachineTableText(roms), "virtual88", strError)) {
        throw std::runtime_error(strError);
    }
    return table;
}
