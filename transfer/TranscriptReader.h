#pragma once
// Finds the blocks in a captured transcript of the loader's output: a
// terminal program's log, or the received side of a line trace. Whatever
// else the capture holds is passed over: the terminal's own lines, prompts,
// echoed requests, blank lines, CR LF or LF-only or CR-only line ends, data
// lines that the capture wrapped. A block is kept when its checksum line
// matches, or a fast loader's block (transfer/FastLines.h, whole lines
// only) when every line's CRC-16 and its CRC-32 do. The first good copy of a block is kept; a later
// good copy that differs from it (another machine's, or damage the checksum cannot see) is a
// conflict, and the caller decides. Memory stays in proportion to the text: of the faults only the
// first few are kept, the rest counted.

#include "rom/BlockJournal.h"

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// A block that was begun but not kept.
struct CTranscriptFault {
    RomBlockCode nCode = NO_BLOCK_CODE;
    std::size_t nLine = 0;   // line of its header, from 1
    std::size_t nOffset = 0; // byte offset of its header in the text
    std::string strWhy;
};

// Where a good copy of a block begins.
struct CTranscriptPlace {
    std::size_t nLine = 0;   // line of its header, from 1
    std::size_t nOffset = 0; // byte offset of its header in the text
};

// Two good copies of one block that differ.
struct CTranscriptConflict {
    RomBlockCode nCode = NO_BLOCK_CODE;
    CTranscriptPlace first; // the copy kept
    CTranscriptPlace other; // the later one
};

// The faults kept in full; later ones are only counted.
inline constexpr std::size_t MAX_TRANSCRIPT_FAULTS = 20;

struct CTranscript {
    BlockMap blocks;                                 // the first good copy of each block
    std::map<RomBlockCode, CTranscriptPlace> places; // where each of those begins
    std::vector<CTranscriptConflict> conflicts;      // later good copies that differ
    std::vector<CTranscriptFault> faults;            // the first MAX_TRANSCRIPT_FAULTS
    std::size_t nFaultCount = 0;                     // all of them
};

// Lines are counted with CR LF, a lone CR and a lone LF each ending one line.
CTranscript ReadTranscript(std::string_view text);
