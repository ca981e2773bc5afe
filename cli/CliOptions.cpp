/*
 * Turns the command line into a filled CCliOptions, or into a message and an exit status when
 * there is nothing to run. ParseCommandLine declares the commands through the Add helpers, which
 * bind each option to a field by reference, so the parse itself writes the values. Validators
 * judge single values during the parse; rules that span several options come afterwards and report
 * through one error string. The file choice must be settled before the trace file is checked,
 * because that check compares it with the images chosen. The remaining helpers build the help
 * texts, refusals and suggestions shown to the user.
 */
#include "cli/CliOptions.h"

#include "cli/HelpFormatter.h"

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
#include <initializer_list>
#include <memory>
#include <ostream>

namespace {

// The numbers here are typed by hand, while the line under each command's help takes them from
// ToStatus. A status that is added or renumbered has to be changed in both places, and its short
// name in GetStatusName.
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

// A status by its short name, for the line each command's help ends with.
const char* GetStatusName(ExitCode nCode) {
    // There is no default case, so that a compiler can warn when a new ExitCode has no name here.
    switch (nCode) {
    case ExitCode::Success:
        return "success";
    case ExitCode::Usage:
        return "usage";
    case ExitCode::Device:
        return "device";
    case ExitCode::Transfer:
        return "transfer";
    case ExitCode::File:
        return "file";
    case ExitCode::Doubtful:
        return "doubtful";
    case ExitCode::NotIdentified:
        return "not identified";
    case ExitCode::NoAnswer:
        return "no answer";
    case ExitCode::Garbled:
        return "garbled";
    case ExitCode::Stalled:
        return "stalled";
    case ExitCode::FolderInUse:
        return "folder in use";
    case ExitCode::TraceIncomplete:
        return "trace incomplete";
    case ExitCode::Interrupted:
        return "interrupted";
    }
    // Reached only by a value that is none of the cases above; the help line would then show the
    // bare number.
    return "";
}

// "Exit status: 0 success, 2 usage, ...": the statuses a command can end
// with; the main help's table says what each means.
std::string FormatCommandStatuses(std::initializer_list<ExitCode> codes) {
    // Words are appended one at a time and the line is broken before the word that would pass the
    // width. nLineStart is the index in text where the current line begins, so text.size() -
    // nLineStart is the current column.
    constexpr std::size_t LINE_WIDTH = 80;
    std::string text = "Exit status:";
    std::size_t nLineStart = 0;
    const auto add = [&](const std::string& strWord) {
        // The 1 is the space put before the word. At column 75 a word of 5 characters gives 75 + 1
        // + 5 = 81, which is over 80 and starts a new line.
        if (text.size() - nLineStart + 1 + strWord.size() > LINE_WIDTH) {
            text += "\n ";
            // The new line already holds one space, so its start is the last character of text.
            // The space added with the word makes the indent two.
            nLineStart = text.size() - 1;
        }
        text += " " + strWord;
    };
    for (const ExitCode nCode : codes) {
        // The last status is told by its value, not its position, so a list must not repeat its
        // last code: the earlier copy would get the semicolon too. An empty list never gets here,
        // so the end is not read.
        add(std::to_string(ToStatus(nCode)) + " " + GetStatusName(nCode) +
            (nCode == *(codes.end() - 1) ? ";" : ","));
    }
    // Added as one word, so that the sentence moves to the next line whole instead of being split.
    add("veltrin-cli --help says what each means.");
    return text;
}

// The subcommand names, for a suggestion when one is mistyped.
const char* const COMMAND_NAMES[] = {"ports",    "loader", "send-loader", "receive",
                                     "identify", "check",  "write",       "import"};

// Edits (insert, delete, change, swap two neighbours) from one word to the other.
std::size_t GetEditDistance(const std::string& a, const std::string& b) {
    // d[i][j] is the number of edits between the first i characters of a and the first j of b. The
    // extra row and column stand for the empty prefix, which is reached by deleting or inserting
    // every character. Filling row by row means that the cells read below are already final.
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) {
        d[i][0] = i;
    }
    for (std::size_t j = 0; j <= b.size(); ++j) {
        d[0][j] = j;
    }
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t nChange = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + nChange});
            // A swap of two neighbours counts as one edit, not two changes. For "improt" and
            // "import" the cell i = 5, j = 5 sees o and r crossed and takes d[3][3] + 1 = 1. The
            // tests for i and j above 1 come first because the indexes are unsigned and i - 2
            // would wrap round.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
            }
        }
    }
    return d[a.size()][b.size()];
}

// The command strWord was probably meant to be, if one is near enough.
std::optional<std::string> SuggestCommand(const std::string& strWord) {
    constexpr std::size_t MAX_EDITS = 2;
    std::optional<std::string> best;
    // Starting one above the limit lets the single comparison below do two jobs: it drops names
    // that are too far away and keeps the nearest of the others.
    std::size_t nBest = MAX_EDITS + 1;
    for (const char* pszName : COMMAND_NAMES) {
        // Strictly less, so at equal distance the name listed first wins. "loder" is 1 edit from
        // "loader" and is suggested; "lod" is 3 edits away and is not. Case counts as a change, so
        // "PORTS" finds nothing. A new command must be put in COMMAND_NAMES as well, or it is
        // never suggested.
        if (const std::size_t n = GetEditDistance(strWord, pszName); n < nBest) {
            nBest = n;
            best = pszName;
        }
    }
    return best;
}

// --timeout: seconds as a plain decimal number from 0 (for ever) to
// MAX_TIMEOUT_SECONDS. Refuses nan, inf and what overflows the time arithmetic.
const CLI::Validator TIMEOUT_SECONDS(
    [](std::string& strValue) -> std::string {
        double dSeconds = 0;
        const char* pEnd = strValue.data() + strValue.size();
        // from_chars does not depend on the locale and skips no leading spaces. It stops at the
        // first character that does not fit, so comparing pStop with the end refuses "5s", which
        // would otherwise pass as 5.
        const auto [pStop, error] = std::from_chars(strValue.data(), pEnd, dSeconds);
        // from_chars reads "nan" and "inf" without an error. A NaN also fails both range
        // comparisons, so only isfinite keeps it out.
        if (error != std::errc() || pStop != pEnd || !std::isfinite(dSeconds) || dSeconds < 0 ||
            dSeconds > MAX_TIMEOUT_SECONDS) {
            // CLI11 takes a non-empty text as the refusal and an empty one as consent. The 3600
            // here and in the help text is typed by hand and has to follow MAX_TIMEOUT_SECONDS.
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
        // The first speed is tested before the last, so a list of one gets no "or". Speeds of
        // 1200, 2400 and 4800 would read "1200, 2400 or 4800".
        strSpeeds += (i == 0 ? "" : i + 1 == speeds.size() ? " or " : ", ");
        strSpeeds += std::to_string(speeds[i]);
    }
    return strSpeeds;
}

// --baud: one of the offered speeds, shown in the help as "{1200,...}" like
// any other fixed choice, and a refusal that names them all.
CLI::Validator MakeOfferedSpeedCheck() {
    // Both the help text and the check ask GetOfferedBitRates, so a speed added there is shown and
    // accepted with no change here.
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
            // A number too large for int comes back as an error, and "1200x" leaves pStop before
            // the end. Both are refused before the value is looked up, since nBaud alone would not
            // show the mistake.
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
    // Multiplied as integers at compile time; the conversion to double makes the division below
    // keep its fraction.
    constexpr auto LINE_BITS = static_cast<double>((DATA_LINE_DIGITS + LINE_END.size()) * 9);
    // Rounded up to a whole millisecond, so that the limit never falls below the real time of the
    // line. A line of 81 characters would be 729 bits, 607.5 ms at 1200 bit/s, and give 0.608. The
    // max keeps a speed of 0 from dividing by zero.
    return std::ceil(LINE_BITS * 1000 / std::max(nBaud, 1)) / 1000;
}

// Paths on the command line. Its text is UTF-8 on every system, but a path
// built from a std::string reads it in the C library's narrow encoding (byte
// by byte on Windows): so the parser keeps the text and PathFromUtf8 builds
// the path.
CLI::Option* AddPathOption(CLI::App& command, const std::string& strName,
                           std::filesystem::path& path, const std::string& strHelp) {
    // The callback holds a reference to path and runs inside app.parse, so path must outlive the
    // parse. When the option is not given the callback does not run and path keeps its default.
    // The option is returned for the caller to add its type name and its ties to other options.
    return command
        .add_option_function<std::string>(
            strName, [&path](const std::string& strText) { path = PathFromUtf8(strText); }, strHelp)
        ->check(NOT_EMPTY);
}

// As AddPathOption, for an option that takes several values: the conversion to paths happens after
// CLI11 has gathered the texts.
CLI::Option* AddPathsOption(CLI::App& command, const std::string& strName,
                            std::vector<std::filesystem::path>& paths, const std::string& strHelp) {
    return command
        .add_option_function<std::vector<std::string>>(
            strName,
            [&paths](const std::vector<std::string>& texts) {
                // The callback is handed all the values together, so the list is replaced, not
                // added to; a default would not survive beside the user's own paths.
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
        // With an error_code these calls do not throw. A file whose state cannot be read counts as
        // not existing and is refused here. Only folders are refused besides, so something like a
        // named pipe passes.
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
    // Neither --device nor --simulate is required at this point, because CLI11 is told only that
    // they exclude each other. That one of them must be given is checked after the parse.
    CLI::Option* pDevice =
        command
            .add_option("--device", line.strDevice,
                        "serial device: a path or COMn, e.g. " + DescribeDevice("COM1"))
            ->type_name("DEVICE");
    CLI::Option* pSimulate = command.add_flag("--simulate", line.bSimulate,
                                              "use the virtual PC-8801 instead of a serial device");
    pDevice->excludes(pSimulate);
    // capture_default_str copies the value nBaud has at this moment into the help, so the default
    // must already be in the options when the command is declared.
    CLI::Option* pBaud =
        command
            .add_option("--baud", line.nBaud,
                        "line speed, as set on the PC-8801 (with --simulate: pace the line)")
            ->check(MakeOfferedSpeedCheck())
            ->type_name("SPEED")
            ->capture_default_str();
    // Tied to --simulate with needs: giving --roms alone is refused by the parser, not ignored.
    AddPathOption(command, "--roms", line.romsDir,
                  "folder of image files the virtual PC-8801 serves (with --simulate)")
        ->type_name("DIR")
        ->needs(pSimulate);
    AddPathOption(command, "--trace", line.traceFile,
                  "write every byte of the line, both ways, with times into this file "
                  "(- for standard output)")
        ->type_name("FILE");
    return pBaud;
}

// For a command that finds out the loader by itself: which one the virtual
// PC-8801 is sent.
void AddFastLoaderFlag(CLI::App& command, CLineOptions& line) {
    // get_option throws when the command has no such option, so AddLineOptions must have been
    // called on the same command first.
    command
        .add_flag("--fast-loader", line.bFastLoader,
                  "with --simulate: the virtual PC-8801 runs the fast loader")
        ->needs(command.get_option("--simulate"));
}

// What a dump is: for identify, and for the report after receive.
void AddIdentifyOptions(CLI::App& command, CIdentifyOptions& identify) {
    AddPathsOption(command, "--known", identify.knownFiles,
                   "a table of known dumps of your own, in the built-in table's "
                   "tab-separated columns (repeatable)")
        ->type_name("FILE");
    command.add_flag("--strict", identify.bStrict,
                     "end with status 6 when a warning is given or a ROM is not a known dump");
}

// The names in type order, separated by commas, for the refusal of an unknown --file.
std::string AllFileNames() {
    std::string strNames;
    for (RomFileType type = 0; type < ROM_FILE_TYPE_COUNT; ++type) {
        strNames += (type == 0 ? "" : ", ");
        strNames += GetRomFileName(type);
    }
    return strNames;
}

// IsSameName decides whether case matters. When it does, a name in the wrong case ends as nullopt
// here and the caller adds CaseHint to its refusal.
std::optional<RomFileType> FindRomFileType(const std::string& strName) {
    for (RomFileType type = 0; type < ROM_FILE_TYPE_COUNT; ++type) {
        if (IsSameName(strName, GetRomFileName(type))) {
            return type;
        }
    }
    return std::nullopt;
}

// Searches only the families that have a RomSetKind. MAME is held apart as MAME_FAMILY, and
// ChooseReceiveFiles takes it out of the list before the names get here.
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
    // Folds only A to Z, by adding 32 ('N' 78 becomes 'n' 110), so the result does not depend on
    // the locale. All other characters must match as they are.
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    for (const std::string& strOurs : names) {
        // Giving both ends makes std::equal compare the lengths too: "N88" is no match for
        // "N88.ROM", and nothing is read past the shorter name.
        if (std::equal(strName.begin(), strName.end(), strOurs.begin(), strOurs.end(),
                       [&](char a, char b) { return lower(a) == lower(b); })) {
            return " (did you mean " + strOurs + "?)";
        }
    }
    return {};
}

// The candidates for CaseHint. MAME is appended by hand because it is no RomSetKind.
std::vector<std::string> FamilyNames() {
    std::vector<std::string> names;
    for (RomSetKind kind = 0; kind < ROM_SET_KIND_COUNT; ++kind) {
        names.emplace_back(GetRomSetLabel(kind));
    }
    names.emplace_back(MAME_FAMILY);
    return names;
}

// The candidates for CaseHint when a --file name is unknown.
std::vector<std::string> FileNames() {
    std::vector<std::string> names;
    for (RomFileType type = 0; type < ROM_FILE_TYPE_COUNT; ++type) {
        names.emplace_back(GetRomFileName(type));
    }
    return names;
}

// Steps through the families until type lies below the end of one, which is its first type plus
// its file count. This relies on the families' types following each other without gaps in the
// order of the kinds. If the first family held types 0 to 4 and the second 5 to 9, type 6 would
// pass the first end and stop at kind 1. type must be a valid one, below ROM_FILE_TYPE_COUNT:
// nothing else ends the loop.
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
    // families is a copy, so MAME can be taken out of it and the other names handed on to
    // ChooseFileTypes, which would refuse it as unknown.
    const auto nErased = std::erase_if(
        families, [](const std::string& strFamily) { return IsSameName(strFamily, MAME_FAMILY); });
    if (nErased > 0) {
        // A non-empty mameDir is also the sign that MAME was asked for: the check of --machine
        // after the parse reads it that way.
        options.identify.mameDir = options.outDir;
        // MAME alone needs no image file, whereas ChooseFileTypes would take the empty choice for
        // a mistake. With "--family MAME --family N88" the function goes on, and both the set and
        // the N88 files are asked for.
        if (families.empty() && files.empty() && !bAll) {
            return;
        }
    }
    ChooseFileTypes(families, files, bAll, options.fileTypes, strError);
}

// --family, --file, --all and --out of the commands that write files without a line.
void AddFileChoice(CLI::App& command, std::vector<std::string>& families,
                   std::vector<std::string>& files, bool& bAll, std::filesystem::path& outDir) {
    // Both options are kept so that --all can exclude them: it already names every file, and a
    // narrower choice beside it would contradict it.
    CLI::Option* pFamily =
        command.add_option("--family", families, "M88, P88SR or N88: every file of the family")
            ->type_name("FAMILY");
    CLI::Option* pFile =
        command.add_option("--file", files, "an image file to write, e.g. N88.ROM (repeatable)")
            ->type_name("NAME");
    command.add_flag("--all", bAll, "all fifteen files of the three families")
        ->excludes(pFamily)
        ->excludes(pFile);
    // default_str only sets the text shown in the help. The value used when --out is missing is
    // the one outDir already holds.
    AddPathOption(command, "--out", outDir, "folder of the block journal and the image files")
        ->type_name("DIR")
        ->default_str(PathToUtf8(outDir));
}

// --trace empties its file: it must not be the blocks kept in the output
// folder or an image file the receive writes. Empty when it is neither.
std::string CheckTraceFile(const CCliOptions& options) {
    // Needs the final outDir and fileTypes, so it has to run after the parse and after the files
    // are chosen; before that it would miss a clash with an image.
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

// Opens the footer of receive's help. It ends without a line break, as the footer adds the blank
// line before the statuses.
constexpr const char* RESUME_TEXT =
    "Every block received is kept in the output folder (file .veltrin-blocks) as it\n"
    "arrives. Run the same command again after Ctrl-C, a lost line or a time-out and it\n"
    "requests only the blocks still missing. Resuming costs one block: the machine is\n"
    "first asked for one kept block, to make sure it is the same machine.";

} // namespace

// Families and files narrow each other. "--family N88" takes the whole family; adding "--file
// N88.ROM" takes that file only. A file outside the named families, or a named family without any
// of the named files, is refused. On success fileTypes is replaced and strError left alone; on
// failure strError says why and false is returned.
bool ChooseFileTypes(const std::vector<std::string>& families,
                     const std::vector<std::string>& files, bool bAll,
                     std::vector<RomFileType>& fileTypes, std::string& strError) {
    // One mark for each file type, so a file named twice is chosen once. With bAll every mark is
    // set from the start.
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
        // Applies only when a family was named: --file on its own may pick from any of them.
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
        // Some files of this family are already chosen, by name or by bAll, so the family is not
        // widened to all its files.
        if (bAny) {
            continue;
        }
        // Files were named, but none belongs to this family. Taking the whole family here would
        // write files that the user's narrower choice left out.
        if (!files.empty()) {
            strError =
                std::string("no file of family ") + GetRomSetLabel(kind) + " is named by --file";
            return false;
        }
        for (int row = 0; row < nCount; ++row) {
            chosen[GetRomSetFileType(kind, row)] = true;
        }
    }
    // Cleared only now, so a refusal above leaves the caller's list as it was. Filled from the
    // marks, the list is in type order whatever the order on the command line.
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

// Returns nullopt when options is filled and the command should run. Otherwise everything has been
// printed and the value is the exit status: Success after --help or --version, Usage after a
// mistake.
std::optional<ExitCode> ParseCommandLine(int argc, const char* const* argv, CCliOptions& options,
                                         std::ostream& out, std::ostream& err) {
    CLI::App app("Copies the ROMs of an NEC PC-8801 over an RS-232C cable and writes the image\n"
                 "files that PC-8801 emulators load.",
                 "veltrin-cli");
    app.set_version_flag("--version", std::string("veltrin-cli ") + VELTRIN_CLI_VERSION);
    app.footer(EXIT_CODE_TEXT);
    // Must be set before the commands are added: CLI11 copies the parent's formatter into a
    // subcommand when it is made. The footer is copied too, which is why each command sets one of
    // its own.
    app.formatter(std::make_shared<CHelpFormatter>());
    // At most one; none is refused after parsing, so that an unknown word is named.
    app.require_subcommand(0, 1);

    CLI::App* pPorts = app.add_subcommand(
        "ports", "list the serial devices present, with their chip and what to look out for");
    pPorts->add_flag("--json", options.bJson, "print the list as JSON, for scripts");
    pPorts->footer(FormatCommandStatuses({ExitCode::Success, ExitCode::Usage}));

    CLI::App* pLoader = app.add_subcommand("loader", "write the loader text exactly as it is sent");
    AddPathOption(*pLoader, "-o,--output", options.loaderFile,
                  "file to write; standard output if none or -")
        ->type_name("FILE");
    pLoader->footer(FormatCommandStatuses({ExitCode::Success, ExitCode::Usage, ExitCode::File}));
    pLoader->add_flag("--fast", options.line.bFastLoader,
                      "the fast loader: the same program, with denser, CRC-checked blocks");

    CLI::App* pSendLoader = app.add_subcommand(
        "send-loader", "send the loader text for the PC-8801's BASIC to take in");
    CLI::Option* pSendBaud = AddLineOptions(*pSendLoader, options.line);
    pSendLoader->add_flag("--fast", options.line.bFastLoader,
                          "send the fast loader: the same program, with denser, CRC-checked "
                          "blocks; the standard one stays the safe default");
    pSendLoader->add_flag("--no-wait", options.bNoWait,
                          "on a terminal, send at once: no wait for Enter after the steps");
    // send-loader, receive and check write the same dTimeoutSeconds, each with its own help text.
    // They share one default, and only the command given on the line can change it.
    pSendLoader
        ->add_option("--timeout", options.dTimeoutSeconds,
                     "seconds without progress that end the send (0: wait forever)")
        ->check(TIMEOUT_SECONDS)
        ->type_name("SECONDS")
        ->capture_default_str();
    pSendLoader->footer(FormatCommandStatuses({ExitCode::Success, ExitCode::Usage, ExitCode::Device,
                                               ExitCode::Transfer, ExitCode::File,
                                               ExitCode::TraceIncomplete, ExitCode::Interrupted}));

    CLI::App* pReceive = app.add_subcommand("receive", "receive ROM blocks and write image files");
    CLI::Option* pReceiveBaud = AddLineOptions(*pReceive, options.line);
    AddFastLoaderFlag(*pReceive, options.line);
    // These three are shared by receive, write and import, which cannot mix since at most one
    // command is accepted. The options refer to them, so they must stay in scope until the parse
    // is done.
    std::vector<std::string> families;
    std::vector<std::string> files;
    bool bAll = false;
    CLI::Option* pFamily =
        pReceive
            ->add_option("--family", families,
                         "M88, P88SR or N88: every file of the family; MAME: the set of the "
                         "identified machine in --out/<set>/")
            ->type_name("FAMILY");
    CLI::Option* pFile =
        pReceive->add_option("--file", files, "an image file to write, e.g. N88.ROM (repeatable)")
            ->type_name("NAME");
    pReceive->add_flag("--all", bAll, "all fifteen files of the three families")
        ->excludes(pFamily)
        ->excludes(pFile);
    AddPathOption(*pReceive, "--out", options.outDir,
                  "folder the image files go into (created if missing)")
        ->type_name("DIR")
        ->default_str(PathToUtf8(options.outDir));
    pReceive
        ->add_option("--retries", options.nRetries,
                     "times a failed block is requested again (0: stop at the first failure)")
        ->check(CLI::Range(0, 100))
        ->type_name("N")
        ->capture_default_str();
    pReceive->add_flag("--verify", options.bVerify,
                       "receive every block until two receptions agree byte for byte");
    pReceive
        ->add_option("--timeout", options.dTimeoutSeconds,
                     "seconds without a new byte of the block that fail it (0: wait forever)")
        ->check(TIMEOUT_SECONDS)
        ->type_name("SECONDS")
        ->capture_default_str();
    AddIdentifyOptions(*pReceive, options.identify);
    // Kept because the tie to "--family MAME" depends on a value, which needs() cannot express; it
    // is checked after the parse.
    CLI::Option* pReceiveMachine =
        pReceive
            ->add_option(
                "--machine", options.identify.strMachine,
                "with --family MAME: the machine's set when the dump fits several, e.g. pc8801ma")
            ->type_name("SET");

    pReceive->add_flag("--fresh", options.bFresh,
                       "drop the blocks kept in the output folder and receive all afresh");
    pReceive->footer(
        std::string(RESUME_TEXT) + "\n\n" +
        FormatCommandStatuses({ExitCode::Success, ExitCode::Usage, ExitCode::Device,
                               ExitCode::Transfer, ExitCode::File, ExitCode::Doubtful,
                               ExitCode::NotIdentified, ExitCode::NoAnswer, ExitCode::Garbled,
                               ExitCode::Stalled, ExitCode::FolderInUse, ExitCode::TraceIncomplete,
                               ExitCode::Interrupted}));

    CLI::App* pIdentify = app.add_subcommand(
        "identify", "tell what a dump is from its image files, and check it for signs of trouble");
    AddPathsOption(*pIdentify, "paths", options.identify.paths,
                   "image files of the M88, P88SR or N88 family (told by name and size), or "
                   "folders of them")
        ->type_name("PATH")
        ->required();
    AddIdentifyOptions(*pIdentify, options.identify);
    // Declared before --machine, which names it in needs(). Here the parser can enforce the tie,
    // as an option of its own asks for the set.
    CLI::Option* pWriteMame =
        AddPathOption(*pIdentify, "--write-mame", options.identify.mameDir,
                      "write the identified machine's set for MAME into DIR/<set>/")
            ->type_name("DIR");
    pIdentify
        ->add_option("--machine", options.identify.strMachine,
                     "with --write-mame: the machine's set when the dump fits several, e.g. "
                     "pc8801ma")
        ->type_name("SET")
        ->needs(pWriteMame);
    pIdentify->footer(FormatCommandStatuses({ExitCode::Success, ExitCode::Usage, ExitCode::File,
                                             ExitCode::Doubtful, ExitCode::NotIdentified}));

    CLI::App* pCheck = app.add_subcommand(
        "check", "ask the running loader for one block and abort it: is the link right?");
    CLI::Option* pCheckBaud = AddLineOptions(*pCheck, options.line);
    AddFastLoaderFlag(*pCheck, options.line);
    pCheck
        ->add_option("--timeout", options.dTimeoutSeconds,
                     "seconds of silence that end the wait (0: wait forever)")
        ->check(TIMEOUT_SECONDS)
        ->type_name("SECONDS")
        ->capture_default_str();

    pCheck->footer(FormatCommandStatuses(
        {ExitCode::Success, ExitCode::Usage, ExitCode::Device, ExitCode::File, ExitCode::NoAnswer,
         ExitCode::Garbled, ExitCode::Stalled, ExitCode::TraceIncomplete, ExitCode::Interrupted}));

    CLI::App* pWrite = app.add_subcommand(
        "write", "write image files from the blocks kept in the output folder, without a line");
    AddFileChoice(*pWrite, families, files, bAll, options.outDir);
    pWrite->footer(FormatCommandStatuses({ExitCode::Success, ExitCode::Usage, ExitCode::Transfer,
                                          ExitCode::File, ExitCode::FolderInUse}));

    CLI::App* pImport = app.add_subcommand(
        "import", "find the blocks in captured transcripts or line traces, keep them in the "
                  "output folder and write image files");
    // The existence check comes on top of the one for empty text, so a missing capture ends as a
    // usage error before the command starts.
    AddPathsOption(*pImport, "FILE", options.inputFiles, "a terminal capture or a --trace file")
        ->required()
        ->check(EXISTING_FILE)
        ->type_name("FILE");
    AddFileChoice(*pImport, families, files, bAll, options.outDir);
    pImport->footer(FormatCommandStatuses({ExitCode::Success, ExitCode::Usage, ExitCode::Transfer,
                                           ExitCode::File, ExitCode::FolderInUse}));

    try {
        app.parse(argc, argv);
    } catch (const CLI::ExtrasError& e) {
        // A word where a command should be: most often a command mistyped.
        const std::vector<std::string> extras = app.remaining();
        // Only when no command was recognised: an extra word after a valid command is a stray
        // argument, and suggesting a command for it would mislead.
        if (app.get_subcommands().empty() && !extras.empty()) {
            if (const std::optional<std::string> strMeant = SuggestCommand(extras.front())) {
                err << "veltrin-cli: " << extras.front() << " is not a command; did you mean "
                    << *strMeant << "?\n"
                    << "Run with --help for more information.\n";
                return ExitCode::Usage;
            }
        }
        // exit prints the message, or the help, and returns CLI11's own code. Those codes (105 for
        // a refused value, for instance) are not statuses of this program, so anything but 0
        // becomes Usage.
        return app.exit(e, out, err) == 0 ? ExitCode::Success : ExitCode::Usage;
    } catch (const CLI::ParseError& e) {
        // --help and --version arrive here too, as exceptions whose code is 0. ExtrasError derives
        // from ParseError, so its handler has to stand before this one.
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
        // The returned bool is not needed: a refusal always leaves a text in strError, which is
        // tested once for all commands below.
        ChooseFileTypes(families, files, bAll, options.fileTypes, strError);
    } else {
        options.nCommand = pCommand == pSendLoader ? CliCommand::SendLoader
                           : pCommand == pCheck    ? CliCommand::Check
                                                   : CliCommand::Receive;
        // The three --baud options write the same nBaud, and its value cannot tell a speed that
        // was given from the default. Only the count of the option on the command in use can.
        options.line.bBaudGiven = (pCommand == pSendLoader ? pSendBaud
                                   : pCommand == pCheck    ? pCheckBaud
                                                           : pReceiveBaud)
                                      ->count() > 0;
        const double dLineSeconds = GetLineSeconds(options.line.nBaud);
        // The tests form one chain, so the first mistake is the one reported, and the file choice
        // is looked at only when the line and the time-out are in order.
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
