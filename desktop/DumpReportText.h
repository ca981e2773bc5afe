#pragma once
// The identification of a dump and the MAME set written from it, as the
// desktop application's lines in its own words (res/'s string table).

#include "dump/DumpReport.h"
#include "dump/MameSetWriter.h"

#include <filesystem>
#include <string>
#include <vector>

// The report's columns line up only in this fixed-pitch face.
inline constexpr const char* REPORT_FACE = "ＭＳ ゴシック";

// Per area its CRC32 and the known dumps it is, the machine, the warnings,
// and what the one machine's MAME set still lacks; one line each.
std::vector<std::string> DescribeDumpReport(const CDumpReport& report);

// The machine line alone: why a MAME set is not written when there is no one machine.
std::string DescribeMachine(const CDumpReport& report);

// The lines as one text for a message box, "\n" between them.
std::string JoinLines(const std::vector<std::string>& lines);

// The files written (set folders under dir), the file that could not be
// written and why, and what the set lacks; a refusal as the report's machine line.
std::vector<std::string> DescribeMameSetResult(const CDumpReport& report,
                                               const CMameSetResult& result,
                                               const std::filesystem::path& dir);

// A button's text without its mnemonic and ellipsis, as the caption of what
// the button opens: "MAMEセットを書き出す(&M)..." gives "MAMEセットを書き出す",
// "Write &MAME Set..." gives "Write MAME Set".
std::string StripButtonText(std::string strText);
