// The command line: what each form chooses, and every way it is refused.

#include "cli/CliOptions.h"
#include "VeltrinVersion.h"
#include "cli/NameCase.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

// Each test turns an argument list into one record of what the parser decided, chose and printed,
// and compares the record's fields. A status that is empty means the command line was accepted and
// the options may be used; a status that is set means the program ends with it, after help,
// version or a refusal. Most checks run through Parse, while the rule for choosing files is also
// called directly, without a command line. Expected file types are plain numbers, so a change in
// the order of the files changes these tests too.
struct CParse {
    std::optional<ExitCode> nCode;
    CCliOptions options;
    std::string strOut;
    std::string strErr;
};

// Runs the real parser with string streams in place of the console. The list is taken by value
// because the program name has to go in front as argv[0]; the callers' tables stay as they are.
CParse Parse(std::vector<const char*> args) {
    args.insert(args.begin(), "veltrin-cli");
    CParse result;
    std::ostringstream out;
    std::ostringstream err;
    result.nCode =
        ParseCommandLine(static_cast<int>(args.size()), args.data(), result.options, out, err);
    result.strOut = out.str();
    result.strErr = err.str();
    return result;
}

TEST(CliOptionsTest, ReceiveTakesTheLineAndTheTransferSettings) {
    const CParse parse =
        Parse({"receive", "--device", "/dev/ttyUSB0", "--baud", "1200", "--family", "N88", "--out",
               "roms", "--retries", "0", "--verify", "--timeout", "2.5"});

    // The message is shown on failure, and ASSERT stops here because the options below mean
    // something only once the line is accepted.
    ASSERT_EQ(parse.nCode, std::nullopt) << parse.strErr;
    EXPECT_EQ(parse.options.nCommand, CliCommand::Receive);
    EXPECT_EQ(parse.options.line.strDevice, "/dev/ttyUSB0");
    EXPECT_EQ(parse.options.line.nBaud, 1200);
    // The family name stands for several files: N88 expands to types 11 to 14.
    EXPECT_THAT(parse.options.fileTypes, ElementsAre(11u, 12u, 13u, 14u));
    EXPECT_EQ(parse.options.outDir, "roms");
    EXPECT_EQ(parse.options.nRetries, 0);
    EXPECT_TRUE(parse.options.bVerify);
    // 2.5 has an exact binary form, so comparing doubles with EXPECT_EQ holds here.
    EXPECT_EQ(parse.options.dTimeoutSeconds, 2.5);
}

// A line and a choice of files have no default and must be given; all else is left out so that the
// defaults show.
TEST(CliOptionsTest, DefaultsAreTheGuisLineAndThreeRetries) {
    const CParse parse = Parse({"receive", "--simulate", "--file", "PC88.ROM"});

    ASSERT_EQ(parse.nCode, std::nullopt) << parse.strErr;
    EXPECT_TRUE(parse.options.line.bSimulate);
    EXPECT_EQ(parse.options.line.nBaud, 9600);
    EXPECT_EQ(parse.options.outDir, ".");
    EXPECT_EQ(parse.options.nRetries, 3);
    EXPECT_FALSE(parse.options.bVerify);
    EXPECT_THAT(parse.options.fileTypes, ElementsAre(9u));
}

TEST(CliOptionsTest, OtherCommands) {
    EXPECT_EQ(Parse({"ports"}).options.nCommand, CliCommand::Ports);
    const CParse loader = Parse({"loader", "-o", "loader.bas"});
    EXPECT_EQ(loader.options.nCommand, CliCommand::Loader);
    EXPECT_EQ(loader.options.loaderFile, "loader.bas");
    // A device is given because send-loader without a line is refused, as the table of refusals
    // below shows.
    const CParse send = Parse({"send-loader", "--device", "COM1"});
    EXPECT_EQ(send.nCode, std::nullopt) << send.strErr;
    EXPECT_EQ(send.options.nCommand, CliCommand::SendLoader);
}

TEST(CliOptionsTest, HelpAndVersionEndWithSuccessOnStandardOutput) {
    const CParse help = Parse({"--help"});
    // Success, not an empty status: the caller has to end here and run no command.
    EXPECT_EQ(help.nCode, ExitCode::Success);
    EXPECT_THAT(help.strOut, HasSubstr("receive"));
    EXPECT_THAT(help.strOut, HasSubstr("130  interrupted"));

    // Neither line nor files are given, which receive otherwise demands, so help has to win over
    // the check for what is required.
    const CParse receiveHelp = Parse({"receive", "--help"});
    EXPECT_EQ(receiveHelp.nCode, ExitCode::Success);
    EXPECT_THAT(receiveHelp.strOut, HasSubstr("--retries"));

    const CParse version = Parse({"--version"});
    EXPECT_EQ(version.nCode, ExitCode::Success);
    // The whole output is compared, so anything printed besides this one line fails.
    EXPECT_EQ(version.strOut, std::string("veltrin-cli ") + VELTRIN_CLI_VERSION + "\n");
}

// Windows's file names ignore case and Linux's do not: there a name in
// another case is refused, and the message says the right one.
TEST(CliOptionsTest, ANameInAnotherCaseIsTakenAsTheSystemTakesFileNames) {
    const CParse file = Parse({"receive", "--device", "COM1", "--file", "n88.rom"});
    const CParse family = Parse({"receive", "--device", "COM1", "--family", "m88"});
    const CParse mame = Parse({"receive", "--device", "COM1", "--family", "Mame"});
    // The program's own name comparison picks the branch at run time, so the test follows whatever
    // rule the build uses for names.
    if (IsSameName("n88.rom", "N88.ROM")) {
        ASSERT_EQ(file.nCode, std::nullopt) << file.strErr;
        // Type 0 is N88.ROM, the same number the exact spelling gives in
        // ChosenFilesComeInTheFamiliesOrder.
        EXPECT_THAT(file.options.fileTypes, ElementsAre(0u));
        ASSERT_EQ(family.nCode, std::nullopt) << family.strErr;
        EXPECT_EQ(family.options.fileTypes.size(), 9u);
        ASSERT_EQ(mame.nCode, std::nullopt) << mame.strErr;
        // MAME yields a folder besides any file types; with no --out it is ".", the default output
        // folder.
        EXPECT_EQ(mame.options.identify.mameDir, ".");
        return;
    }
    EXPECT_EQ(file.nCode, ExitCode::Usage);
    EXPECT_THAT(file.strErr, HasSubstr("unknown file n88.rom (did you mean N88.ROM?); the files"));
    EXPECT_EQ(family.nCode, ExitCode::Usage);
    EXPECT_THAT(family.strErr, HasSubstr("unknown family m88 (did you mean M88?); the families"));
    EXPECT_EQ(mame.nCode, ExitCode::Usage);
    EXPECT_THAT(mame.strErr, HasSubstr("unknown family Mame (did you mean MAME?)"));
}

// The arguments leave out the program name, which Parse adds. The error is a part of the message,
// not all of it.
struct CRefusal {
    std::vector<const char*> args;
    const char* pszError;
};

TEST(CliOptionsTest, RefusesWithAUsageError) {
    // The time-out limits come from a line of 34 characters at 9 bits each (start, 7 data, stop),
    // 306 bits: 0.255 s at 1200 bit/s, so 0.25 is refused, and 0.032 s at 9600. With both --family
    // and --file, each file must belong to a named family and each family must have a file named.
    // N88.ROM is a file of M88 despite its name, so family N88 is left with none. The path
    // ./x/../KANJI1.ROM is matched by where it leads, not by its spelling.
    const CRefusal refusals[] = {
        {{},
         "choose a command: ports, loader, send-loader, receive, check, identify, write or import"},
        {{"dump"}, "not expected: dump"},
        {{"receive", "--all"}, "choose the line with --device PATH|COMn or --simulate"},
        {{"send-loader"}, "choose the line"},
        {{"receive", "--device", "COM1"}, "choose the files with --family, --file or --all"},
        {{"receive", "--device", "COM1", "--simulate", "--all"}, "excludes"},
        {{"receive", "--device", "COM1", "--all", "--family", "M88"}, "excludes"},
        {{"receive", "--device", "COM1", "--all", "--baud", "38400"}, "38400"},
        {{"receive", "--device", "COM1", "--all", "--roms", "dir"}, "requires --simulate"},
        {{"receive", "--device", "COM1", "--all", "--retries", "-1"}, "retries"},
        {{"receive", "--device", "COM1", "--all", "--timeout", "-1"}, "timeout"},
        {{"receive", "--device", "COM1", "--all", "--baud", "9600.0"},
         "--baud: 9600.0 is not a speed offered; give 1200, 2400, 4800, 9600 or 19200 (bit/s)"},
        // A time-out shorter than one line would fail every block of a sound line.
        {{"receive", "--device", "COM1", "--all", "--timeout", "1e-300"},
         "--timeout: 1e-300 s is shorter than one line takes at 9600 bit/s (0.032 s); give at "
         "least that, or 0 to wait for ever"},
        {{"check", "--device", "COM1", "--baud", "1200", "--timeout", "0.25"},
         "shorter than one line takes at 1200 bit/s (0.255 s)"},
        {{"receive", "--device", "COM1", "--file", "N88.ROMX"}, "unknown file N88.ROMX; the files"},
        // An empty name is no folder or file.
        {{"receive", "--device", "COM1", "--all", "--out", ""}, "--out: give a name, not an empty"},
        {{"receive", "--device", "COM1", "--all", "--trace", ""}, "--trace: give a name"},
        {{"receive", "--simulate", "--all", "--roms", ""}, "--roms: give a name"},
        {{"receive", "--device", "COM1", "--all", "--known", ""}, "--known: give a name"},
        {{"identify", "DIR", "--write-mame", ""}, "--write-mame: give a name"},
        {{"loader", "-o", ""}, "give a name"},
        {{"write", "--all", "--out", ""}, "--out: give a name"},
        // The trace empties its file: not the kept blocks, not an image of the run.
        {{"receive", "--device", "COM1", "--all", "--out", "/tmp", "--trace",
          "/tmp/.veltrin-blocks"},
         "--trace /tmp/.veltrin-blocks is the file of the blocks kept in the output folder"},
        {{"receive", "--device", "COM1", "--file", "KANJI1.ROM", "--trace", "./x/../KANJI1.ROM"},
         "is the image file KANJI1.ROM of this receive; choose another name"},
        {{"receive", "--device", "COM1", "--family", "M88", "--file", "PC88.ROM"},
         "PC88.ROM is a file of family P88SR"},
        {{"receive", "--device", "COM1", "--family", "M88", "--family", "N88", "--file", "N88.ROM"},
         "no file of family N88 is named by --file"},
        {{"loader", "--device", "COM1"}, "--device"},
    };
    for (const CRefusal& refusal : refusals) {
        const CParse parse = Parse(refusal.args);
        // Names the failing row in the messages, since the rows have no names of their own.
        std::string strArgs;
        for (const char* pszArg : refusal.args) {
            strArgs += std::string(pszArg) + " ";
        }
        EXPECT_EQ(parse.nCode, ExitCode::Usage) << strArgs;
        EXPECT_THAT(parse.strErr, HasSubstr(refusal.pszError)) << strArgs;
        // A refusal belongs on standard error alone; only help and version that were asked for go
        // to standard output.
        EXPECT_THAT(parse.strOut, IsEmpty()) << strArgs;
    }
}

// --timeout takes 0 (for ever) or a finite number of seconds up to an hour,
// for both commands that wait on the line; anything else gets a short message.
TEST(CliOptionsTest, TimeoutIsZeroOrFiniteSecondsUpToAnHour) {
    for (const char* pszCommand : {"receive", "send-loader"}) {
        // 3600 passes and 3600.5 does not, so the upper bound is inclusive. 0 is exempt from the
        // one-line minimum because it means no limit. NaN compares false with both bounds, so a
        // test for "below 0 or above 3600" would let it through. "10s" shows that text after the
        // number is not dropped.
        const struct {
            const char* pszValue;
            std::optional<double> dSeconds; // none: refused
        } cases[] = {
            {"0", 0.0},
            {"2.5", 2.5},
            {"3600", 3600.0},
            {"1e10", std::nullopt},
            {"nan", std::nullopt},
            {"inf", std::nullopt},
            {"-1", std::nullopt},
            {"3600.5", std::nullopt},
            {"10s", std::nullopt},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(pszCommand) + " --timeout " + c.pszValue);
            std::vector<const char*> args = {pszCommand, "--device", "COM1", "--timeout",
                                             c.pszValue};
            // Without a choice of files receive is refused whatever the time-out, and the valid
            // values would fail for the wrong reason.
            if (std::string_view(pszCommand) == "receive") {
                args.push_back("--all");
            }
            const CParse parse = Parse(args);
            // The status is wrapped in an optional because std::nullopt and a bare ExitCode have
            // no common type for the conditional.
            EXPECT_EQ(parse.nCode, c.dSeconds ? std::nullopt : std::optional(ExitCode::Usage));
            if (c.dSeconds) {
                EXPECT_EQ(parse.options.dTimeoutSeconds, *c.dSeconds);
            } else {
                EXPECT_THAT(parse.strErr, HasSubstr("--timeout"));
                EXPECT_THAT(parse.strErr, HasSubstr("0 (wait for ever) to 3600"));
                // Covers all that went to standard error, so a refusal that also printed the help
                // text would fail.
                EXPECT_LT(parse.strErr.size(), 200u) << parse.strErr;
            }
        }
    }
}

// The arguments are the families, the files, whether all are wanted, then the two results. The
// same vector serves all four calls, so each call has to replace its content, not add to it.
TEST(CliOptionsTest, ChosenFilesComeInTheFamiliesOrder) {
    std::vector<RomFileType> types;
    std::string strError;

    ASSERT_TRUE(ChooseFileTypes({}, {}, true, types, strError));
    // Nine files of M88 (0 to 8), two of P88SR (9 and 10) and four of N88 (11 to 14).
    EXPECT_EQ(types.size(), 15u);

    ASSERT_TRUE(ChooseFileTypes({"N88", "P88SR"}, {}, false, types, strError));
    // N88 is named first, yet P88SR's 9 and 10 lead: the order typed does not count.
    EXPECT_THAT(types, ElementsAre(9u, 10u, 11u, 12u, 13u, 14u));

    ASSERT_TRUE(ChooseFileTypes({}, {"PC-8801.FON", "N88.ROM", "N88.ROM"}, false, types, strError));
    // N88.ROM named twice gives a single 0, and it comes before PC-8801.FON, type 14, which was
    // typed first.
    EXPECT_THAT(types, ElementsAre(0u, 14u));

    ASSERT_TRUE(ChooseFileTypes({"M88"}, {"KANJI2.ROM", "DISK.ROM"}, false, types, strError));
    // Files narrow the family instead of adding to it: two of M88's nine remain.
    EXPECT_THAT(types, ElementsAreArray({6u, 8u}));
}

} // namespace

namespace {

// Each command's help names the statuses it can end with and what its
// options take, in its own words; the whole table is in the main help only.
TEST(CliHelpTest, EachCommandNamesItsOwnStatusesAndNoParserLeftovers) {
    // The text that must be absent shows that a command does not list statuses foreign to it. For
    // receive, "doubtful" is one of its own, so the row looks for the word after three spaces, as
    // a table would set it, which "6 doubtful," does not match.
    const struct {
        const char* pszCommand;
        const char* pszStatuses; // the first line of them
        const char* pszNotThere;
    } rows[] = {
        {"ports", "Exit status: 0 success, 2 usage; veltrin-cli --help", "3 device"},
        {"check", "Exit status: 0 success, 2 usage, 3 device, 5 file, 8 no answer", "4 transfer"},
        {"receive", "2 usage, 3 device, 4 transfer, 5 file, 6 doubtful,", "   doubtful"},
        {"identify", "0 success, 2 usage, 5 file, 6 doubtful, 7 not identified;", "3 device"},
    };
    for (const auto& row : rows) {
        const CParse parse = Parse({row.pszCommand, "--help"});
        EXPECT_EQ(parse.nCode, ExitCode::Success);
        EXPECT_THAT(parse.strOut, HasSubstr(row.pszStatuses)) << row.pszCommand;
        EXPECT_EQ(parse.strOut.find(row.pszNotThere), std::string::npos) << parse.strOut;
        // The search respects case but not word limits: a capital PRINT in a help text would count
        // as INT.
        for (const char* pszLeftover : {"Excludes", "Needs", "TEXT", "INT", "FLOAT", " in ["}) {
            EXPECT_EQ(parse.strOut.find(pszLeftover), std::string::npos)
                << row.pszCommand << ": " << pszLeftover;
        }
    }
    const CParse main = Parse({"--help"});
    EXPECT_THAT(main.strOut, HasSubstr("  9    garbled: bytes came back"));
    // The help shows the default next to the option; the space after 3 keeps a default such as 30
    // from matching.
    EXPECT_THAT(Parse({"receive", "--help"}).strOut, HasSubstr("--retries N=3 "));
}

TEST(CliHelpTest, AMistypedCommandGetsASuggestion) {
    // Swapped letters and a lost hyphen are near enough for a suggestion; "dump" is near no
    // command and gets the plain message.
    const struct {
        const char* pszWord;
        const char* pszSaid;
    } rows[] = {
        {"recieve", "veltrin-cli: recieve is not a command; did you mean receive?"},
        {"sendloader", "did you mean send-loader?"},
        {"chekc", "did you mean check?"},
        {"dump", "The following argument was not expected: dump"}, // nothing near it
    };
    for (const auto& row : rows) {
        const CParse parse = Parse({row.pszWord});
        // A suggestion is only text: the near command is not run in place of the word typed.
        EXPECT_EQ(parse.nCode, ExitCode::Usage);
        EXPECT_THAT(parse.strErr, HasSubstr(row.pszSaid));
    }
}

} // namespace
