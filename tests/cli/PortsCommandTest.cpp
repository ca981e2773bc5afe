// The ports command over a fake sysfs, /dev and /proc tree: the facts and
// warnings for each kind of adapter, the same as JSON (checked by python3's
// parser), and the one-line latency warning before a real device is used.

#include "cli/PortsCommand.h"
#include "cli/AdapterWarning.h"
#include "tests/serial/FakeSerialTree.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <sys/stat.h>

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// SetUp plugs a fixed set of adapters into the fake tree for each test, and the commands see them
// only through m_tree.Scan(). Changing a device here changes the expectations of the text, JSON
// and warning tests together.
class PortsCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        namespace fs = std::filesystem;
        // Only this device is given a latency timer, the 16 at the end. The others leave it out,
        // so the JSON shows None for them and the latency warning stays silent.
        m_tree.AddUsbSerial("ttyUSB0", "1-1", "0403", "6001", "ftdi_sio", "FT232R USB UART", 16);
        // A relative link target is resolved from the folder that holds the link, so this climbs
        // two levels from the by-id folder.
        fs::create_symlink("../../ttyUSB0",
                           m_tree.Scan().byIdDir / "usb-FTDI_FT232R_USB_UART_A5-if00-port0");
        m_tree.AddUsbSerial("ttyUSB1", "1-2", "1a86", "7523", "ch341-uart", "USB Serial");
        // The quotes in this product name are deliberate: a JSON string that carries it must
        // escape them, or the parser rejects the text.
        m_tree.AddUsbSerial("ttyUSB2", "1-3", "067b", "2303", "pl2303", "USB-Serial \"Ctrl\"");
        m_tree.AddAcm("ttyACM0", "1-5", "2341", "0043", "Arduino", "85");
        m_tree.AddUart("ttyS0", m_tree.Root() / "sys/devices/pnp0/00:05", "pnp", "serial", "4");
        m_tree.AddUart("ttyS1", m_tree.Root() / "sys/devices/platform/serial8250", "platform",
                       "serial8250", "0"); // a phantom: no UART behind it
        m_tree.AddHolder(4242, "minicom", "ttyACM0");
        // Mode 0666 opens these four to everybody, whatever the umask, so the made-up user below
        // is refused ttyUSB1 alone.
        for (const char* pszName : {"ttyUSB0", "ttyUSB2", "ttyACM0", "ttyS0"}) {
            fs::permissions(m_tree.Root() / "dev" / pszName, fs::perms(0666));
        }
        // ttyUSB1 is for its owner and group only. The scan runs as a user who
        // is neither, whoever runs the test: no chown, which needs root.
        fs::permissions(m_tree.Root() / "dev/ttyUSB1", fs::perms(0660));
        // A failed assertion here is fatal in SetUp, so the test body does not run with an
        // identity made from an unfilled struct.
        struct stat node {};
        ASSERT_EQ(::stat((m_tree.Root() / "dev/ttyUSB1").c_str(), &node), 0);
        // One more than the file's own ids can match neither. With owner 1000 and group 1000 the
        // scan runs as user 1001 in group 1001, so only the last digit of 0660 applies, which
        // grants nothing. It also holds under root, where 0 becomes 1.
        m_tree.Scan().identity = {node.st_uid + 1, {node.st_gid + 1}};
    }

    // Returns standard output alone. The exit code is checked with EXPECT because ASSERT cannot be
    // used in a function that returns a value.
    std::string List(bool bJson) {
        std::ostringstream out;
        std::ostringstream err;
        CConsole console(out, err, false);
        EXPECT_EQ(ListPorts(console, bJson, m_tree.Scan()), ExitCode::Success);
        return out.str();
    }

    CFakeSerialTree m_tree;
};

TEST_F(PortsCommandTest, ListsEachDeviceWithItsChipAndWarnings) {
    const std::string strText = List(false);
    const std::string strDev = (m_tree.Root() / "dev").string();

    // The match runs across line ends, so it fixes the order of the lines as well as their text.
    // It stops before the link's path, whose end is checked next.
    EXPECT_THAT(strText, HasSubstr(strDev + "/ttyUSB0: FT232R USB UART (USB 0403:6001, ftdi_sio)\n"
                                            "    chip: FTDI\n"
                                            "    stable name: "));
    EXPECT_THAT(strText, HasSubstr("usb-FTDI_FT232R_USB_UART_A5-if00-port0\n"));
    EXPECT_THAT(strText,
                HasSubstr("    warning: the FTDI latency timer is 16 ms, so short replies "
                          "are held up to 16 ms; set it to 1 ms with: echo 1 | sudo tee " +
                          (m_tree.Scan().usbSerialDir / "ttyUSB0/latency_timer").string()));
    // With the warning directly after the chip, no stable name or serial number may stand between
    // them. The text stops at the colon because the advice depends on the group of whoever runs
    // the test.
    EXPECT_THAT(strText, HasSubstr("chip: CH340/CH341\n    warning: this user may not open it: "));
    EXPECT_THAT(strText, HasSubstr("chip: PL2303"));
    EXPECT_THAT(strText, HasSubstr("chip: CDC-ACM\n    serial number: 85\n    warning: in use by "
                                   "minicom (pid 4242)"));
    EXPECT_THAT(strText, HasSubstr(strDev + "/ttyS0: COM1 (serial)\n    chip: on-board 16550\n"));
    EXPECT_THAT(strText, Not(HasSubstr("ttyS1")));
}

// The advice for a device this user may not open names a group only when
// joining it gives access, never root's (whose members are administrators).
TEST(PortWarningsTest, NameAGroupOnlyWhenJoiningItHelps) {
    const struct {
        const char* pszGroup;
        bool bGroupReadWrite;
        const char* pszWarning;
    } rows[] = {
        {"dialout", true,
         "this user may not open it: join the group dialout (sudo usermod -aG dialout $USER)"},
        {"root", true, "this user may not open it: an administrator must grant access"},
        {"dialout", false, "this user may not open it: an administrator must grant access"},
    };
    for (const auto& row : rows) {
        // Only the three fields that matter are set; the rest keep their defaults, which must give
        // no warning of their own for the count of one to hold.
        CSerialPortInfo port;
        port.bMayOpen = false;
        port.strGroup = row.pszGroup;
        port.bGroupReadWrite = row.bGroupReadWrite;
        const std::vector<std::string> warnings = GetPortWarnings(port);
        // Fatal, because the next lines read warnings[0].
        ASSERT_EQ(warnings.size(), 1U) << row.pszGroup;
        EXPECT_THAT(warnings[0], HasSubstr(row.pszWarning));
        // The command and the word "join" must come together: both in the first row, neither in
        // the other two. The substring check alone would miss a usermod command added after the
        // expected text.
        EXPECT_EQ(warnings[0].find("usermod") != std::string::npos,
                  std::string_view(row.pszWarning).find("join") != std::string_view::npos);
    }
}

TEST_F(PortsCommandTest, JsonParsesAndCarriesTheSameFacts) {
    const std::string strJson = List(true);
    const std::filesystem::path file = m_tree.Root() / "ports.json";
    CFakeSerialTree::WriteFile(file, strJson);
    // python3 reads the text and prints a digest of it; it fails on invalid JSON.
    const std::string strCommand =
        "python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); "
        "print(\";\".join(\"%s,%s,%s,%s,%s\" % (p[\"name\"], p[\"chip\"], p[\"latency_timer_ms\"], "
        "p[\"may_open\"], [h[\"name\"] for h in p[\"held_by\"]]) for p in d))' " +
        file.string();
    FILE* pPipe = ::popen(strCommand.c_str(), "r");
    ASSERT_NE(pPipe, nullptr);
    std::string strDigest;
    char buffer[512];
    // fgets returns at most 511 characters at a time, so a longer line arrives in pieces and is
    // joined here.
    while (std::fgets(buffer, sizeof(buffer), pPipe) != nullptr) {
        strDigest += buffer;
    }
    // pclose gives the status of the command, which is not zero when json.load throws; the message
    // then shows the JSON that failed.
    ASSERT_EQ(::pclose(pPipe), 0) << strJson;
    // None, True and False are Python's forms of null, true and false. The order is the listing's,
    // not that of SetUp, which adds ttyACM0 after the USB devices. ttyS1 is missing here too.
    EXPECT_EQ(strDigest, "ttyACM0,CDC-ACM,None,True,['minicom'];"
                         "ttyUSB0,FTDI,16,True,[];"
                         "ttyUSB1,CH340/CH341,None,False,[];"
                         "ttyUSB2,PL2303,None,True,[];"
                         "ttyS0,on-board 16550,None,True,[]\n");
}

TEST_F(PortsCommandTest, ALineThatAnotherProgramHasOpenIsWarnedOf) {
    std::ostringstream out;
    std::ostringstream err;
    CConsole console(out, err, false);
    CLineOptions line;
    line.strDevice = (m_tree.Root() / "dev/ttyACM0").string();
    WarnOfOtherHolders(line, console, m_tree.Scan());
    EXPECT_EQ(err.str(), "veltrin-cli: " + line.strDevice +
                             ": also open in minicom (pid 4242): what it reads is lost to this "
                             "command; end it before using this port\n");

    // Emptying the stream lets the second half prove silence: nothing holds ttyUSB0, so not even
    // its latency timer may be mentioned by this function.
    err.str("");
    line.strDevice = (m_tree.Root() / "dev/ttyUSB0").string();
    WarnOfOtherHolders(line, console, m_tree.Scan());
    EXPECT_EQ(err.str(), "");
}

TEST_F(PortsCommandTest, AnFtdiLineIsWarnedOfOnceInOneLine) {
    std::ostringstream out;
    std::ostringstream err;
    CConsole console(out, err, false);
    CLineOptions line;
    line.strDevice = (m_tree.Root() / "dev/ttyUSB0").string();
    WarnOfAdapterLatency(line, console, m_tree.Scan());
    EXPECT_EQ(err.str(), "veltrin-cli: " + line.strDevice +
                             ": the FTDI latency timer is 16 ms, so short replies are held up to "
                             "16 ms; set it to 1 ms with: echo 1 | sudo tee " +
                             (m_tree.Scan().usbSerialDir / "ttyUSB0/latency_timer").string() +
                             "\n");

    // From here the three calls share one emptied stream, and a single check at the end covers
    // them all.
    err.str("");
    for (const char* pszDevice : {"ttyUSB1", "ttyACM0"}) {
        line.strDevice = (m_tree.Root() / "dev" / pszDevice).string();
        WarnOfAdapterLatency(line, console, m_tree.Scan());
    }
    // A simulated line has no device path, so there is no adapter to look up and nothing to warn
    // of.
    line.strDevice.clear();
    line.bSimulate = true;
    WarnOfAdapterLatency(line, console, m_tree.Scan());
    EXPECT_EQ(err.str(), "");
}

} // namespace
