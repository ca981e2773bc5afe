// Whole dumps as a user makes them: veltrin-cli sends the loader to the
// virtual PC-8801, which takes it in, runs it and beeps three times; then
// veltrin-cli receives, and the files must equal what the machine's ROMs give.

#include "tests/e2e/E2eSupport.h"
#include "tests/support/ChildProcess.h"

#include <gmock/gmock.h>

using ::testing::HasSubstr;

namespace {

class WholeDumpTest : public ::testing::Test {
protected:
    int RunCli(std::vector<std::string> args) {
        args.insert(args.begin(), VELTRIN_CLI_PATH);
        m_cli.emplace();
        if (!m_cli->Start(args)) {
            return -1;
        }
        return m_cli->Wait();
    }

    // The loader sent by veltrin-cli, taken in and running.
    void SendLoader(CTargetSession& session) {
        ASSERT_TRUE(session.IsStarted()) << session.GetError();
        ASSERT_EQ(RunCli({"send-loader", "--device", session.GetLinePath()}), 0) << m_cli->Err();
        ASSERT_TRUE(session.WaitUntilReady()) << session.Target().GetStatus().strScreen;
    }

    CTempDir m_out;
    std::optional<CChildProcess> m_cli;
};

TEST_F(WholeDumpTest, AllFifteenFilesEqualTheImagesOfTheMachinesRoms) {
    CTargetSession session;
    SendLoader(session);

    ASSERT_EQ(RunCli({"receive", "--device", session.GetLinePath(), "--all", "--out",
                      m_out.Path().string(), "--retries", "0"}),
              0)
        << m_cli->Err();

    for (RomFileType type = 0; type < ROM_FILE_TYPE_COUNT; ++type) {
        const std::filesystem::path file = m_out.Path() / GetRomFileName(type);
        EXPECT_EQ(ReadFileBytes(file), IndependentImage(session.Target().GetRoms(), type)) << file;
        EXPECT_THAT(m_cli->Out(), HasSubstr(file.string() + "  " +
                                            std::to_string(GetRomFileSize(type)) + " bytes"));
    }
}

TEST_F(WholeDumpTest, AFolderOfImagesServedByTheTargetComesBackByteForByte) {
    // Files of the "M88" family, one per ROM area, with content unlike the synthetic ROMs.
    CTempDir served;
    std::mt19937 random(8801);
    std::vector<ByteVector> images;
    for (RomFileType type = 0; type <= 8; ++type) {
        ByteVector image(static_cast<std::size_t>(GetRomFileSize(type)));
        for (std::uint8_t& byte : image) {
            byte = static_cast<std::uint8_t>(random());
        }
        WriteFileBytes(served.Path() / GetRomFileName(type), image);
        images.push_back(std::move(image));
    }
    CTargetSession session({}, served.Path());
    SendLoader(session);

    ASSERT_EQ(RunCli({"receive", "--device", session.GetLinePath(), "--family", "M88", "--out",
                      m_out.Path().string()}),
              0)
        << m_cli->Err();

    for (RomFileType type = 0; type <= 8; ++type) {
        EXPECT_EQ(ReadFileBytes(m_out.Path() / GetRomFileName(type)), images[type])
            << GetRomFileName(type);
    }
}

TEST_F(WholeDumpTest, RetriesOvercomeALowRateOfCorruptedBytes) {
    CLineFaultOptions faults;
    faults.nSeed = 7;
    faults.dCorruptRate = 5e-6; // a few bytes in a whole dump
    CTargetSession session(faults);
    SendLoader(session);

    ASSERT_EQ(RunCli({"receive", "--device", session.GetLinePath(), "--all", "--out",
                      m_out.Path().string(), "--retries", "3"}),
              0)
        << m_cli->Err();

    EXPECT_THAT(m_cli->Err(), HasSubstr("; requesting it again (retry 1 of 3)"));
    for (RomFileType type = 0; type < ROM_FILE_TYPE_COUNT; ++type) {
        EXPECT_EQ(ReadFileBytes(m_out.Path() / GetRomFileName(type)),
                  IndependentImage(session.Target().GetRoms(), type))
            << GetRomFileName(type);
    }
}

// What scripts/run does: the virtual PC-8801 started by veltrin-cli itself.
TEST_F(WholeDumpTest, TheMainJobOnTheVirtualMachine) {
    ASSERT_EQ(RunCli({"receive", "--simulate", "--all", "--out", m_out.Path().string()}), 0)
        << m_cli->Err();

    EXPECT_THAT(m_cli->Err(), HasSubstr("virtual PC-8801: took the loader in, ran it and beeped "
                                        "three times"));
    EXPECT_THAT(m_cli->Out(),
                HasSubstr("all 15 files equal the images built from the virtual PC-8801's ROMs"));
    EXPECT_EQ(FilesIn(m_out.Path()).size(), 15u + 1); // and the block journal
    // The message above rests on the system's own image builder; these do not.
    for (RomFileType type = 0; type < ROM_FILE_TYPE_COUNT; ++type) {
        EXPECT_EQ(ReadFileBytes(m_out.Path() / GetRomFileName(type)),
                  IndependentImage(CPc88Roms(), type))
            << GetRomFileName(type);
    }
}

// The folder is checked before anything is requested: a clear error, and the
// old files exactly as they were.
TEST_F(WholeDumpTest, AnOutputFolderThatCannotTakeTheFilesFailsAtOnce) {
    const std::filesystem::path readOnlyDir = m_out.Path() / "read-only";
    std::filesystem::create_directory(readOnlyDir);
    WriteFileBytes(readOnlyDir / "N88.ROM", ByteVector{'o', 'l', 'd'});
    std::filesystem::permissions(readOnlyDir, std::filesystem::perms::owner_read |
                                                  std::filesystem::perms::owner_exec);
    const std::filesystem::path readOnlyFileDir = m_out.Path() / "read-only-file";
    std::filesystem::create_directory(readOnlyFileDir);
    WriteFileBytes(readOnlyFileDir / "DISK.ROM", ByteVector{'o', 'l', 'd'});
    std::filesystem::permissions(readOnlyFileDir / "DISK.ROM", std::filesystem::perms::owner_read);

    struct CCase {
        std::filesystem::path dir;
        std::string strError;
    };
    const CCase cases[] = {
        {readOnlyDir, readOnlyDir.string() + ": cannot write into it: "},
        {readOnlyFileDir,
         (readOnlyFileDir / "DISK.ROM").string() + ": cannot write: read-only file"},
        {m_out.Path() / "missing" / "roms",
         (m_out.Path() / "missing" / "roms").string() + ": the folder does not exist"},
    };
    for (const CCase& c : cases) {
        EXPECT_EQ(RunCli({"receive", "--simulate", "--family", "M88", "--out", c.dir.string()}), 5)
            << c.dir;
        EXPECT_THAT(m_cli->Err(), HasSubstr(c.strError));
    }
    EXPECT_EQ(FilesIn(readOnlyDir), std::vector<std::string>{"N88.ROM"});
    EXPECT_EQ(ReadFileBytes(readOnlyDir / "N88.ROM"), ByteVector({'o', 'l', 'd'}));
    EXPECT_EQ(FilesIn(readOnlyFileDir), std::vector<std::string>{"DISK.ROM"});
    EXPECT_EQ(ReadFileBytes(readOnlyFileDir / "DISK.ROM"), ByteVector({'o', 'l', 'd'}));
    EXPECT_FALSE(std::filesystem::exists(m_out.Path() / "missing"));
}

} // namespace
