// ListSerialPorts over a sysfs tree built the way Linux lays it out.

#include "serial/SerialPortList.h"
#include "tests/serial/FakeSerialTree.h"

#include <gtest/gtest.h>

#include <fstream>
#include <grp.h>
#include <map>
#include <set>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Builds a device tree with CFakeSerialTree, runs ListSerialPorts on its scan settings and checks
// which ports come back, in what order and with what details. A test adds its ttys first and then
// calls List; each call scans afresh, so a changed setting shows at the next one. UART probing is
// replaced by a table of answers that also records who was asked, which keeps the host's ports out
// of the fixture's tests. Expected group names come from the host's group database, or are the
// number where it has no entry. The last test alone lists the ports of the machine it runs on.
std::string GroupNameOf(unsigned nGid) {
    const group* pGroup = ::getgrgid(nGid);
    return pGroup ? pGroup->gr_name : std::to_string(nGid);
}

class SerialPortList : public testing::Test {
protected:
    void SetUp() override {
        // Stands in for opening the port. The answer has three states: true for a UART, false for
        // none, and nullopt when the port could not be asked, which is also what a name missing
        // from m_probeAnswers gives. Capturing this is sound because m_tree belongs to the same
        // fixture.
        m_tree.Scan().probeUart = [this](const std::string& strDevice) -> std::optional<bool> {
            m_probed.insert(fs::path(strDevice).filename().string());
            const auto found = m_probeAnswers.find(fs::path(strDevice).filename().string());
            return found == m_probeAnswers.end() ? std::nullopt : found->second;
        };
    }
    fs::path Root() const { return m_tree.Root(); }
    std::vector<CSerialPortInfo> List() { return ListSerialPorts(m_tree.Scan()); }

    static void WriteFile(const fs::path& file, const std::string& text) {
        CFakeSerialTree::WriteFile(file, text);
    }
    void SetDriver(const fs::path& deviceDir, const std::string& bus, const std::string& name) {
        m_tree.SetDriver(deviceDir, bus, name);
    }
    // Without a deviceDir the tty has no hardware behind it, as with tty0, console and ptmx.
    fs::path AddTty(const std::string& name, const std::optional<fs::path>& deviceDir) {
        return m_tree.AddTty(name, deviceDir);
    }
    fs::path AddUsbDevice(const std::string& busId, const std::string& vid, const std::string& pid,
                          const std::string& manufacturer, const std::string& product,
                          const std::string& serial) {
        return m_tree.AddUsbDevice(busId, vid, pid, manufacturer, product, serial);
    }
    void AddUsbSerial(const std::string& name, const std::string& busId, const std::string& vid,
                      const std::string& pid, const std::string& driver,
                      const std::string& product) {
        m_tree.AddUsbSerial(name, busId, vid, pid, driver, product);
    }
    // A type of nullopt means that sysfs shows none, which leads to a probe; "0" is a shown type
    // that says there is no UART, and needs no probe.
    fs::path AddUart(const std::string& name, const fs::path& hardware, const std::string& bus,
                     const std::string& driver, const std::optional<std::string>& type) {
        return m_tree.AddUart(name, hardware, bus, driver, type);
    }
    std::vector<std::string> Names(const std::vector<CSerialPortInfo>& ports) const {
        std::vector<std::string> names;
        for (const auto& p : ports) {
            names.push_back(p.strName);
        }
        return names;
    }

    CFakeSerialTree m_tree;
    // Keyed by bare names such as "ttyS2", since the probe strips the directory from the path it
    // is given.
    std::map<std::string, std::optional<bool>> m_probeAnswers;
    std::set<std::string> m_probed;
};

TEST_F(SerialPortList, UsbAdaptersFirstThenRealUartsWithoutPhantomsOrVirtualTerminals) {
    // Added out of order on purpose, so the expected order must come from the listing. ttyUSB2 has
    // to precede ttyUSB10, which a plain string comparison would reverse.
    AddUsbSerial("ttyUSB10", "1-4", "1a86", "7523", "ch341-uart", "USB Serial");
    AddUsbSerial("ttyUSB2", "1-3", "067b", "2303", "pl2303", "USB-Serial Controller");
    AddUsbSerial("ttyUSB0", "1-1", "0403", "6001", "ftdi_sio", "FT232R USB UART");
    const fs::path arduino = AddUsbDevice("1-2", "2341", "0043", "Arduino", "Uno", "8573");
    const fs::path acm = arduino / "1-2:1.0";
    fs::create_directories(acm);
    SetDriver(acm, "usb", "cdc_acm");
    AddTty("ttyACM0", acm);

    const fs::path pnp = Root() / "sys/devices/pnp0/00:05";
    AddUart("ttyS0", pnp, "pnp", "serial", "4"); // a 16550A on the mainboard
    const fs::path platform = Root() / "sys/devices/platform/serial8250";
    AddUart("ttyS1", platform, "platform", "serial8250", "0"); // no UART behind it
    AddUart("ttyS2", platform, "platform", "serial8250", std::nullopt);
    AddUart("ttyS3", platform, "platform", "serial8250", std::nullopt);
    AddUart("ttyS4", platform, "platform", "serial8250", std::nullopt);
    m_probeAnswers["ttyS2"] = false; // TIOCGSERIAL: unknown UART
    m_probeAnswers["ttyS4"] = true;  // ttyS3 cannot be opened to ask: listed
    AddTty("tty0", std::nullopt);
    AddTty("console", std::nullopt);
    AddTty("ptmx", std::nullopt);

    const auto ports = List();
    // ttyS1 drops out by its type "0" and ttyS2 by its probe answer false. ttyS3 has no answer and
    // stays, since a port that cannot be asked is not taken for a phantom.
    EXPECT_EQ(Names(ports), (std::vector<std::string>{"ttyACM0", "ttyUSB0", "ttyUSB2", "ttyUSB10",
                                                      "ttyS0", "ttyS3", "ttyS4"}));
    // Only ttyS entries whose type sysfs does not show are opened to ask.
    EXPECT_EQ(m_probed, (std::set<std::string>{"ttyS2", "ttyS3", "ttyS4"}));
}

TEST_F(SerialPortList, AUsbAdapterCarriesItsIdsNamesDriverAndById) {
    AddUsbSerial("ttyUSB0", "1-1", "0403", "6001", "ftdi_sio", "FT232R USB UART");
    // The target is relative to the by-id directory: two levels up is the directory that holds the
    // device node.
    fs::create_symlink("../../ttyUSB0",
                       m_tree.Scan().byIdDir / "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");

    const auto ports = List();
    ASSERT_EQ(ports.size(), 1U);
    const CSerialPortInfo& p = ports[0];
    EXPECT_EQ(p.strDevice, (Root() / "dev/ttyUSB0").string());
    EXPECT_EQ(p.strDriver, "ftdi_sio");
    EXPECT_TRUE(p.bUsb);
    // The ids are hexadecimal text in sysfs: "6001" must become 0x6001, which is 24577, not
    // decimal 6001.
    EXPECT_EQ(p.nVendorId, 0x0403);
    EXPECT_EQ(p.nProductId, 0x6001);
    EXPECT_EQ(p.strProduct, "FT232R USB UART");
    EXPECT_EQ(p.strById,
              (m_tree.Scan().byIdDir / "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0").string());
    EXPECT_EQ(p.GetDescription(), p.strDevice + ": FT232R USB UART (USB 0403:6001, ftdi_sio)");
}

TEST_F(SerialPortList, AnAcmDeviceIsUsbWithTheInterfacesDriver) {
    const fs::path usb = AddUsbDevice("1-2", "2341", "0043", "Arduino (www.arduino.cc)", "", "85");
    const fs::path acm = usb / "1-2:1.0";
    fs::create_directories(acm);
    // The driver is bound to the interface directory, while the ids and names sit on the USB
    // device above it, so the listing has to combine two levels of the tree.
    SetDriver(acm, "usb", "cdc_acm");
    AddTty("ttyACM0", acm);

    const auto ports = List();
    ASSERT_EQ(ports.size(), 1U);
    EXPECT_EQ(ports[0].strDriver, "cdc_acm");
    EXPECT_EQ(ports[0].strManufacturer, "Arduino (www.arduino.cc)");
    EXPECT_EQ(ports[0].strSerialNumber, "85");
    EXPECT_TRUE(ports[0].strById.empty());
    // No product name: the manufacturer stands in.
    EXPECT_EQ(ports[0].GetDescription(),
              ports[0].strDevice + ": Arduino (www.arduino.cc) (USB 2341:0043, cdc_acm)");
}

TEST_F(SerialPortList, AMainboardPortNamesItsComNumberAndTheHardwaresDriver) {
    AddUart("ttyS0", Root() / "sys/devices/pnp0/00:05", "pnp", "serial", "4");
    const auto ports = List();
    ASSERT_EQ(ports.size(), 1U);
    EXPECT_FALSE(ports[0].bUsb);
    EXPECT_EQ(ports[0].strDriver, "serial"); // not serial-base's "port"
    // COM numbers count from one, so ttyS0 is COM1.
    EXPECT_EQ(ports[0].GetDescription(), ports[0].strDevice + ": COM1 (serial)");
}

TEST_F(SerialPortList, NoSysfsMeansNoPorts) {
    // A missing directory has to give an empty list; an exception would fail the test.
    m_tree.Scan().sysClassTty = Root() / "nowhere";
    EXPECT_TRUE(List().empty());
}

// The chip each adapter's ids or driver imply, and the FTDI latency timer.
TEST_F(SerialPortList, NamesTheChipFamilyAndTheFtdiLatencyTimer) {
    // The last argument gives this adapter a latency timer of 16 ms; the others get none and must
    // report no value.
    m_tree.AddUsbSerial("ttyUSB0", "1-1", "0403", "6001", "ftdi_sio", "FT232R USB UART", 16);
    m_tree.AddUsbSerial("ttyUSB1", "1-2", "1a86", "7523", "ch341-uart", "USB Serial");
    m_tree.AddUsbSerial("ttyUSB2", "1-3", "067b", "2303", "pl2303", "USB-Serial Controller");
    m_tree.AddUsbSerial("ttyUSB3", "1-4", "10c4", "ea60", "cp210x", "CP2102 USB to UART");
    m_tree.AddAcm("ttyACM0", "1-5", "2341", "0043", "Arduino", "85");
    AddUart("ttyS0", Root() / "sys/devices/pnp0/00:05", "pnp", "serial", "4");
    AddUart("ttyS1", Root() / "sys/devices/platform/serial8250", "platform", "serial8250", "0");

    const auto ports = List();
    std::map<std::string, std::string> families;
    for (const CSerialPortInfo& p : ports) {
        families[p.strName] = p.strChipFamily;
        EXPECT_EQ(p.nLatencyTimerMs.has_value(), p.strName == "ttyUSB0") << p.strName;
    }
    EXPECT_EQ(families, (std::map<std::string, std::string>{{"ttyACM0", "CDC-ACM"},
                                                            {"ttyUSB0", "FTDI"},
                                                            {"ttyUSB1", "CH340/CH341"},
                                                            {"ttyUSB2", "PL2303"},
                                                            {"ttyUSB3", "CP210x"},
                                                            {"ttyS0", "on-board 16550"}}));
    // Index 1 is ttyUSB0, because ttyACM0 sorts before it.
    EXPECT_EQ(ports[1].nLatencyTimerMs, 16);
    EXPECT_EQ(ports[1].strLatencyTimerFile,
              (m_tree.Scan().usbSerialDir / "ttyUSB0/latency_timer").string());
    // A by-id name leads to the same timer.
    fs::create_symlink("../../ttyUSB0", m_tree.Scan().byIdDir / "usb-FTDI_FT232R-if00-port0");
    std::string strFile;
    // The timer file is filed under the kernel name ttyUSB0, so the link must be resolved before
    // the lookup.
    EXPECT_EQ(ReadLatencyTimer((m_tree.Scan().byIdDir / "usb-FTDI_FT232R-if00-port0").string(),
                               strFile, m_tree.Scan()),
              16);
    EXPECT_EQ(ReadLatencyTimer((Root() / "dev/ttyUSB1").string(), strFile, m_tree.Scan()),
              std::nullopt);
}

// Access by the mode bits for a user who is not root, and the processes that
// have a device open (but not this one), only when asked.
TEST_F(SerialPortList, TellsWhoMayOpenADeviceAndWhoHoldsIt) {
    m_tree.AddUsbSerial("ttyUSB0", "1-1", "0403", "6001", "ftdi_sio", "FT232R USB UART");
    m_tree.AddAcm("ttyACM0", "1-5", "2341", "0043", "Arduino", "85");
    constexpr unsigned DIALOUT = 20;
    for (const char* pszName : {"ttyUSB0", "ttyACM0"}) {
        // Giving a file to uid 0 needs the privilege to change owners, so without it the test
        // stops here.
        ASSERT_EQ(::chown((Root() / "dev" / pszName).c_str(), 0, DIALOUT), 0);
        // Mode 0660 gives others nothing, so for a user who is neither root nor the owner,
        // membership of the group decides.
        fs::permissions(Root() / "dev" / pszName, fs::perms(0660));
    }
    m_tree.AddHolder(4242, "minicom", "ttyACM0");
    m_tree.AddHolder(777, "veltrin-cli", "ttyACM0"); // this process
    m_tree.Scan().nSelfPid = 777;
    // The user id, then the groups: user 1000 does not own the nodes but is in group 20, so the
    // group bits grant access.
    m_tree.Scan().identity = {1000, {1000, DIALOUT}};

    auto ports = List();
    ASSERT_EQ(ports.size(), 2U);
    EXPECT_TRUE(ports[0].holders.empty()) << "looked at /proc without being asked";

    m_tree.Scan().bExamineUse = true;
    ports = List();
    ASSERT_EQ(Names(ports), (std::vector<std::string>{"ttyACM0", "ttyUSB0"}));
    EXPECT_TRUE(ports[0].bMayOpen);
    // Process 777 also holds ttyACM0 but equals nSelfPid, so only 4242 is left.
    EXPECT_EQ(ports[0].holders, (std::vector<CPortHolder>{{4242, "minicom"}}));
    EXPECT_TRUE(ports[1].holders.empty());

    // Neither uid 1000 nor gid 1000 matches owner 0 or group 20, which leaves the empty
    // permissions for others. The group name is still reported, so a user can be told which group
    // is needed.
    m_tree.Scan().identity = {1000, {1000}}; // not in the device's group
    ports = List();
    EXPECT_FALSE(ports[0].bMayOpen);
    EXPECT_FALSE(ports[1].bMayOpen);
    EXPECT_EQ(ports[1].strGroup, GroupNameOf(DIALOUT));

    m_tree.Scan().identity = {0, {0}}; // root opens anything
    EXPECT_TRUE(List()[1].bMayOpen);
}

// On the machine running the tests: whatever is there, every entry is a
// device node name and virtual terminals are absent.
TEST(SerialPortListHere, ListsOnlyDevicesWithHardwareBehindThem) {
    // Uses the default scan settings. A machine without serial ports gives an empty list, and the
    // loop then passes without checking anything.
    for (const CSerialPortInfo& p : ListSerialPorts()) {
        EXPECT_EQ(p.strDevice, "/dev/" + p.strName);
        // rfind with position 0 can match only at the start, so this tests for the prefix "tty".
        EXPECT_EQ(p.strName.rfind("tty", 0), 0U);
        EXPECT_NE(p.strName, "tty0");
        EXPECT_NE(p.strName, "console");
        EXPECT_NE(p.strName, "ptmx");
    }
}

} // namespace
