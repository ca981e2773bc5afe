#include "sim/target/TargetCommandLine.h"

#include "serial/SerialLine.h"

#include <CLI/CLI.hpp>

#include <climits>
#include <ostream>
#include <string>

namespace {

constexpr const char* DESCRIPTION =
    "The virtual PC-8801: a PC-8801 that takes the loader text in from its RS-232C line and "
    "runs it, on a pseudo-terminal. The first line of standard output is the path of the "
    "line's PC end, for the PC side to open as a serial device; what the PC-8801's screen "
    "shows follows.";

constexpr const char* FOOTER = R"(Keyboard:
  Bytes typed on standard input are keys of the PC-8801. At its prompt, Enter ends a
  typed line (RUN starts the loader); while the loader sends a block, ESC abandons it.

Line faults count the lines the PC-8801 sends, from the first header on, 1 for the first.

Ctrl-C or SIGTERM stops it. Exit status: 0 stopped, 1 failed, 2 usage.)";

} // namespace

std::optional<int> ParseTargetCommandLine(int argc, const char* const* argv,
                                          CVirtualTargetOptions& options, std::ostream& out,
                                          std::ostream& err) {
    CLI::App app(DESCRIPTION, "veltrin-target");
    app.footer(FOOTER);
    app.get_formatter()->column_width(36);

    CTargetLineOptions& line = options.line;
    CLineFaultOptions& faults = line.faults;
    app.add_option("--roms", options.romsDir,
                   "folder of ROM image files named as for M88 (N88.ROM, N80.ROM, N88_0.ROM ... "
                   "N88_3.ROM, DISK.ROM, KANJI1.ROM, KANJI2.ROM); missing ones stay synthetic")
        ->check(CLI::ExistingDirectory)
        ->option_text("DIR");
    std::string strSpeeds; // "1200|2400|..."
    for (const int nBitRate : GetOfferedBitRates()) {
        strSpeeds += (strSpeeds.empty() ? "" : "|") + std::to_string(nBitRate);
    }
    app.add_option("--baud", line.nBaud, "pace the line at this speed in bit/s; default: no pacing")
        ->check(CLI::IsMember(GetOfferedBitRates()))
        ->option_text(strSpeeds);
    app.add_flag("--seven-bits", line.bSevenBits,
                 "7 data bits: the top bit of every byte is dropped, both ways");
    app.add_flag("--xon-xoff", line.bXonXoff, "XON/XOFF flow control, both ways");
    app.add_flag("--run", options.bRunAfterTakeIn,
                 "type RUN as soon as the loader text has been taken in");

    const std::string faultGroup = "Faults (for tests)";
    app.add_option("--seed", faults.nSeed, "seed of the byte faults; a seed repeats a run")
        ->group(faultGroup)
        ->option_text("N (1)");
    app.add_option("--corrupt-rate", faults.dCorruptRate, "chance that a sent byte is changed")
        ->group(faultGroup)
        ->check(CLI::Range(0.0, 1.0))
        ->option_text("0..1");
    app.add_option("--drop-rate", faults.dDropRate, "chance that a sent byte is left out")
        ->group(faultGroup)
        ->check(CLI::Range(0.0, 1.0))
        ->option_text("0..1");
    app.add_option("--insert-rate", faults.dInsertRate,
                   "chance that a random byte goes out before a sent byte")
        ->group(faultGroup)
        ->check(CLI::Range(0.0, 1.0))
        ->option_text("0..1");
    app.add_option("--stop-after-line", faults.nStopAfterLine, "send nothing after line N")
        ->group(faultGroup)
        ->check(CLI::Range(1, INT_MAX))
        ->option_text("N");
    app.add_option("--abort-at-line", faults.nAbortAtLine,
                   "send \"ABORT\" in place of line N and end its block there")
        ->group(faultGroup)
        ->check(CLI::Range(1, INT_MAX))
        ->option_text("N");
    app.add_option("--escape-at-line", faults.nEscapeAtLine, "press ESC as line N starts going out")
        ->group(faultGroup)
        ->check(CLI::Range(1, INT_MAX))
        ->option_text("N");
    app.add_option("--vanish-at-line", faults.nVanishAtLine,
                   "close the line in place of line N, as an unplugged cable")
        ->group(faultGroup)
        ->check(CLI::Range(1, INT_MAX))
        ->option_text("N");

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        out << app.help();
        return TARGET_EXIT_OK;
    } catch (const CLI::ParseError& e) {
        err << "veltrin-target: " << e.what() << "\n"
            << "Run with --help for more information.\n";
        return TARGET_EXIT_USAGE;
    }
    return std::nullopt;
}
