#include "cli/CliOptions.h"

#include "cli/NameCase.h"
#include "cli/ProgressDisplay.h"
#include "dump/TraceTarget.h"
#include "rom/BlockJournal.h"
#include "rom/RomSetKind.h"
#include "rom/Utf8Path.h"
#include "serial/ComPortName.h"
#include "serial/SerialLine.h"
#include "transfer/LineProtocol.h"

#include "VeltrinVersion.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <ostream>

namespace {

constexpr const char* EXIT_CODE_TEXT = R"(Exit status:
  0    success
  2    usage: the command line is wrong
  3    device: the serial device or the virtual PC-8801 (or its --roms folder)
       cannot be used, or failed
  4    transfer: the target's answers were wrong or abandoned; the output
       folder holds another machine's blocks; (write, import) blocks are missing
  5    file: an output file or folder cannot be written, or an input file read or
       used, or the blocks kept in the output folder cannot be trusted
  6    doubtful (--strict): a warning was given, or a ROM is not a known dump
  7    not identified: a MAME set was asked for, and the dump names no single machine
  8    no answer: not a byte within the time-out (check; receive when the line,
       not a block, failed)
  9    garbled: bytes came back, but not the loader's lines (speed or data bits
       differ, or the line echoes the request) (check, receive)
  10   stalled: the answer began, then stopped (check, receive)
  11   folder in use: another receive, write or import runs in the output folder
  12   the command succeeded, but its --trace could not be written whole (the
       images are written; the trace stops where the failure came)
  130  interrupted by Ctrl-C or SIGTERM ("ABORT" sent, no image file written))";

// --timeout: seconds as a plain decimal number from 0 (for ever) to
// MAX_TIMEOUT_SECONDS. Refuses nan, inf and what overflows the time arithmetic.
const CLI::Validator TIMEOUT_SECONDS(
    [](std::string& strValue) -> std::string {
        double dSeconds = 0;
        const char* pEnd = strValue.data() + strValue.size();
        const auto [pStop, error] = std::from_chars(strValue.data(), pEnd, dSeconds);
        if (error != std::errc() || pStop != pEnd || !std::isfinite(dSeconds) || dSeconds < 0 ||
            dSeconds > MAX_TIMEOUT_SECONDS) {
            return "give seconds from 0 (wait for ever) to 3600, not " + strValue;
        }
        return {};
    },
    "SECONDS 0..3600", "seconds");

// A path given as "" would mean the current folder to some calls and
// nothing to others: it is a mistake on the command line.
const CLI::Validator NOT_EMPTY(
    [](std::string& strValue) -> std::string {
        return strValue.empty() ? "give a name, not an empty text" : std::string();
    },
    "");

// --baud: one of the speeds the port offers, as a whole number.
std::string OfferedSpeedsText() {
    std::string strSpeeds;
    const std::vector<int> speeds = GetOfferedBitRates();
    for (std::size_t i = 0; i < speeds.size(); ++i) {
        strSpeeds += (i == 0 ? "" : i + 1 == speeds.size() ? " or " : ", ");
        strSpeeds += std::to_string(speeds[i]);
    }
    return strSpeeds;
}

// --baud: one of the offered speeds, shown in the help as "{1200,...}" like
// any other fixed choice, and a refusal that names them all.
CLI::Validator MakeOfferedSpeedCheck() {
    std::string strChoices;
    for (const int nSpeed : GetOfferedBitRates()) {
        strChoices += (strChoices.empty() ? "{" : ",") + std::to_string(nSpeed);
    }
    return CLI::Validator(
        [](std::string& strValue) -> std::string {
            int nBaud = 0;
            const char* pEnd = strValue.data() + strValue.size();
            const auto [pStop, error] = std::from_chars(strValue.data(), pEnd, nBaud);
            const std::vector<int> speeds = GetOfferedBitRates();
            if (error != std::errc() || pStop != pEnd ||
                std::find(speeds.begin(), speeds.end(), nBaud) == speeds.end()) {
                return strValue + " is not a speed offered; give " + OfferedSpeedsText() +
                       " (bit/s)";
            }
            return {};
        },
        strChoices + "}");
}

// The time the longest line of the loader (a data line with its CR LF)
// takes at nBaud, a character being 9 bits on the wire (7N1): a shorter
// time-out would fail every block however sound the line.
double GetLineSeconds(int nBaud) {
    constexpr auto LINE_BITS = static_cast<double>((DATA_LINE_DIGITS + LINE_END.size()) * 9);
    return std::ceil(LINE_BITS * 1000 / std::max(nBaud, 1)) / 1000;
}

// Paths on the command line. Its text is UTF-8 on every system, but a path
// built from a std::string reads it in the C library's narrow encoding (byte
// by byte on Windows): so the parser keeps the text and PathFromUtf8 builds
// the path.
CLI::Option* AddPathOption(CLI::App& command, const std::string& strName,
                           std::filesystem::path& path, const std::string& strHelp) {
    return command
        .add_option_function<std::string>(
            strName, [&path](const std::string& strText) { path = PathFromUtf8(strText); }, strHelp)
        ->check(NOT_EMPTY);
}

CLI::Option* AddPathsOption(CLI::App& command, const std::string& strName,
                            std::vector<std::filesystem::path>& paths, const std::string& strHelp) {
    return command
        .add_option_function<std::vector<std::string>>(
            strName,
            [&paths](const std::vector<std::string>& texts) {
                paths.clear();
                for (const std::string& strText : texts) {
                    paths.push_back(PathFromUtf8(strText));
                }
            },
            strHelp)
        ->check(NOT_EMPTY);
}

// An existing file that is not a folder, its name read as UTF-8.
const CLI::Validator EXISTING_FILE(
    [](std::string& strText) -> std::string {
        std::error_code ec;
        const std::filesystem::path file = PathFromUtf8(strText);
        if (!std::filesystem::exists(file, ec)) {
            return "File does not exist: " + strText;
        }
        if (std::filesystem::is_directory(file, ec)) {
            return "File is actually a directory: " + strText;
        }
        return {};
    },
    "FILE");

// The line's options; returns --baud, to learn after parsing whether it was given.
CLI::Option* AddLineOptions(CLI::App& command, CLineOptions& line) {
    CLI::Option* pDevice =
        command.add_option("--device", line.strDevice,
                           "serial device: a path or COMn, e.g. " + DescribeDevice("COM1"));
    CLI::Option* pSimulate = command.add_flag("--simulate", line.bSimulate,
                                              "use the virtual PC-8801 instead of a serial device");
    pDevice->excludes(pSimulate);
    CLI::Option* pBaud =
        command
            .add_option("--baud", line.nBaud,
                        "line speed, as set on the PC-8801 (with --simulate: pace the line)")
            ->check(MakeOfferedSpeedCheck())
            ->capture_default_str();
    AddPathOption(command, "--roms", line.romsDir,
                  "folder of image files the virtual PC-8801 serves")
        ->needs(pSimulate);
    AddPathOption(command, "--trace", line.traceFile,
                  "write every byte of the line, both ways, with times into this file "
                  "(- for standard output)");
    return pBaud;
}

// What a dump is: for identify, and for the report after receive.
void AddIdentifyOptions(CLI::App& command, CIdentifyOptions& identify) {
    AddPathsOption(command, "--known", identify.knownFiles,
                   "a table of known dumps of your own, in the built-in table's "
                   "tab-separated columns (repeatable)");
    command.add_flag("--strict", identify.bStrict,
                     "end with status 6 when a warning is given or a ROM is not a known dump");
}

std::string AllFileNames() {
    std::string strNames;
    for (RomFileType type = 0; type < ROM_FILE_TYPE_COUNT; ++type) {
        strNames += (type == 0 ? "" : ", ");
        strNames += GetRomFileName(type);
    }
    return strNames;
}

std::optional<RomFileType> FindRomFileType(const std::string& strName) {
    for (RomFileType type = 0; type < ROM_FILE_TYPE_COUNT; ++type) {
        if (IsSameName(strName, GetRomFileName(type))) {
            return type;
        }
    }
    return std::nullopt;
}

std::optional<RomSetKind> FindFamily(const std::string& strName) {
    for (RomSetKind kind = 0; kind < ROM_SET_KIND_COUNT; ++kind) {
        if (IsSameName(strName, GetRomSetLabel(kind))) {
            return kind;
        }
    }
    return std::nullopt;
}

// " (did you mean N88.ROM?)" when strName is one of names in another case,
// which the system's names tell apart; "" otherwise.
std::string CaseHint(const std::string& strName, const std::vector<std::string>& names) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    for (const std::string& strOurs : names) {
        if (std::equal(strName.begin(), strName.end(), strOurs.begin(), strOurs.end(),
                       [&](char a, char b) { return lower(a) == lower(b); })) {
            return " (did you mean " + strOurs + "?)";
        }
    }
    return {};
}

std::vector<std::string> FamilyNames() {
    std::vector<std::string> names;
    for (RomSetKind kind = 0; kind < ROM_SET_KIND_COUNT; ++kind) {
        names.emplace_back(GetRomSetLabel(kind));
    }
    names.emplace_back(MAME_FAMILY);
    return names;
}

std::vector<std::string> FileNames() {
    std::vector<std::string> names;
    for (RomFileType type = 0; type < ROM_FILE_TYPE_COUNT; ++type) {
        names.emplace_back(GetRomFileName(type));
    }
    return names;
}

RomSetKind GetFileKind(RomFileType type) {
    RomSetKind kind = 0;
    while (type >=
           GetRomSetFileType(kind, 0) + static_cast<RomFileType>(GetRomSetFileCount(kind))) {
        ++kind;
    }
    return kind;
}

// MAME is a family of its own: its files come from the identification, so it
// chooses no image file type; the set goes into the --out folder.
void ChooseReceiveFiles(std::vector<std::string> families, const std::vector<std::string>& files,
                        bool bAll, CCliOptions& options, std::string& strError) {
    const auto nErased = std::erase_if(
        families, [](const std::string& strFamily) { return IsSameName(strFamily, MAME_FAMILY); });
    if (nErased > 0) {
        options.identify.mameDir = options.outDir;
        if (families.empty() && files.empty() && !bAll) {
            return;
        }
    }
    ChooseFileTypes(families, files, bAll, options.fileTypes, strError);
}

// --family, --file, --all and --out of the commands that write files without a line.
void AddFileChoice(CLI::App& command, std::vector<std::string>& families,
                   std::vector<std::string>& files, bool& bAll, std::filesystem::path& outDir) {
    CLI::Option* pFamily =
        command.add_option("--family", families, "M88, P88SR or N88: every file of the family");
    CLI::Option* pFile =
        command.add_option("--file", files, "an image file to write, e.g. N88.ROM (repeatable)");
    command.add_flag("--all", bAll, "all fifteen files of the three families")
        ->excludes(pFamily)
        ->excludes(pFile);
    AddPathOption(command, "--out", outDir, "folder of the block journal and the image files")
        ->default_str(PathToUtf8(outDir));
}

// --trace empties its file: it must not be the blocks kept in the output
// folder or an image file the receive writes. Empty when it is neither.
std::string CheckTraceFile(const CCliOptions& options) {
    const std::filesystem::path& trace = options.line.traceFile;
    const std::optional<CTraceClash> clash =
        FindTraceClash(trace, options.outDir, options.fileTypes);
    if (!clash) {
        return {};
    }
    if (clash->bJournal) {
        return "--trace " + PathToUtf8(trace) +
               " is the file of the blocks kept in the output folder; choose another name";
    }
    return "--trace " + PathToUtf8(trace) + " is the image file " + GetRomFileName(clash->nImage) +
           " of this receive; choose another name";
}

constexpr const char* RESUME_TEXT =
    "Every block received is kept in the output folder (file .veltrin-blocks) as it\n"
    "arrives. Run the same command again after Ctrl-C, a lost line or a time-out and it\n"
    "requests only the blocks still missing. Resuming costs one block: the machine is\n"
    "first asked for one kept block, to make sure it is the same machine.";

} // namespace

bool ChooseFileTypes(const std::vector<std::string>& families,
                     const std::vector<std::string>& files, bool bAll,
                     std::vector<RomFileType>& fileTypes, std::string& strError) {
    std::vector<bool> chosen(ROM_FILE_TYPE_COUNT, bAll);
    std::vector<bool> familyNamed(ROM_SET_KIND_COUNT, false);
    for (const std::string& strFamily : families) {
        const std::optional<RomSetKind> kind = FindFamily(strFamily);
        if (!kind) {
            strError = "unknown family " + strFamily + CaseHint(strFamily, FamilyNames()) +
                       "; the families are M88, P88SR, N88, MAME";
            return false;
        }
        familyNamed[*kind] = true;
    }
    for (const std::string& strFile : files) {
        const std::optional<RomFileType> type = FindRomFileType(strFile);
        if (!type) {
            strError = "unknown file " + strFile + CaseHint(strFile, FileNames()) +
                       "; the files are " + AllFileNames();
            return false;
        }
        if (!families.empty() && !familyNamed[GetFileKind(*type)]) {
            strError = strFile + " is a file of family " + GetRomSetLabel(GetFileKind(*type)) +
                       ", which --family does not name";
            return false;
        }
        chosen[*type] = true;
    }
    for (RomSetKind kind = 0; kind < ROM_SET_KIND_COUNT; ++kind) {
        if (!familyNamed[kind]) {
            continue;
        }
        const int nCount = GetRomSetFileCount(kind);
        bool bAny = false;
        for (int row = 0; row < nCount; ++row) {
            bAny = bAny || chosen[GetRomSetFileType(kind, row)];
        }
        if (bAny) {
            continue;
        }
        if (!files.empty()) {
            strError =
                std::string("no file of family ") + GetRomSetLabel(kind) + " is named by --file";
            return false;
        }
        for (int row = 0; row < nCount; ++row) {
            chosen[GetRomSetFileType(kind, row)] = true;
        }
    }
    fileTypes.clear();
    for (RomFileType type = 0; type < ROM_FILE_TYPE_COUNT; ++type) {
        if (chosen[type]) {
            fileTypes.push_back(type);
        }
    }
    if (fileTypes.empty()) {
        strError = "choose the files with --family, --file or --all";
        return false;
    }
    return true;
}

std::optional<ExitCode> ParseCommandLine(int argc, const char* const* argv, CCliOptions& options,
                                         std::ostream& out, std::ostream& err) {
    CLI::App app("Copies the ROMs of an NEC PC-8801 over an RS-232C cable and writes the image\n"
                 "files that PC-8801 emulators load.",
                 "veltrin-cli");
    app.set_version_flag("--version", std::string("veltrin-cli ") + VELTRIN_CLI_VERSION);
    app.footer(EXIT_CODE_TEXT);
    // At most one; none is refused after parsing, so that an unknown word is named.
    app.require_subcommand(0, 1);

    CLI::App* pPorts = app.add_subcommand(
        "ports", "list the serial devices present, with their chip and what to look out for");
    pPorts->add_flag("--json", options.bJson, "print the list as JSON, for scripts");

    CLI::App* pLoader = app.add_subcommand("loader", "write the loader text exactly as it is sent");
    AddPathOption(*pLoader, "-o,--output", options.loaderFile,
                  "file to write; standard output if none or -");

    CLI::App* pSendLoader = app.add_subcommand(
        "send-loader", "send the loader text for the PC-8801's BASIC to take in");
    CLI::Option* pSendBaud = AddLineOptions(*pSendLoader, options.line);
    pSendLoader->add_flag("--no-wait", options.bNoWait,
                          "on a terminal, send at once: no wait for Enter after the steps");
    pSendLoader
        ->add_option("--timeout", options.dTimeoutSeconds,
                     "seconds without progress that end the send (0: wait forever)")
        ->check(TIMEOUT_SECONDS)
        ->capture_default_str();

    CLI::App* pReceive = app.add_subcommand("receive", "receive ROM blocks and write image files");
    CLI::Option* pReceiveBaud = AddLineOptions(*pReceive, options.line);
    std::vector<std::string> families;
    std::vector<std::string> files;
    bool bAll = false;
    CLI::Option* pFamily =
        pReceive->add_option("--family", families,
                             "M88, P88SR or N88: every file of the family; MAME: the set of the "
                             "identified machine in --out/<set>/");
    CLI::Option* pFile =
        pReceive->add_option("--file", files, "an image file to write, e.g. N88.ROM (repeatable)");
    pReceive->add_flag("--all", bAll, "all fifteen files of the three families")
        ->excludes(pFamily)
        ->excludes(pFile);
    AddPathOption(*pReceive, "--out", options.outDir, "folder the image files go into")
        ->default_str(PathToUtf8(options.outDir));
    pReceive
        ->add_option("--retries", options.nRetries,
                     "times a failed block is requested again (0: stop at the first failure)")
        ->check(CLI::Range(0, 100))
        ->capture_default_str();
    pReceive->add_flag("--verify", options.bVerify,
                       "receive every block until two receptions agree byte for byte");
    pReceive
        ->add_option("--timeout", options.dTimeoutSeconds,
                     "seconds without a new byte of the block that fail it (0: wait forever)")
        ->check(TIMEOUT_SECONDS)
        ->capture_default_str();
    AddIdentifyOptions(*pReceive, options.identify);
    CLI::Option* pReceiveMachine = pReceive->add_option(
        "--machine", options.identify.strMachine,
        "with --family MAME: the machine's set when the dump fits several, e.g. pc8801ma");

    pReceive->add_flag("--fresh", options.bFresh,
                       "drop the blocks kept in the output folder and receive all afresh");
    pReceive->footer(std::string(RESUME_TEXT) + "\n\n" + EXIT_CODE_TEXT);

    CLI::App* pIdentify = app.add_subcommand(
        "identify", "tell what a dump is from its image files, and check it for signs of trouble");
    AddPathsOption(*pIdentify, "paths", options.identify.paths,
                   "image files of the M88, P88SR or N88 family (told by name and size), or "
                   "folders of them")
        ->required();
    AddIdentifyOptions(*pIdentify, options.identify);
    CLI::Option* pWriteMame =
        AddPathOption(*pIdentify, "--write-mame", options.identify.mameDir,
                      "write the identified machine's set for MAME into DIR/<set>/");
    pIdentify
        ->add_option("--machine", options.identify.strMachine,
                     "the machine's set when the dump fits several, e.g. pc8801ma")
        ->needs(pWriteMame);

    CLI::App* pCheck = app.add_subcommand(
        "check", "ask the running loader for one block and abort it: is the link right?");
    CLI::Option* pCheckBaud = AddLineOptions(*pCheck, options.line);
    pCheck
        ->add_option("--timeout", options.dTimeoutSeconds,
                     "seconds of silence that end the wait (0: wait forever)")
        ->check(TIMEOUT_SECONDS)
        ->capture_default_str();

    CLI::App* pWrite = app.add_subcommand(
        "write", "write image files from the blocks kept in the output folder, without a line");
    AddFileChoice(*pWrite, families, files, bAll, options.outDir);

    CLI::App* pImport = app.add_subcommand(
        "import", "find the blocks in captured transcripts or line traces, keep them in the "
                  "output folder and write image files");
    AddPathsOption(*pImport, "FILE", options.inputFiles, "a terminal capture or a --trace file")
        ->required()
        ->check(EXISTING_FILE);
    AddFileChoice(*pImport, families, files, bAll, options.outDir);

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e, out, err) == 0 ? ExitCode::Success : ExitCode::Usage;
    }

    if (app.get_subcommands().empty()) {
        err << "veltrin-cli: choose a command: ports, loader, send-loader, receive, check, "
               "identify, write or import\n"
            << "Run with --help for more information.\n";
        return ExitCode::Usage;
    }
    CLI::App* pCommand = app.get_subcommands().front();
    std::string strError;
    if (pCommand == pPorts) {
        options.nCommand = CliCommand::Ports;
    } else if (pCommand == pLoader) {
        options.nCommand = CliCommand::Loader;
    } else if (pCommand == pIdentify) {
        options.nCommand = CliCommand::Identify;
    } else if (pCommand == pWrite || pCommand == pImport) {
        options.nCommand = pCommand == pWrite ? CliCommand::Write : CliCommand::Import;
        ChooseFileTypes(families, files, bAll, options.fileTypes, strError);
    } else {
        options.nCommand = pCommand == pSendLoader ? CliCommand::SendLoader
                           : pCommand == pCheck    ? CliCommand::Check
                                                   : CliCommand::Receive;
        options.line.bBaudGiven = (pCommand == pSendLoader ? pSendBaud
                                   : pCommand == pCheck    ? pCheckBaud
                                                           : pReceiveBaud)
                                      ->count() > 0;
        const double dLineSeconds = GetLineSeconds(options.line.nBaud);
        if (options.line.strDevice.empty() && !options.line.bSimulate) {
            strError = "choose the line with --device PATH|COMn or --simulate";
        } else if (options.dTimeoutSeconds > 0 && options.dTimeoutSeconds < dLineSeconds) {
            strError = "--timeout: " + FormatSeconds(options.dTimeoutSeconds) +
                       " is shorter than one line takes at " + std::to_string(options.line.nBaud) +
                       " bit/s (" + FormatSeconds(dLineSeconds) +
                       "); give at least that, or 0 to wait for ever";
        } else if (options.nCommand == CliCommand::Receive) {
            ChooseReceiveFiles(families, files, bAll, options, strError);
            if (strError.empty()) {
                strError = CheckTraceFile(options);
            }
            if (strError.empty() && pReceiveMachine->count() > 0 &&
                options.identify.mameDir.empty()) {
                strError = "--machine chooses the set of --family MAME, which is not given";
            }
        }
    }
    if (!strError.empty()) {
        err << "veltrin-cli " << pCommand->get_name() << ": " << strError << "\n"
            << "Run with --help for more information.\n";
        return ExitCode::Usage;
    }
    return std::nullopt;
}
