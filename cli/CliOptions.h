#pragma once
// veltrin-cli's command line: the subcommands, their options, and the image
// files a receive chooses.

#include "cli/ExitCode.h"
#include "cli/IdentifyCommand.h"
#include "rom/RomFileSet.h"

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

enum class CliCommand {
    Ports,
    Loader,
    SendLoader,
    Receive,
    Identify,
    Check,
    Write,  // image files from the output folder's block journal
    Import, // image files from captured transcripts or line traces
};

inline constexpr int DEFAULT_BAUD = 9600;
inline constexpr int DEFAULT_RETRIES = 3;
inline constexpr double DEFAULT_TIMEOUT_SECONDS = 10.0;
// The longest --timeout: an hour. Longer is no time-out in practice; 0 says so.
inline constexpr double MAX_TIMEOUT_SECONDS = 3600.0;

// Which line to use, for send-loader, receive and check.
struct CLineOptions {
    std::string strDevice; // a device path or "COMn"; empty with bSimulate
    int nBaud = DEFAULT_BAUD;
    bool bBaudGiven = false; // --baud was given: the virtual PC-8801 then paces its line
    bool bSimulate = false;
    bool bFastLoader = false; // the fast loader: sent by send-loader, run by the virtual PC-8801
    std::filesystem::path romsDir;   // the images the virtual PC-8801 serves; empty: synthetic
    std::filesystem::path traceFile; // --trace: every byte of the line into this file
};

struct CCliOptions {
    CliCommand nCommand = CliCommand::Ports;
    CLineOptions line;
    std::filesystem::path loaderFile; // loader -o; empty: standard output
    // receive: the chosen files in the order the receive command takes them.
    std::vector<RomFileType> fileTypes;
    std::filesystem::path outDir = ".";
    int nRetries = DEFAULT_RETRIES;
    bool bVerify = false;
    bool bFresh = false; // receive: drop the blocks kept in the output folder's journal
    std::vector<std::filesystem::path> inputFiles; // import: transcripts and traces
    // Silence that ends a block (receive) or a stalled send (send-loader); 0: wait forever.
    double dTimeoutSeconds = DEFAULT_TIMEOUT_SECONDS;
    // identify, and the report after receive; with receive --family MAME,
    // mameDir is the --out folder.
    CIdentifyOptions identify;
    bool bJson = false;   // ports: JSON for scripts
    bool bNoWait = false; // send-loader: no wait for Enter on a terminal
};

// Reads argv into options. Nothing when the command should run; otherwise the
// exit code that ends the program: Success after --help or --version (the text
// on out), Usage after an error (the message on err).
std::optional<ExitCode> ParseCommandLine(int argc, const char* const* argv, CCliOptions& options,
                                         std::ostream& out, std::ostream& err);

// The chosen image files: every file of each family named, or the files named,
// or all fifteen. Files come in the order of the families' lists (the order of
// the selection dialog). False, with strError set, when a name is unknown or a
// family has no file named.
bool ChooseFileTypes(const std::vector<std::string>& families,
                     const std::vector<std::string>& files, bool bAll,
                     std::vector<RomFileType>& fileTypes, std::string& strError);
