// veltrin-cli as a user runs it: every exit path, and the receive and send
// commands over a pseudo-terminal on which the test plays the target machine.

#include "VeltrinVersion.h"
#include "cli/LoaderCommands.h"
#include "rom/BlockJournal.h"
#include "tests/serial/SerialTestSupport.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/IndependentImage.h"
#include "tests/support/ProtocolText.h"
#include "tests/support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <functional>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

std::vector<std::string> FilesIn(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

ByteVector ReadFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return ByteVector(std::istreambuf_iterator<char>(file), {});
}

class CliProcessTest : public ::testing::Test {
protected:
    // Starts veltrin-cli with args.
    void Start(std::vector<std::string> args) {
        args.insert(args.begin(), VELTRIN_CLI_PATH);
        ASSERT_TRUE(m_cli.Start(args));
    }
    int Run(std::vector<std::string> args) {
        Start(std::move(args));
        return m_cli.Wait();
    }

    // Reads the next request from the line: "ROM:" and four digits. As the
    // standard loader, the test passes over a fast request ("FAST:" and four
    // digits) unanswered, and the PC then asks with "ROM:".
    RomBlockCode ReadRequest() {
        std::string strRequest = m_pty.Read(10);
        if (strRequest.starts_with("FAST:")) {
            strRequest += m_pty.Read(21 - strRequest.size());
            strRequest.erase(0, 11);
        }
        EXPECT_EQ(strRequest.substr(0, 4), "ROM:") << strRequest;
        EXPECT_EQ(strRequest.substr(8), "\r\n") << strRequest;
        return static_cast<RomBlockCode>(std::stoul(strRequest.substr(4, 4), nullptr, 16));
    }

    CTempDir m_dir;
    CPtyPair m_pty;
    CChildProcess m_cli;
};

struct CExitPath {
    const char* pszName;
    std::vector<std::string> args; // "DIR" stands for the test's folder
    int nStatus;
    const char* pszOut; // a part of standard output; empty: nothing there; null: not checked
    const char* pszErr; // a part of standard error; "DIR" as in args
};

class CliExitPathTest : public CliProcessTest, public ::testing::WithParamInterface<CExitPath> {};

TEST_P(CliExitPathTest, EndsWithItsStatus) {
    const auto inDir = [this](std::string strText) {
        if (const std::size_t nPos = strText.find("DIR"); nPos != std::string::npos) {
            strText.replace(nPos, 3, m_dir.Path().string());
        }
        return strText;
    };
    std::vector<std::string> args;
    for (const std::string& strArg : GetParam().args) {
        args.push_back(inDir(strArg));
    }

    EXPECT_EQ(Run(args), GetParam().nStatus) << m_cli.Err();

    const char* pszOut = GetParam().pszOut;
    if (pszOut != nullptr && *pszOut == '\0') {
        EXPECT_THAT(m_cli.Out(), IsEmpty());
    } else if (pszOut != nullptr) {
        EXPECT_THAT(m_cli.Out(), HasSubstr(pszOut));
    }
    EXPECT_THAT(m_cli.Err(), HasSubstr(inDir(GetParam().pszErr)));
}

INSTANTIATE_TEST_SUITE_P(
    Smoke, CliExitPathTest,
    ::testing::Values(
        CExitPath{"Help", {"--help"}, 0, "5    file: an output file", ""},
        CExitPath{"Version", {"--version"}, 0, "veltrin-cli " VELTRIN_CLI_VERSION "\n", ""},
        CExitPath{"Ports", {"ports"}, 0, nullptr, ""}, // what it lists depends on the machine
        CExitPath{"BadOption", {"receive", "--colour"}, 2, "", "--colour"},
        CExitPath{"NoLine", {"send-loader"}, 2, "", "choose the line"},
        CExitPath{"MissingDevice",
                  {"receive", "--device", "DIR/ttyNONE", "--all", "--out", "DIR"},
                  3,
                  "",
                  "DIR/ttyNONE"},
        CExitPath{"MissingDeviceForTheLoader",
                  {"send-loader", "--device", "/dev/ttyNONE"},
                  3,
                  "",
                  "/dev/ttyNONE"},
        // A new folder is made, inside one that exists: a mistyped path is no tree.
        CExitPath{"NewFolder",
                  {"receive", "--device", "/dev/ttyNONE", "--all", "--out", "DIR/roms"},
                  3,
                  "",
                  "/roms: folder created"},
        CExitPath{"MissingParentFolder",
                  {"receive", "--device", "/dev/ttyNONE", "--all", "--out", "DIR/no/roms"},
                  5,
                  "",
                  "/no/roms: the folder does not exist, nor does DIR/no to create it in"},
        CExitPath{"LoaderIntoAMissingFolder",
                  {"loader", "-o", "DIR/missing/loader.bas"},
                  5,
                  "",
                  "/missing/loader.bas: cannot write: No such file or directory"},
        CExitPath{"LoaderOntoAFolder", {"loader", "-o", "DIR"}, 5, "", "DIR: cannot write: Is a "},
        // The ROMs the virtual PC-8801 would serve are wrong: no file was written.
        CExitPath{"MissingRomFolder",
                  {"receive", "--simulate", "--roms", "DIR/none", "--all", "--out", "DIR"},
                  3,
                  "",
                  "virtual PC-8801: DIR/none"}),
    [](const auto& testInfo) { return std::string(testInfo.param.pszName); });

TEST_F(CliProcessTest, LoaderWritesTheTextAsItIsSent) {
    EXPECT_EQ(Run({"loader"}), 0) << m_cli.Err();
    EXPECT_EQ(m_cli.Out(), GetLoaderSendText());

    const std::filesystem::path file = m_dir.Path() / "loader.bas";
    EXPECT_EQ(Run({"loader", "-o", file.string()}), 0) << m_cli.Err();
    const ByteVector bytes = ReadFile(file);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), GetLoaderSendText());
}

TEST_F(CliProcessTest, LoaderToDashWritesStandardOutput) {
    const bool bDashThere = std::filesystem::exists("-");
    EXPECT_EQ(Run({"loader", "-o", "-"}), 0) << m_cli.Err();
    EXPECT_EQ(m_cli.Out(), GetLoaderSendText());
    if (!bDashThere) {
        EXPECT_FALSE(std::filesystem::exists("-")) << "a file named - was written";
    }
}

// A FIFO, or a link to one, stands for a device such as /dev/null or
// /dev/stdout (which only root could see replaced): written into, never
// replaced by a plain file.
TEST_F(CliProcessTest, LoaderWritesIntoAFifoOrALinkToOneAndLeavesThemInPlace) {
    const std::filesystem::path fifo = m_dir.Path() / "fifo";
    const std::filesystem::path link = m_dir.Path() / "link";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_symlink(fifo, link);
    for (const std::filesystem::path& target : {fifo, link}) {
        // Open for reading first, so that the writer's open does not wait.
        const int fd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(Run({"loader", "-o", target.string()}), 0) << m_cli.Err();
        std::string strRead(GetLoaderSendText().size() + 1, '\0');
        const ssize_t n = ::read(fd, strRead.data(), strRead.size());
        ::close(fd);
        strRead.resize(static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
        EXPECT_EQ(strRead, GetLoaderSendText()) << target;
        EXPECT_TRUE(std::filesystem::is_fifo(std::filesystem::symlink_status(fifo))) << target;
        EXPECT_TRUE(std::filesystem::is_symlink(std::filesystem::symlink_status(link))) << target;
    }
    EXPECT_THAT(FilesIn(m_dir.Path()), testing::ElementsAre("fifo", "link"));
}

// The trace is a file like the others: opened only once the line is, a
// read-only file left whole, and a FIFO never holds the dump up.
TEST_F(CliProcessTest, ATraceIsOpenedOnceTheLineIsAndRefusesAReadOnlyFile) {
    const std::filesystem::path kept = m_dir.Path() / "KANJI1.ROM";
    std::ofstream(kept) << "keep";
    std::filesystem::permissions(kept, std::filesystem::perms::owner_read);
    const std::string strNoDevice = (m_dir.Path() / "ttyNOPE").string();
    EXPECT_EQ(Run({"receive", "--device", strNoDevice, "--file", "N88.ROM", "--out",
                   m_dir.Path().string(), "--trace", kept.string()}),
              3);
    EXPECT_THAT(m_cli.Err(), HasSubstr(strNoDevice));
    EXPECT_EQ(Run({"receive", "--simulate", "--file", "N88.ROM", "--out", m_dir.Path().string(),
                   "--trace", kept.string()}),
              5);
    EXPECT_THAT(m_cli.Err(), HasSubstr(kept.string() + ": cannot write: Permission denied "
                                                       "(read-only file)"));
    EXPECT_EQ(ReadFile(kept), (ByteVector{'k', 'e', 'e', 'p'}));
}

TEST_F(CliProcessTest, ATraceIntoAFifoNeverHoldsTheDumpUp) {
    const std::filesystem::path fifo = m_dir.Path() / "trace.fifo";
    const std::filesystem::path out = m_dir.Path() / "out";
    std::filesystem::create_directory(out);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::vector<std::string> args = {"receive", "--simulate", "--file",  "PC88.ROM",
                                           "--out",   out.string(), "--trace", fifo.string()};

    // Nobody reads: refused at once rather than waiting in open.
    EXPECT_EQ(Run(args), 5);
    EXPECT_THAT(m_cli.Err(), HasSubstr(fifo.string() + ": cannot write: no program reads from it"));
    EXPECT_THAT(FilesIn(out), IsEmpty());

    // A reader that stops after the first bytes: the dump goes on, and the
    // run ends saying that the trace is incomplete.
    const int fd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(Run(args), 12) << m_cli.Err();
    ::close(fd);
    const std::string strFailure = fifo.string() + ": cannot write: its reader does not keep up; "
                                                   "the trace stopped there and is incomplete";
    EXPECT_THAT(m_cli.Err(), HasSubstr(strFailure));
    EXPECT_EQ(m_cli.Err().find(strFailure), m_cli.Err().rfind(strFailure)) << "told once";
    EXPECT_THAT(m_cli.Out(), HasSubstr("/PC88.ROM  114688 bytes  crc32 "));
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
}

TEST_F(CliProcessTest, SendLoaderPutsTheTextOnTheLine) {
    ASSERT_TRUE(m_pty.IsValid());
    Start({"send-loader", "--device", m_pty.SlavePath()});

    const std::string_view text = GetLoaderSendText();
    EXPECT_EQ(m_pty.Read(text.size()), text);
    EXPECT_EQ(m_cli.Wait(), 0) << m_cli.Err();
    EXPECT_EQ(m_cli.Out(), "loader sent: " + std::to_string(text.size()) + " bytes to " +
                               m_pty.SlavePath() + "\n");
}

TEST_F(CliProcessTest, ReceiveWritesTheFilesAndListsThem) {
    ASSERT_TRUE(m_pty.IsValid());
    Start({"receive", "--device", m_pty.SlavePath(), "--family", "P88SR", "--out",
           m_dir.Path().string()});

    for (int i = 0; i < 14; ++i) {
        m_pty.Write(BlockText(ReadRequest()));
    }

    ASSERT_EQ(m_cli.Wait(), 0) << m_cli.Err();
    EXPECT_THAT(FilesIn(m_dir.Path()),
                testing::ElementsAre(".veltrin-blocks", "PC88.FNT", "PC88.ROM"));
    for (const RomFileType type : {9u, 10u}) {
        EXPECT_EQ(ReadFile(m_dir.Path() / GetRomFileName(type)),
                  IndependentImage(CPatternAreas(), type))
            << GetRomFileName(type);
    }
    EXPECT_THAT(m_cli.Out(), HasSubstr("/PC88.ROM  114688 bytes  crc32 "));
    EXPECT_THAT(m_cli.Out(), HasSubstr("/PC88.FNT  6144 bytes  crc32 "));
}

TEST_F(CliProcessTest, CtrlCSendsAbortAndWritesNothing) {
    ASSERT_TRUE(m_pty.IsValid());
    Start({"receive", "--device", m_pty.SlavePath(), "--file", "8801-4TH.ROM", "--out",
           m_dir.Path().string()});
    const RomBlockCode nCode = ReadRequest();
    m_pty.Write(HeaderLine(nCode) + DataLines(PatternBlock(nCode), 0, 160));

    m_cli.Signal(SIGINT);

    EXPECT_EQ(m_pty.Read(7), "ABORT\r\n");
    m_pty.Write("ABORT\r\n"); // the loader's answer once its data line is out
    EXPECT_EQ(m_cli.Wait(), 130) << m_cli.Err();
    EXPECT_THAT(m_cli.Err(), HasSubstr("interrupted at block 0200 (IE0); ABORT sent"));
    EXPECT_THAT(FilesIn(m_dir.Path()), IsEmpty());
}

// The pty master in packet mode: each read starts with a control byte, 0
// before data, or the state of the slave's output (TIOCPKT_STOP when an XOFF
// from this side holds it): a positive sign that the hold has begun.
class CPacketReader {
public:
    explicit CPacketReader(int nMaster) : m_nMaster(nMaster) {
        int nOn = 1;
        m_bValid = ::ioctl(m_nMaster, TIOCPKT, &nOn) == 0;
    }
    bool IsValid() const { return m_bValid; }

    // Reads until pred holds; false once the patience has run out.
    bool ReadUntil(const std::function<bool()>& pred) {
        const auto deadline = std::chrono::steady_clock::now() + TEST_PATIENCE;
        while (!pred()) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            pollfd fd{m_nMaster, POLLIN, 0};
            char buffer[4096];
            const ssize_t n =
                ::poll(&fd, 1, 100) > 0 ? ::read(m_nMaster, buffer, sizeof buffer) : 0;
            if (n <= 0) {
                continue;
            }
            if (buffer[0] == TIOCPKT_DATA) {
                m_strData.append(buffer + 1, static_cast<std::size_t>(n - 1));
            } else if ((buffer[0] & TIOCPKT_STOP) != 0) {
                m_bHeld = true;
            }
        }
        return true;
    }

    bool m_bHeld = false;  // an XOFF has held the slave's output
    std::string m_strData; // what the slave sent

private:
    int m_nMaster;
    bool m_bValid = false;
};

// Ctrl-C while the machine holds our output with XOFF: the "ABORT" must get
// past the hold, in each command that can be waiting for a block then.
struct CHeldCase {
    const char* pszName;
    std::vector<std::string> args; // after --device
    bool bKeptBlock0000;           // the folder's journal keeps block 0000: a resume checks it
    const char* pszSaid;
};

class CliHeldOutputTest : public CliProcessTest, public ::testing::WithParamInterface<CHeldCase> {};

TEST_P(CliHeldOutputTest, CtrlCGetsTheAbortPastTheHold) {
    const CHeldCase& row = GetParam();
    ASSERT_TRUE(m_pty.IsValid());
    if (row.bKeptBlock0000) {
        const ByteVector journal = EncodeBlockJournal({{0x0000, PatternBlock(0x0000)}});
        std::ofstream(m_dir.Path() / BLOCK_JOURNAL_NAME, std::ios::binary)
            .write(reinterpret_cast<const char*>(journal.data()),
                   static_cast<std::streamsize>(journal.size()));
    }
    std::vector<std::string> args = {row.args[0], "--device", m_pty.SlavePath()};
    args.insert(args.end(), row.args.begin() + 1, row.args.end());
    if (args[0] == "receive") {
        args.insert(args.end(), {"--out", m_dir.Path().string()});
    }
    Start(args);
    const RomBlockCode nCode = ReadRequest();
    CPacketReader line(m_pty.Master());
    ASSERT_TRUE(line.IsValid());
    m_pty.Write(HeaderLine(nCode) + DataLines(PatternBlock(nCode), 0, 32) + "\x13");
    ASSERT_TRUE(line.ReadUntil([&] { return line.m_bHeld; })) << "the XOFF took no hold";

    m_cli.Signal(SIGINT);

    EXPECT_TRUE(line.ReadUntil([&] {
        return line.m_strData.find("ABORT\r\n") != std::string::npos;
    })) << "sent: "
        << line.m_strData;
    m_pty.Write("ABORT\r\n"); // the loader's answer
    EXPECT_EQ(m_cli.Wait(), 130) << m_cli.Err();
    EXPECT_THAT(m_cli.Err(), HasSubstr(row.pszSaid));
}

INSTANTIATE_TEST_SUITE_P(
    Commands, CliHeldOutputTest,
    ::testing::Values(CHeldCase{"Receive",
                                {"receive", "--file", "DISK.ROM", "--timeout", "0"},
                                false,
                                "interrupted at block 0600 (SUB); ABORT sent"},
                      CHeldCase{
                          "Check", {"check", "--timeout", "0"}, false, "interrupted; ABORT sent"},
                      CHeldCase{"ResumeCheck",
                                {"receive", "--file", "N88.ROM", "--timeout", "0"},
                                true,
                                "interrupted while checking block 0000 (N88); ABORT sent"}),
    RowName<CHeldCase>);

TEST_F(CliProcessTest, ABadChecksumWithoutRetriesEndsWithTheTransferStatus) {
    ASSERT_TRUE(m_pty.IsValid());
    Start({"receive", "--device", m_pty.SlavePath(), "--file", "DISK.ROM", "--retries", "0",
           "--out", m_dir.Path().string()});
    const RomBlockCode nCode = ReadRequest();
    const ByteVector block = PatternBlock(nCode);
    m_pty.Write(HeaderLine(nCode) + DataLines(block) + HexByte(CheckSumOf(block) ^ 1) + "\r\n");

    EXPECT_EQ(m_pty.Read(7), "ABORT\r\n");
    EXPECT_EQ(m_cli.Wait(), 4) << m_cli.Err();
    EXPECT_THAT(m_cli.Err(), HasSubstr(m_pty.SlavePath() + ": block 0600 (SUB): bad checksum"));
    EXPECT_THAT(FilesIn(m_dir.Path()), IsEmpty());
}

// Bytes at another speed on a real tty: an XOFF among them stops our output
// in the kernel, yet the requests had left before it came, so the receive
// blames the speed, never our output.
class CliWrongSpeedTest : public CliProcessTest,
                          public ::testing::WithParamInterface<const char*> {};

TEST_P(CliWrongSpeedTest, TheReceiveNamesTheSpeedWithTheCheckStatus) {
    ASSERT_TRUE(m_pty.IsValid());
    Start({"receive", "--device", m_pty.SlavePath(), "--file", "DISK.ROM", "--retries", "1",
           "--timeout", "0.3", "--out", m_dir.Path().string()});
    for (int nAnswer = 0; nAnswer < 2; ++nAnswer) {
        EXPECT_EQ(ReadRequest(), 0x0600);
        m_pty.Write(GetParam());
        EXPECT_EQ(m_pty.Read(7), "ABORT\r\n");
    }

    EXPECT_EQ(m_cli.Wait(), 9) << m_cli.Err();
    EXPECT_THAT(m_cli.Err(), HasSubstr("the speeds probably differ"));
    EXPECT_THAT(m_cli.Err(), ::testing::Not(HasSubstr("held")));
}

INSTANTIATE_TEST_SUITE_P(Noise, CliWrongSpeedTest,
                         ::testing::Values("\xD2\x8F\x13\xE6~x\xFE\x86\xF3\x92",
                                           "\xD2\x8F\x13\xE6\r\n~x\xFE\x86\xF3\x92"));

TEST_F(CliProcessTest, TheLineVanishingEndsWithTheDeviceStatus) {
    ASSERT_TRUE(m_pty.IsValid());
    Start({"receive", "--device", m_pty.SlavePath(), "--file", "DISK.ROM", "--out",
           m_dir.Path().string()});
    const RomBlockCode nCode = ReadRequest();
    m_pty.Write(HeaderLine(nCode));

    m_pty.CloseMaster();

    EXPECT_EQ(m_cli.Wait(), 3) << m_cli.Err();
    EXPECT_THAT(m_cli.Err(), HasSubstr(m_pty.SlavePath()));
    EXPECT_THAT(FilesIn(m_dir.Path()), IsEmpty());
}

} // namespace
