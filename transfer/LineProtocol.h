#pragma once
// The lines the PC and the loader exchange, each fact in one place. The PC
// asks for a block with "ROM:" and the block code in four hex digits; the
// loader answers with the same text as the block's header, then 512 data
// lines of 16 bytes in hex and a line with their sum modulo 256 in two hex
// digits. Either side gives up a block with "ABORT". Lines end with CR LF.

#include "rom/RomCatalog.h"

#include <cstddef>
#include <string>
#include <string_view>

inline constexpr std::string_view HEADER_PREFIX = "ROM:";
inline constexpr std::size_t CODE_DIGITS = 4;
inline constexpr std::size_t HEADER_LENGTH = HEADER_PREFIX.size() + CODE_DIGITS;
inline constexpr std::string_view ABORT_WORD = "ABORT";
inline constexpr std::string_view LINE_END = "\r\n";

inline constexpr std::size_t DATA_LINE_BYTES = 16;
inline constexpr std::size_t DATA_LINE_DIGITS = 2 * DATA_LINE_BYTES;
inline constexpr int BLOCK_DATA_LINES = ROM_BLOCK_SIZE / static_cast<int>(DATA_LINE_BYTES);
inline constexpr std::size_t CHECKSUM_DIGITS = 2;

// The header of a block without its line end: "ROM:0000".
std::string GetHeaderText(RomBlockCode nCode);
// The PC's request for a block, CR LF included: "ROM:0000\r\n". The loader's
// header for that block is the same line.
std::string GetRequestLine(RomBlockCode nCode);
// The abort line, CR LF included: "ABORT\r\n".
std::string GetAbortLine();
