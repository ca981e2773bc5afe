#include "cli/FirstContactGuide.h"

#include "serial/Pc88Line.h"

#include <istream>

namespace {

// The device as the user gave it, and the speed when it is not the default.
std::string LineArguments(const CLineOptions& line) {
    return "--device " + line.strDevice +
           (line.nBaud == DEFAULT_BAUD ? "" : " --baud " + std::to_string(line.nBaud));
}

} // namespace

std::string GetStepsBeforeSend(const CLineOptions& line) {
    const std::string strSpeed = std::to_string(line.nBaud) + " bit/s";
    return "At the PC-8801, before the send (its manual is the authority):\n"
           "  1. Set its RS-232C speed to " +
           strSpeed +
           ", the same as this PC's (--baud). The FH, MA and later models show a settings "
           "screen, its first row the speed, when the PC key is held while the machine is "
           "switched on; earlier models set it with switches. The first models and the mkII "
           "reach 9600 bit/s, the SR and later 19200; 9600 is the safe first choice.\n"
           "  2. In N88-BASIC type  " +
           std::string(PC88_LOAD_STATEMENT) + "  and press RETURN: it waits for the text.\n";
}

std::string GetStepsAfterSend(const CLineOptions& line) {
    return "At the PC-8801, next:\n"
           "  3. The load ends with a beep and \"Direct statement in file\": that is its normal "
           "end, every numbered line is in (LIST shows them).\n"
           "  4. Type RUN and press RETURN. The loader shows \"Initializing...\", beeps three "
           "times and shows \"Waiting...\".\n"
           "  5. Then check the link from here:  veltrin-cli check " +
           LineArguments(line) + "\n";
}

std::optional<ExitCode> GuideBeforeSend(const CLineOptions& line, bool bNoWait,
                                        std::istream* pEnter, CConsole& console) {
    if (line.bSimulate || !console.IsTerminal()) {
        return std::nullopt;
    }
    console.Guide(GetStepsBeforeSend(line));
    if (pEnter == nullptr || bNoWait) {
        return std::nullopt;
    }
    console.Guide("Press Enter here to send the loader once the machine waits (Ctrl-C stops). ");
    std::string strLine;
    if (!std::getline(*pEnter, strLine)) {
        console.Message("input ended; nothing sent");
        return ExitCode::Interrupted;
    }
    return std::nullopt;
}
