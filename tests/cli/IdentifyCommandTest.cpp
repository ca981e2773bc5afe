// `veltrin-cli identify` in-process on image files of synthetic machines,
// with a table of known dumps made here from those images' own hashes: what
// the report names, how the machine is narrowed down, and the MAME sets.

#include "cli/CliMain.h"
#include "cli/CliOptions.h"
#include "cli/IdentifyReport.h"
#include "dump/FileDigest.h"
#include "rom/RomFileSet.h"
#include "tests/support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>

using ::testing::HasSubstr;
using ::testing::Not;

namespace fs = std::filesystem;

namespace {

// Runs the identify command in-process against small invented machines and checks its exit code,
// its two output streams and the files it writes. The fixture builds random ROM areas for Alpha
// and Beta, hashes them into a table of known dumps, and leaves the image folder empty. A test
// then fills that folder, often after altering an area, and calls Identify, which adds the table
// to the arguments and goes through Run. Since the table comes from the same bytes as the images,
// a match or a miss depends on what the test changed. The last tests cover input that can't be
// used, writing outside the chosen folder, and option parsing.
constexpr std::size_t KB = 1024;

// The engine has a fixed algorithm, so the same size and seed give the same bytes on each run.
// Different seeds stand for different ROMs; a seed used twice with the same size would make two
// areas identical and blur which machine they belong to.
ByteVector RandomBytes(std::size_t nSize, unsigned nSeed) {
    std::mt19937 random(nSeed);
    ByteVector bytes(nSize);
    for (std::uint8_t& byte : bytes) {
        // The cast keeps the low 8 bits of each 32-bit number.
        byte = static_cast<std::uint8_t>(random());
    }
    return bytes;
}

// A file that can't be opened gives an empty vector and no error, so a comparison with a non-empty
// ROM also fails when the file was never written.
ByteVector ReadFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return ByteVector(std::istreambuf_iterator<char>(file), {});
}

// Replaces a file that already exists, which one test uses to swap the N88 image between two runs.
// The folder must exist: a failed open or write isn't reported here.
void WriteFile(const fs::path& path, std::span<const std::uint8_t> bytes) {
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// A dump as nine areas; the M88 family has one file per area.
struct CDump {
    // The index is the area number and also the M88 file type. In the table built below, 0 and 1
    // are the N88 and N ROMs, 2 to 5 the fourth ROM's banks, 6 the disk ROM, and 7 and 8 the level
    // 1 and level 2 kanji ROMs.
    std::vector<ByteVector> areas;

    // Needs all nine areas filled, because the index isn't checked, and needs the folder to exist.
    void WriteM88Files(const fs::path& dir) const {
        for (RomFileType type = 0; type <= 8; ++type) {
            WriteFile(dir / GetRomFileName(type), areas[type]);
        }
    }
};

// Makes one table line of nine tab-separated columns: machine, model, region, file, offset, size,
// CRC-32, SHA-1 and note. Size and hashes are computed from the bytes passed in, so a row can't
// disagree with its ROM. An empty note still leaves its tab, which keeps the count at nine.
std::string Row(const std::string& strMachine, const std::string& strRegion,
                const std::string& strFile, const std::string& strOffset,
                std::span<const std::uint8_t> bytes, const std::string& strNote = "") {
    const CRomHash hash = HashRom(bytes);
    // The model depends on the machine name alone: a name starting with "disk" is a disk unit,
    // "alpha" is Alpha PC, and whatever else is passed becomes Beta PC.
    const std::string strModel = strMachine.starts_with("disk") ? "Disk unit"
                                 : strMachine == "alpha"        ? "Alpha PC"
                                                                : "Beta PC";
    return strMachine + "\t" + strModel + "\t" + strRegion + "\t" + strFile + "\t" + strOffset +
           "\t" + std::to_string(bytes.size()) + "\t" + FormatCrc32(hash.nCrc32) + "\t" +
           hash.strSha1 + "\t" + strNote + "\n";
}

// Two machines with the same BASIC and kanji ROMs: Alpha has its own fourth
// ROM banks, a level 2 kanji ROM and an 8 KB disk ROM; Beta has one bank and
// an early disk unit with a 2 KB ROM.
class IdentifyCommandTest : public ::testing::Test {
protected:
    // Builds both machines first, then the table from their finished areas. A test that changes an
    // area afterwards changes only the image, not the row, which is how a dump becomes unknown.
    IdentifyCommandTest() {
        for (unsigned area = 0; area < ROM_AREA_COUNT; ++area) {
            const std::size_t nSize = static_cast<std::size_t>(
                GetAreaBlockCount(static_cast<RomArea>(area)) * ROM_BLOCK_SIZE);
            m_alpha.areas.push_back(RandomBytes(nSize, 100 + area));
            // Areas 0, 1 and 7 are copied from Alpha, so they can't tell the two machines apart.
            // The others use seeds from 200 up, which Alpha's seeds from 100 up don't reach.
            m_beta.areas.push_back(area == 0 || area == 1 || area == 7
                                       ? m_alpha.areas[area]
                                       : RandomBytes(nSize, 200 + area));
        }
        // Beta's row covers only these 2 KB, while the image written for area 6 holds the whole
        // block. A hash of the full block therefore doesn't match, and the ROM has to be looked
        // for at the block's start.
        m_smallDiskRom.assign(m_beta.areas[6].begin(), m_beta.areas[6].begin() + 2 * KB);

        const auto& a = m_alpha.areas;
        const auto& b = m_beta.areas;
        std::string strTable = "# made by the test\n";
        strTable += Row("alpha", "n88rom", "n88.rom", "0x0000", a[0], "version 9.9");
        strTable += Row("alpha", "n80rom", "n80.rom", "0x0000", a[1]);
        strTable += Row("alpha", "n88rom", "alpha_n88_0.rom", "0x8000", a[2]);
        strTable += Row("alpha", "n88rom", "alpha_n88_1.rom", "0xa000", a[3]);
        strTable += Row("alpha", "n88rom", "alpha_n88_2.rom", "0xc000", a[4]);
        strTable += Row("alpha", "n88rom", "alpha_n88_3.rom", "0xe000", a[5]);
        strTable += Row("alpha", "kanji", "kanji1.rom", "0", a[7]);
        strTable += Row("alpha", "kanji_lv2", "alpha_kanji2.rom", "0", a[8]);
        // These bytes belong to no area, so the row stands for a ROM that the set needs but no
        // dump can supply. The font.rom row of Beta does the same.
        strTable += Row("alpha", "dictionary", "alpha_jisyo.rom", "0", RandomBytes(KB, 1));
        strTable += Row("alpha", "fdccpu", "alpha_disk.rom", "0", a[6]);
        strTable += Row("beta", "n88rom", "n88.rom", "0x0000", b[0], "version 9.9");
        strTable += Row("beta", "n80rom", "n80.rom", "0x0000", b[1]);
        strTable += Row("beta", "n88rom", "beta_n88_0.rom", "0x8000", b[2]);
        strTable += Row("beta", "kanji", "kanji1.rom", "0", b[7]);
        strTable += Row("beta", "cgrom", "font.rom", "0", RandomBytes(2 * KB, 2));
        strTable += Row("beta", "fdccpu", "beta_disk.rom", "0", m_smallDiskRom);
        // The disk ROMs are listed a second time under a disk unit of their own. A written set
        // puts them in that unit's folder, and the report names both the machine that carries the
        // ROM and the unit.
        strTable += Row("disk8", "disk8:fdc_rom", "alpha_disk.rom", "0", a[6]);
        strTable += Row("disk2", "disk2:fdc_rom", "disk.rom", "0", m_smallDiskRom);
        m_known = m_dir.Path() / "known.tsv";
        // The temporary stream closes at the end of this statement, so the table is complete on
        // disk before a command reads it.
        std::ofstream(m_known) << strTable;
        fs::create_directory(m_images);
    }

    // Takes the arguments without the program name and returns the exit code as a number. In these
    // tests 2 is a wrong command line, 5 a file or folder that can't be used, 6 a doubtful dump
    // under --strict, and 7 a machine not identified for a MAME set.
    int Run(std::vector<std::string> args) {
        args.insert(args.begin(), "veltrin-cli");
        std::vector<const char*> argv;
        for (const std::string& strArg : args) {
            // These pointers lead into the strings of args, so args must not change between here
            // and the call.
            argv.push_back(strArg.c_str());
        }
        std::ostringstream out;
        std::ostringstream err;
        const ExitCode nCode = RunCli(static_cast<int>(argv.size()), argv.data(), out, err, false);
        // Both texts are replaced on each run, so an assertion sees the latest command only.
        m_strOut = out.str();
        m_strErr = err.str();
        return static_cast<int>(nCode);
    }

    // Extra arguments come after the test's own --known. A test that passes another --known
    // therefore gives the option twice.
    int Identify(std::vector<std::string> extra = {}) {
        std::vector<std::string> args = {"identify", m_images.string(), "--known",
                                         m_known.string()};
        args.insert(args.end(), extra.begin(), extra.end());
        return Run(args);
    }

    // Must stay the first member: m_images and m_mame are initialised from its path, in order of
    // declaration.
    CTempDir m_dir;
    fs::path m_images = m_dir.Path() / "images";
    fs::path m_known;
    // Not created by the fixture, so a test can tell from its absence that a refused command wrote
    // nothing.
    fs::path m_mame = m_dir.Path() / "mame";
    CDump m_alpha;
    CDump m_beta;
    ByteVector m_smallDiskRom;
    std::string m_strOut;
    std::string m_strErr;
};

TEST_F(IdentifyCommandTest, AFullMatchNamesTheMachineNarrowedByTheDiskRom) {
    m_alpha.WriteM88Files(m_images);
    ASSERT_EQ(Identify({"--strict"}), 0) << m_strErr;
    // The BASIC ROMs fit both machines; the disk ROM decides.
    EXPECT_THAT(m_strOut,
                HasSubstr("  N88     crc32 " + FormatCrc32(HashRom(m_alpha.areas[0]).nCrc32) +
                          "  n88.rom of alpha, beta, version 9.9\n"));
    EXPECT_THAT(m_strOut, HasSubstr("  IE3     crc32 "));
    EXPECT_THAT(m_strOut, HasSubstr("alpha_n88_3.rom of alpha (Alpha PC)\n"));
    EXPECT_THAT(m_strOut, HasSubstr("the disk ROM carried by alpha (Alpha PC)"));
    EXPECT_THAT(m_strOut, HasSubstr("alpha_disk.rom of disk8"));
    EXPECT_THAT(m_strOut, HasSubstr("Machine: Alpha PC (MAME set alpha)\n"));
    EXPECT_THAT(m_strOut, Not(HasSubstr("not a known dump")));
    // Empty error output means that no warning was given, not only that --strict accepted the
    // dump.
    EXPECT_EQ(m_strErr, "");
}

TEST_F(IdentifyCommandTest, OneChangedByteIsNotAKnownDump) {
    // XOR with a non-zero value is certain to change the byte. The other areas still match Alpha,
    // so the machine is named although one ROM is unknown.
    m_alpha.areas[7][0x12345] ^= 0x40;
    m_alpha.WriteM88Files(m_images);
    ASSERT_EQ(Identify(), 0) << m_strErr;
    EXPECT_THAT(m_strOut,
                HasSubstr("  KANJI1  crc32 " + FormatCrc32(HashRom(m_alpha.areas[7]).nCrc32) +
                          "  not a known dump\n"));
    EXPECT_THAT(m_strOut, HasSubstr("Machine: Alpha PC (MAME set alpha)\n"));
    EXPECT_THAT(m_strOut, HasSubstr("KANJI1 matches no known dump: a revision the table lacks "
                                    "(add its row with --known FILE), or a bad dump"));
    // The same dump gives 0 without --strict and 6 with it: one unknown ROM is enough, even with
    // no warnings.
    EXPECT_EQ(Identify({"--strict"}), 6);
    EXPECT_THAT(m_strErr, HasSubstr("--strict: 0 warnings, 1 ROM not known"));
}

TEST_F(IdentifyCommandTest, AnAreaOfOneValueIdentifiesNoMachine) {
    // The built-in table lists an all-FFh level 2 kanji ROM, which is what
    // every machine without one reads.
    WriteFile(m_images / "KANJI2.ROM", ByteVector(128 * KB, 0xFF));
    // Calls Run and not Identify, because the test's own table must stay out and the built-in one
    // be used.
    ASSERT_EQ(Run({"identify", m_images.string()}), 0) << m_strErr;
    EXPECT_THAT(m_strOut, HasSubstr("  KANJI2  crc32 154803cc  no ROM there (every byte the "
                                    "same), so no known dump\n"));
    EXPECT_THAT(m_strOut, HasSubstr("Machine: unknown"));
    EXPECT_THAT(m_strErr, HasSubstr("no level 2 kanji ROM"));
}

TEST_F(IdentifyCommandTest, OneAreaAloneLeavesTwoMachines) {
    // Area 0 is the same in both machines, so a dump of this file alone can't decide between them.
    // That is a normal result with exit code 0.
    WriteFile(m_images / "8801-N88.ROM", m_alpha.areas[0]);
    ASSERT_EQ(Identify(), 0) << m_strErr;
    EXPECT_THAT(m_strOut, HasSubstr("  N       not in this dump\n"));
    EXPECT_THAT(m_strOut, HasSubstr("Machine: one of Alpha PC (MAME set alpha), Beta PC (MAME set "
                                    "beta); no ROM of this dump tells them apart\n"));
}

// Alpha's dump with Beta's first bank of the fourth ROM: each area is a
// known dump, but of two machines.
TEST_F(IdentifyCommandTest, AreasOfDifferentMachinesAreAMixedSet) {
    CDump mixed = m_alpha;
    // Bank 0 now fits only Beta while banks 1 to 3 fit only Alpha, so no single machine explains
    // every area. This is a warning, and fails only under --strict.
    mixed.areas[2] = m_beta.areas[2];
    mixed.WriteM88Files(m_images);
    ASSERT_EQ(Identify(), 0) << m_strErr;
    EXPECT_THAT(m_strErr, HasSubstr("warning: the areas are known dumps of different machines: "
                                    "N88 (alpha, beta), N (alpha, beta), IE0 (beta), IE1 (alpha)"));
    EXPECT_THAT(m_strErr, HasSubstr("A mixed set"));
    EXPECT_EQ(Identify({"--strict"}), 6) << m_strErr;
}

TEST_F(IdentifyCommandTest, AnEarlyDiskUnitsRomIsFoundInTheFirst2KbOfItsBlock) {
    m_beta.WriteM88Files(m_images);
    // Beta's level 2 kanji area is random and has no row either; like the extra banks, it must not
    // make --strict fail.
    ASSERT_EQ(Identify({"--strict", "--write-mame", m_mame.string()}), 0) << m_strErr;
    EXPECT_THAT(m_strOut, HasSubstr("first 2 KB: the disk ROM carried by beta (Beta PC)"));
    EXPECT_THAT(m_strOut, HasSubstr("first 2 KB: disk.rom of disk2"));
    EXPECT_THAT(m_strOut, HasSubstr("Machine: Beta PC (MAME set beta)\n"));
    // Banks 1 to 3 are not part of Beta's set: not counted against --strict.
    EXPECT_THAT(m_strOut,
                HasSubstr("  IE1     crc32 " + FormatCrc32(HashRom(m_beta.areas[3]).nCrc32) +
                          "  not a known dump; the set of beta lists none\n"));
    // The disk ROM goes into its disk unit's set as its own 2 KB.
    EXPECT_EQ(ReadFile(m_mame / "disk2" / "disk.rom"), m_smallDiskRom);
    EXPECT_EQ(ReadFile(m_mame / "beta" / "beta_n88_0.rom"), m_beta.areas[2]);
    EXPECT_THAT(m_strOut, HasSubstr("font.rom (cgrom): no block of the PC-8801 gives it"));
}

TEST_F(IdentifyCommandTest, TheMameSetGoesUnderTheEmulatorsNamesAndFolders) {
    m_alpha.WriteM88Files(m_images);
    ASSERT_EQ(Identify({"--write-mame", m_mame.string()}), 0) << m_strErr;
    // Pairs each expected file with the area whose bytes it must hold. Area 6 is the exception in
    // its folder: it goes to disk8, not alpha.
    const struct {
        const char* pszPath;
        int nArea;
    } files[] = {
        {"alpha/n88.rom", 0},         {"alpha/n80.rom", 1},         {"alpha/alpha_n88_0.rom", 2},
        {"alpha/alpha_n88_1.rom", 3}, {"alpha/alpha_n88_2.rom", 4}, {"alpha/alpha_n88_3.rom", 5},
        {"disk8/alpha_disk.rom", 6},  {"alpha/kanji1.rom", 7},      {"alpha/alpha_kanji2.rom", 8},
    };
    for (const auto& file : files) {
        EXPECT_EQ(ReadFile(m_mame / file.pszPath),
                  m_alpha.areas[static_cast<std::size_t>(file.nArea)])
            << file.pszPath;
        EXPECT_THAT(m_strOut, HasSubstr((m_mame / file.pszPath).string() + "  "));
    }
    // Beta shares three of these ROMs, but only the set of the identified machine is written.
    EXPECT_FALSE(fs::exists(m_mame / "beta"));
    EXPECT_THAT(m_strOut, HasSubstr("The set also needs, and this dump does not give:\n"
                                    "  alpha_jisyo.rom (dictionary): no block of the PC-8801 "
                                    "gives it\n"));
}

TEST_F(IdentifyCommandTest, AMameSetIsRefusedUnlessOneMachineIsChosen) {
    WriteFile(m_images / "N88.ROM", m_alpha.areas[0]);
    // With only the shared N88 ROM there are two candidates, so the command stops before it
    // creates the folder.
    EXPECT_EQ(Identify({"--write-mame", m_mame.string()}), 7);
    EXPECT_THAT(m_strErr, HasSubstr("no MAME set written: the dump fits several machines: alpha, "
                                    "beta; choose one with --machine NAME"));
    EXPECT_FALSE(fs::exists(m_mame));

    // --machine chooses among the machines that fit and can't add one: a name outside the list is
    // refused with the list.
    EXPECT_EQ(Identify({"--write-mame", m_mame.string(), "--machine", "gamma"}), 7);
    EXPECT_THAT(m_strErr, HasSubstr("--machine gamma does not fit this dump; it fits alpha, beta"));

    // Naming one of the two candidates is enough. The set is written although incomplete, the
    // missing ROMs are listed, and the exit code is 0.
    ASSERT_EQ(Identify({"--write-mame", m_mame.string(), "--machine", "beta"}), 0) << m_strErr;
    EXPECT_EQ(ReadFile(m_mame / "beta" / "n88.rom"), m_alpha.areas[0]);
    EXPECT_THAT(m_strOut, HasSubstr("n80.rom (n80rom): N is not in this dump"));

    // A dump that matches nothing names no machine.
    WriteFile(m_images / "N88.ROM", RandomBytes(32 * KB, 7));
    EXPECT_EQ(Identify({"--write-mame", m_mame.string(), "--machine", "beta"}), 7);
    EXPECT_THAT(m_strErr, HasSubstr("no ROM of this dump matched a known machine's"));
}

TEST_F(IdentifyCommandTest, FilesThatCannotBeUsedAreNamed) {
    std::ofstream(m_dir.Path() / "bad.tsv") << "# mine\nalpha\tAlpha\tn88rom\n";
    WriteFile(m_images / "N88.ROM", m_alpha.areas[0]);
    EXPECT_EQ(Run({"identify", m_images.string(), "--known", (m_dir.Path() / "bad.tsv").string()}),
              5);
    EXPECT_THAT(m_strErr, HasSubstr("bad.tsv:2: expected 9 tab-separated columns"));

    EXPECT_EQ(Run({"identify", m_known.string()}), 5);
    EXPECT_THAT(m_strErr,
                HasSubstr("known.tsv: not an image file of the M88, P88SR or N88 family"));

    // The message gives the size the file should have, 32768 bytes, and not the 100 found.
    WriteFile(m_dir.Path() / "N88.ROM", RandomBytes(100, 3));
    EXPECT_EQ(Run({"identify", (m_dir.Path() / "N88.ROM").string()}), 5);
    EXPECT_THAT(m_strErr, HasSubstr("N88.ROM (32768 bytes)"));

    fs::create_directory(m_dir.Path() / "empty");
    EXPECT_EQ(Run({"identify", (m_dir.Path() / "empty").string()}), 5);
    EXPECT_THAT(m_strErr, HasSubstr("no image file of the M88, P88SR or N88 family found in"));

    EXPECT_EQ(Run({"identify", (m_dir.Path() / "missing").string()}), 5);
    EXPECT_THAT(m_strErr, HasSubstr("missing: cannot read: No such file or directory"));
}

// A table row decides no path: a file column that leads elsewhere is
// refused when the table is read, and a set folder that is a link to
// elsewhere is not written through. Nothing outside the folder changes.
TEST_F(IdentifyCommandTest, AMameSetIsNeverWrittenOutsideTheChosenFolder) {
    m_alpha.WriteM88Files(m_images);
    const fs::path outside = m_dir.Path() / "outside";
    fs::create_directory(outside);
    WriteFile(outside / "notes.txt", ByteVector{'k', 'e', 'e', 'p'});
    const std::string strVictim = (outside / "notes.txt").string();
    // Tries a relative and an absolute path to the same file. From mame/alpha, two steps up lead
    // to the temporary folder, so the relative one would land on outside/notes.txt.
    for (const std::string& strFile : {std::string("../../outside/notes.txt"), strVictim}) {
        const fs::path hostile = m_dir.Path() / "hostile.tsv";
        // Uses Alpha's real N88 ROM, so the row would match the dump and its file would be due for
        // writing if the table were accepted.
        std::ofstream(hostile) << Row("alpha", "n88rom", strFile, "0x0000", m_alpha.areas[0]);
        EXPECT_EQ(Identify({"--known", hostile.string(), "--write-mame", m_mame.string()}), 5)
            << strFile;
        EXPECT_THAT(m_strErr, HasSubstr("hostile.tsv:1: the file \"" + strFile + "\""));
        EXPECT_FALSE(fs::exists(m_mame));
    }

    fs::create_directory(m_mame);
    // The table is the normal one here; only the folder for Alpha's set leads elsewhere, so the
    // refusal has to come from looking at the disk.
    fs::create_directory_symlink(outside, m_mame / "alpha");
    EXPECT_EQ(Identify({"--write-mame", m_mame.string()}), 5);
    EXPECT_THAT(m_strErr, HasSubstr("its folder leads outside " + m_mame.string()));
    EXPECT_EQ(ReadFile(outside / "notes.txt"), (ByteVector{'k', 'e', 'e', 'p'}));
    // One entry means that no new file was put beside notes.txt, which the comparison of its
    // contents alone would miss.
    EXPECT_EQ(std::distance(fs::directory_iterator(outside), {}), 1);
}

// --known names a folder, a file that cannot be read, or one without end.
TEST_F(IdentifyCommandTest, AKnownTableThatCannotBeReadIsNamedWithTheCause) {
    // A usable image is in place, so exit code 5 can only come from the table.
    WriteFile(m_images / "N88.ROM", m_alpha.areas[0]);
    // The two special paths are Linux ones. /proc/self/mem can be opened but fails on reading at
    // address 0; /dev/zero never ends, so it has to be refused by its kind before it is read.
    // Where the rest of the message depends on the system, only its start is checked.
    const struct {
        std::string strPath;
        const char* pszError;
    } cases[] = {
        {m_dir.Path().string(), ": cannot read: it is a folder, not a table"},
        {"/proc/self/mem", "/proc/self/mem: cannot read: "},
        {"/dev/zero", "/dev/zero: cannot read: not a plain file (a FIFO or device)"},
        {(m_dir.Path() / "missing.tsv").string(), "missing.tsv: cannot read: No such file"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Run({"identify", m_images.string(), "--known", c.strPath}), 5) << c.strPath;
        EXPECT_THAT(m_strErr, HasSubstr(c.pszError)) << c.strPath;
    }
}

TEST_F(IdentifyCommandTest, TheOptionsAreOnTheCommandLineAndInTheHelp) {
    EXPECT_EQ(Run({"receive", "--simulate", "--family", "MAME", "--machine", "pc8801ma", "--out",
                   "/nonexistent-folder/roms"}),
              5); // parsed; the folder is refused before anything is received
    EXPECT_THAT(m_strErr, HasSubstr("/nonexistent-folder"));

    CCliOptions options;
    std::ostringstream out;
    std::ostringstream err;
    const char* mameOnly[] = {"veltrin-cli", "receive", "--simulate", "--family",
                              "MAME",        "--out",   "sets"};
    // std::nullopt means that parsing ended without an exit code, so the command would go on. The
    // 7 is the number of entries in the array and must follow it.
    ASSERT_EQ(ParseCommandLine(7, mameOnly, options, out, err), std::nullopt) << err.str();
    // MAME alone selects no image file types; it sets the folder for the set, here from --out.
    EXPECT_TRUE(options.fileTypes.empty());
    EXPECT_EQ(options.identify.mameDir, "sets");
    const char* withN88[] = {"veltrin-cli", "receive",  "--simulate", "--family",
                             "N88",         "--family", "MAME"};
    CCliOptions both;
    ASSERT_EQ(ParseCommandLine(7, withN88, both, out, err), std::nullopt) << err.str();
    // --family may be given twice: N88 adds its four file types, MAME adds none. Without --out the
    // set goes to the current folder.
    EXPECT_EQ(both.fileTypes, (std::vector<RomFileType>{11, 12, 13, 14}));
    EXPECT_EQ(both.identify.mameDir, ".");

    // An option that would have no effect is an error: --machine needs --family MAME on receive
    // and --write-mame on identify.
    EXPECT_EQ(Run({"receive", "--simulate", "--all", "--machine", "pc8801"}), 2);
    EXPECT_THAT(m_strErr, HasSubstr("--machine chooses the set of --family MAME"));
    EXPECT_EQ(Run({"identify"}), 2);
    EXPECT_EQ(Run({"identify", "x", "--machine", "pc8801"}), 2);
    EXPECT_THAT(m_strErr, HasSubstr("--write-mame"));

    ASSERT_EQ(Run({"identify", "--help"}), 0);
    for (const char* pszOption : {"--known", "--strict", "--write-mame", "--machine"}) {
        EXPECT_THAT(m_strOut, HasSubstr(pszOption));
    }
    ASSERT_EQ(Run({"receive", "--help"}), 0);
    for (const char* pszText :
         {"--known", "--strict", "--machine", "MAME", "6 doubtful", "7 not identified"}) {
        EXPECT_THAT(m_strOut, HasSubstr(pszText));
    }
}

} // namespace
