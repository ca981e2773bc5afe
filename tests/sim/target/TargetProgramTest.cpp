// veltrin-target as a running program: its help, its errors, serving the
// loader until SIGTERM, typing at its keyboard, and a fault that ends it.

#include "tests/sim/target/TargetTestSupport.h"
#include "tests/support/TempDir.h"

#include <csignal>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>

// POSIX leaves this declaration to the program; it hands the child the test's own environment.
extern char** environ;

namespace {

// The program with its standard input, output and error on pipes.
class CTargetProcess {
public:
    explicit CTargetProcess(const std::vector<std::string>& args) {
        int in[2], out[2], err[2];
        if (::pipe(in) != 0 || ::pipe(out) != 0 || ::pipe(err) != 0) {
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
        // The child must not keep the test's ends: holding the write end of its own standard
        // input, it would never see that input end.
        for (const int fd : {in[1], out[0], err[0]}) {
            posix_spawn_file_actions_addclose(&actions, fd);
        }
        // posix_spawn takes pointers to non-const char. They point into args, which outlives the
        // call, so nothing is copied.
        std::vector<char*> argv{const_cast<char*>(VELTRIN_TARGET_PROGRAM)};
        for (const std::string& arg : args) {
            argv.push_back(const_cast<char*>(arg.c_str()));
        }
        argv.push_back(nullptr);
        if (::posix_spawn(&m_pid, VELTRIN_TARGET_PROGRAM, &actions, nullptr, argv.data(),
                          environ) != 0) {
            m_pid = -1;
        }
        // The test then closes its copies of the child's ends. An output write end left open here
        // would keep ReadSome from seeing the end of the output.
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        ::close(err[1]);
        m_hIn = in[1];
        m_hOut = out[0];
        m_hErr = err[0];
    }
    ~CTargetProcess() {
        // Reached with a live pid when a test ends before Wait, so that no process is left behind.
        // The check matters: kill with -1 would signal every process it may reach.
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            Wait();
        }
        for (const int fd : {m_hIn, m_hOut, m_hErr}) {
            ::close(fd);
        }
    }

    // Reads standard output until it holds text (or it ends); all read so far.
    const std::string& ReadOutputUntil(std::string_view text) {
        // Searches all output so far, not just the new part, so text that came with an earlier
        // read is found without waiting.
        while (m_strOut.find(text) == std::string::npos && ReadSome(m_hOut, m_strOut)) {
        }
        return m_strOut;
    }
    void Type(std::string_view keys) {
        ASSERT_EQ(::write(m_hIn, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    }
    void Signal(int nSignal) { ::kill(m_pid, nSignal); }
    // Waits for the end; the exit status, or -1 after a signal.
    int Wait() {
        int nStatus = 0;
        // A signal handled in the test process can interrupt waitpid; the wait is then taken up
        // again.
        while (::waitpid(m_pid, &nStatus, 0) < 0 && errno == EINTR) {
        }
        // Once reaped, the pid may be given to another process, so the destructor must not use it.
        m_pid = -1;
        return WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
    }
    // Everything written to standard output or error, once it has ended.
    std::string AllOutput() {
        // Adds to what ReadOutputUntil has already taken, so the result is the output from the
        // very start.
        while (ReadSome(m_hOut, m_strOut)) {
        }
        return m_strOut;
    }
    std::string AllErrors() {
        // Unlike the output, errors are not kept between calls; a second call gives only what came
        // since.
        std::string strErr;
        while (ReadSome(m_hErr, strErr)) {
        }
        return strErr;
    }

private:
    static bool ReadSome(int fd, std::string& text) {
        pollfd pfd{fd, POLLIN, 0};
        // The timeout is in milliseconds, 30 * 1000, and applies to each read rather than to the
        // whole loop. A closed pipe also ends the poll, and read then returns 0.
        if (::poll(&pfd, 1, static_cast<int>(TARGET_PATIENCE.count() * 1000)) <= 0) {
            return false;
        }
        char buffer[4096];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) {
            return false;
        }
        text.append(buffer, static_cast<std::size_t>(n));
        return true;
    }

    pid_t m_pid = -1;
    int m_hIn = -1;
    int m_hOut = -1;
    int m_hErr = -1;
    std::string m_strOut;
};

std::string FirstLine(const std::string& text) {
    // Without a newline find gives npos, and the whole text is returned.
    return text.substr(0, text.find('\n'));
}

void SendLoader(CPcEnd& pc) {
    const std::string_view text = GetLoaderText();
    pc.Write(text.substr(0, static_cast<std::size_t>(GetLoaderSendLength(text))));
}

TEST(TargetProgram, HelpNamesTheOptionsAndEndsWell) {
    CTargetProcess target({"--help"});
    // Waiting before reading works as long as the help fits in the pipe's buffer; a longer text
    // would block the program in its write, and it would not end.
    EXPECT_EQ(target.Wait(), 0);
    const std::string out = target.AllOutput();
    for (const char* pszOption :
         {"--roms", "--baud", "--seven-bits", "--xon-xoff", "--run", "--seed", "--corrupt-rate",
          "--drop-rate", "--insert-rate", "--stop-after-line", "--abort-at-line",
          "--escape-at-line", "--vanish-at-line", "ESC"}) {
        EXPECT_NE(out.find(pszOption), std::string::npos) << pszOption;
    }
}

TEST(TargetProgram, WrongCommandLinesAreUsageErrors) {
    // The first argument is the option that the error must name: three have a value that is
    // refused, the last is an unknown option.
    const std::vector<std::string> cases[] = {
        {"--baud", "300"}, {"--drop-rate", "1.5"}, {"--abort-at-line", "0"}, {"--frobnicate"}};
    for (const auto& args : cases) {
        CTargetProcess target(args);
        EXPECT_EQ(target.Wait(), 2) << args[0];
        EXPECT_NE(target.AllErrors().find(args[0]), std::string::npos) << args[0];
    }
}

TEST(TargetProgram, RomFileOfTheWrongSizeStopsItWithTheFilesName) {
    CTempDir dir;
    // The temporary stream is destroyed at the end of this statement, so the 9 bytes are in the
    // file before the program starts.
    std::ofstream(dir.Path() / "N88.ROM") << "too short";
    CTargetProcess target({"--roms", dir.Path().string()});
    EXPECT_EQ(target.Wait(), 1);
    const std::string errors = target.AllErrors();
    EXPECT_NE(errors.find("N88.ROM: 9 bytes"), std::string::npos) << errors;
    EXPECT_NE(errors.find("32768"), std::string::npos) << errors;
}

TEST(TargetProgram, ServesTheLoaderStartedFromItsKeyboardUntilSigterm) {
    CTargetProcess target({"--seven-bits", "--xon-xoff"});
    // The program prints the path of its line first; more output may come in the same read, hence
    // FirstLine.
    const std::string path = FirstLine(target.ReadOutputUntil("\n"));
    CPcEnd pc;
    ASSERT_TRUE(pc.Open(path)) << path;
    SendLoader(pc);
    target.ReadOutputUntil("(beep)\n"); // the text has been taken in
    target.Type("RUN\n");
    // The beep is the one from the text's last line. Searching for the joined text also checks
    // that nothing stands between the prompt, the beep and the start.
    EXPECT_NE(target.ReadOutputUntil("Waiting...\n").find("Ok\n(beep)\nInitializing...\n"),
              std::string::npos);

    pc.Write(HeaderLine(0x0100));
    // The program was started without --roms, so a default CPc88Roms must hold the same bytes.
    const std::string expected = BlockText(0x0100, CPc88Roms().GetBlock(0x0100));
    EXPECT_EQ(pc.Read(expected.size()), expected);

    target.Signal(SIGTERM);
    // Status 0 shows that the program handled the signal and ended by itself; death by the signal
    // would give -1.
    EXPECT_EQ(target.Wait(), 0);
    pc.ReadToHangUp();
    EXPECT_TRUE(pc.HasHungUp());
}

TEST(TargetProgram, VanishFaultClosesTheLineAndEndsIt) {
    CTargetProcess target({"--run", "--vanish-at-line", "2"});
    const std::string path = FirstLine(target.ReadOutputUntil("\n"));
    CPcEnd pc;
    ASSERT_TRUE(pc.Open(path)) << path;
    SendLoader(pc);
    target.ReadOutputUntil("Waiting...\n");
    pc.Write(HeaderLine(0x0000));
    EXPECT_EQ(pc.ReadToHangUp(), HeaderLine(0x0000));
    EXPECT_TRUE(pc.HasHungUp());
    // A vanish that was asked for is a normal end: status 0, with a note on standard error.
    EXPECT_EQ(target.Wait(), 0);
    EXPECT_NE(target.AllErrors().find("vanished at line 2"), std::string::npos);
}

} // namespace
