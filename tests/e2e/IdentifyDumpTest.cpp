// What a whole dump is, told after the receive: the virtual PC-8801 serves a
// folder of images with the faults of a real machine gone wrong, and the
// report after the receive names them; a MAME set comes out of a receive.

#include "dump/FileDigest.h"
#include "rom/BlockJournal.h"
#include "tests/e2e/E2eSupport.h"
#include "tests/support/ChildProcess.h"

#include <gmock/gmock.h>

#include <random>

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

class IdentifyDumpTest : public ::testing::Test {
protected:
    // Random images of the "M88" family, one per ROM area, served by the machine.
    IdentifyDumpTest() {
        std::mt19937 random(15);
        for (RomFileType type = 0; type <= 8; ++type) {
            ByteVector image(static_cast<std::size_t>(GetRomFileSize(type)));
            for (std::uint8_t& byte : image) {
                byte = static_cast<std::uint8_t>(random());
            }
            m_images.push_back(std::move(image));
        }
    }

    void ServeImages() {
        for (RomFileType type = 0; type <= 8; ++type) {
            WriteFileBytes(m_served.Path() / GetRomFileName(type), m_images[type]);
        }
    }

    int RunCli(std::vector<std::string> args) {
        args.insert(args.begin(), VELTRIN_CLI_PATH);
        m_cli.emplace();
        if (!m_cli->Start(args)) {
            return -1;
        }
        return m_cli->Wait();
    }

    std::vector<ByteVector> m_images;
    CTempDir m_served;
    CTempDir m_out;
    std::optional<CChildProcess> m_cli;
};

TEST_F(IdentifyDumpTest, ARepeatedBankAndAMissingLevel2KanjiRomAreNamed) {
    m_images[4] = m_images[2];                    // N88_2.ROM: bank 2 reads as bank 0
    m_images[8].assign(m_images[8].size(), 0xFF); // KANJI2.ROM: no level 2 kanji ROM
    ServeImages();

    ASSERT_EQ(RunCli({"receive", "--simulate", "--roms", m_served.Path().string(), "--family",
                      "M88", "--out", m_out.Path().string()}),
              0)
        << m_cli->Err();
    EXPECT_THAT(m_cli->Out(), HasSubstr("ROM areas:\n  N88     crc32 "));
    EXPECT_THAT(m_cli->Out(), HasSubstr("Machine: unknown"));
    EXPECT_THAT(m_cli->Err(), HasSubstr("warning: IE2 (0400) is identical to IE0 (0200): the bank "
                                        "switching of the fourth ROM did not take effect"));
    EXPECT_THAT(m_cli->Err(),
                HasSubstr("warning: KANJI2 (blocks 0800-080F): every byte is FFh: this machine has "
                          "no level 2 kanji ROM; KANJI2 files made from this dump (KANJI2.ROM) "
                          "are not usable"));

    // The same dump, identified again from the files the receive wrote.
    ASSERT_EQ(RunCli({"identify", m_out.Path().string(), "--strict"}), 6) << m_cli->Err();
    EXPECT_THAT(m_cli->Err(), HasSubstr("warning: IE2 (0400) is identical to IE0 (0200)"));
}

TEST_F(IdentifyDumpTest, ReceiveWritesTheMameSetOfTheMachineItIdentified) {
    ServeImages();
    // The machine's own table: its images' hashes under a set of its own.
    const char* rows[][4] = {
        {"n88rom", "v_n88.rom", "0x0000", "0x8000"},
        {"n80rom", "v_n80.rom", "0x0000", "0x8000"},
        {"n88rom", "v_n88_0.rom", "0x8000", "0x2000"},
        {"n88rom", "v_n88_1.rom", "0xa000", "0x2000"},
        {"n88rom", "v_n88_2.rom", "0xc000", "0x2000"},
        {"n88rom", "v_n88_3.rom", "0xe000", "0x2000"},
        {"fdccpu", "v_disk.rom", "0x0000", "0x2000"},
        {"kanji", "kanji1.rom", "0", "0x20000"},
        {"kanji_lv2", "v_kanji2.rom", "0", "0x20000"},
    };
    std::string strTable;
    for (std::size_t i = 0; i < 9; ++i) {
        strTable += std::string("virtual88\tVirtual PC-8801\t") + rows[i][0] + "\t" + rows[i][1] +
                    "\t" + rows[i][2] + "\t" + rows[i][3] + "\t" +
                    FormatCrc32(Crc32Of(m_images[i])) + "\t" + Sha1Of(m_images[i]) + "\t\n";
    }
    strTable += "vdisk\tVirtual disk unit\tvdisk:fdc_rom\tv_disk.rom\t0\t0x2000\t" +
                FormatCrc32(Crc32Of(m_images[6])) + "\t" + Sha1Of(m_images[6]) + "\t\n";
    const std::filesystem::path known = m_served.Path() / "virtual.tsv";
    std::ofstream(known) << strTable;

    ASSERT_EQ(
        RunCli({"receive", "--simulate", "--roms", m_served.Path().string(), "--family", "MAME",
                "--known", known.string(), "--strict", "--out", m_out.Path().string()}),
        0)
        << m_cli->Err();
    EXPECT_THAT(m_cli->Out(), HasSubstr("Machine: Virtual PC-8801 (MAME set virtual88)\n"));
    // Only the set (and the kept blocks): no image file of the other families, and none compared.
    EXPECT_THAT(m_cli->Out(), Not(HasSubstr("files equal")));
    EXPECT_EQ(FilesIn(m_out.Path()),
              (std::vector<std::string>{BLOCK_JOURNAL_NAME, "vdisk", "virtual88"}));
    for (std::size_t i = 0; i < 9; ++i) {
        const std::filesystem::path file =
            m_out.Path() / (i == 6 ? "vdisk" : "virtual88") / rows[i][1];
        EXPECT_EQ(ReadFileBytes(file), m_images[i]) << file;
    }
}

} // namespace
