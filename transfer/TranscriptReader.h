#pragma once
// Finds the blocks in a captured transcript of the loader's output: a
// terminal program's log, or the received side of a line trace. Whatever
// else the capture holds is passed over: the terminal's own lines, prompts,
// echoed requests, blank lines, CR LF or LF-only or CR-only line ends, data
// lines that the capture wrapped. A block is kept when its checksum line
// matches; a later good copy of a block replaces an earlier one.

#include "rom/BlockJournal.h"

#include <cstddef>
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

struct CTranscript {
    BlockMap blocks; // the last good copy of each block
    std::vector<CTranscriptFault> faults;
};

// Lines are counted with CR LF, a lone CR and a lone LF each ending one line.
CTranscript ReadTranscript(std::string_view text);
