#pragma once
// The loader routine as BASIC pokes it: the bytes of the text's DATA strings,
// put at B000h of a machine.

#include "loader/LoaderProgram.h"
#include "rom/RomCatalog.h"
#include "sim/machine/Pc88Machine.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::uint16_t LOADER_ORIGIN = 0xB000;
inline constexpr std::uint16_t USR0_ENTRY = 0xB000;
inline constexpr std::uint16_t USR1_ENTRY = 0xB003;
inline constexpr std::uint16_t USR2_ENTRY = 0xB006;
inline constexpr std::uint8_t USR_INTEGER = 2;

// The text's lines without their CR LF.
inline std::vector<std::string> SplitLoaderLines(std::string_view text) {
    std::vector<std::string> lines;
    while (!text.empty()) {
        const std::size_t nEnd = text.find("\r\n");
        lines.emplace_back(text.substr(0, nEnd));
        text.remove_prefix(nEnd == std::string_view::npos ? text.size() : nEnd + 2);
    }
    return lines;
}

// The hex digits after the opening quote of every DATA string, as bytes.
inline ByteVector DecodeDataStrings(std::string_view text) {
    ByteVector bytes;
    for (const std::string& strLine : SplitLoaderLines(text)) {
        const std::size_t nQuote = strLine.find("DATA \"");
        if (nQuote == std::string::npos) {
            continue;
        }
        const std::string strDigits = strLine.substr(nQuote + 6);
        for (std::size_t i = 0; i + 1 < strDigits.size(); i += 2) {
            bytes.push_back(
                static_cast<std::uint8_t>(std::stoi(strDigits.substr(i, 2), nullptr, 16)));
        }
    }
    return bytes;
}

inline void PokeLoaderRoutine(CPc88Machine& machine, std::string_view text = GetLoaderText()) {
    const ByteVector routine = DecodeDataStrings(text);
    for (std::size_t i = 0; i < routine.size(); ++i) {
        machine.Poke(static_cast<std::uint16_t>(LOADER_ORIGIN + i), routine[i]);
    }
}
