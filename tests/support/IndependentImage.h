#pragma once
// The image files as they should come out, built straight from the ROM areas
// by the files' layouts, without the system's own builder: a layout fault in
// that builder then shows in every test that compares a written file.

#include "base/ByteVector.h"
#include "rom/RomCatalog.h"
#include "rom/RomFileSet.h"

#include <cstddef>
#include <cstdint>
#include <span>

// The image file of type, built from the ROM areas as the emulators lay them
// out. roms is anything whose GetArea(RomArea) gives an area's bytes: the
// virtual machine's ROMs, or CPatternAreas for blocks of the test pattern.
template <class Roms> ByteVector IndependentImage(const Roms& roms, RomFileType type) {
    ByteVector image;
    const auto append = [&](int nArea, std::size_t nFrom, std::size_t nLength) {
        const std::span<const std::uint8_t> area = roms.GetArea(static_cast<RomArea>(nArea));
        image.insert(image.end(), area.begin() + static_cast<std::ptrdiff_t>(nFrom),
                     area.begin() + static_cast<std::ptrdiff_t>(nFrom + nLength));
    };
    const auto whole = [&](int nArea) {
        append(nArea, 0, roms.GetArea(static_cast<RomArea>(nArea)).size());
    };
    switch (type) {
    case 0:  // N88.ROM
    case 11: // 8801-N88.ROM
        whole(0);
        break;
    case 1:  // N80.ROM
    case 12: // 8801-N80.ROM
        whole(1);
        break;
    case 2:
    case 3:
    case 4:
    case 5: // N88_0.ROM ... N88_3.ROM
        whole(static_cast<int>(type));
        break;
    case 13: // 8801-4TH.ROM
        whole(2);
        break;
    case 6: // DISK.ROM
        whole(6);
        break;
    case 7: // KANJI1.ROM
    case 8: // KANJI2.ROM
        whole(static_cast<int>(type));
        break;
    case 9: // PC88.ROM
        whole(0);
        append(1, 0x6000, 0x2000);
        append(0, 0x6000, 0x2000);
        for (int nArea = 2; nArea <= 6; ++nArea) {
            whole(nArea);
        }
        append(1, 0, 0x6000);
        break;
    case 10: // PC88.FNT
        append(7, 4096, 2048);
        append(7, 0, 4096);
        break;
    case 14: // PC-8801.FON: 2048 bytes of the kanji ROM, then semigraphics
        append(7, 4096, 2048);
        for (int nCode = 0; nCode < 256; ++nCode) {
            for (int nRow = 0; nRow < 8; ++nRow) {
                const int nBit = nRow / 2;
                image.push_back(static_cast<std::uint8_t>(((nCode >> nBit) & 1 ? 0xF0 : 0) |
                                                          ((nCode >> (nBit + 4)) & 1 ? 0x0F : 0)));
            }
        }
        break;
    default:
        break;
    }
    return image;
}
