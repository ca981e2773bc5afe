/*
 * Builds the Linux port list by walking the tty class directory and gathering what sysfs, the
 * device nodes and /proc tell about each entry. ListSerialPorts drives the rest: it resolves an
 * entry's device directory, drops phantoms, then fills one CSerialPortInfo step by step, later
 * steps reading fields that earlier ones set. Access and holders are looked up only when the scan
 * asks. File system failures land in error codes, not exceptions, so a missing directory or a
 * device unplugged midway leaves out entries or fields without ending the scan.
 */
#include "serial/SerialPortList.h"

#include "serial/SerialSystem.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <grp.h>
#include <linux/serial.h>
#include <map>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The first line of a sysfs attribute, or nothing when it cannot be read.
std::optional<std::string> ReadAttribute(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    // An empty file gives nothing, because getline finds no line; a blank line gives an empty
    // string, which counts as a value.
    if (!in || !std::getline(in, line)) {
        return std::nullopt;
    }
    // Trailing blanks must go, since callers compare the whole text ("0") or require it to be all
    // digits.
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) {
        line.pop_back();
    }
    return line;
}

// Text without a leading hex number, the empty string included, makes stoul throw and gives 0.
// Larger values keep their low 16 bits: "10403" gives 0x0403.
std::uint16_t ParseHex16(const std::string& text) {
    try {
        return static_cast<std::uint16_t>(std::stoul(text, nullptr, 16) & 0xFFFF);
    } catch (...) {
        return 0;
    }
}

// The driver that serves the port. Since Linux 6.5 the tty hangs off a
// serial-base "port" device under a "ctrl" device; the hardware's driver is
// further up.
std::string FindDriver(const fs::path& deviceDir) {
    fs::path dir = deviceDir;
    // Tries six directories at most, starting with deviceDir itself. A level without a driver link
    // is passed over, and the climb ends at the root, which has no relative path.
    for (int nLevel = 0; nLevel < 6 && dir.has_relative_path(); ++nLevel, dir = dir.parent_path()) {
        std::error_code ec;
        const fs::path driver = fs::read_symlink(dir / "driver", ec);
        if (ec) {
            continue;
        }
        // The link's target ends in bus, bus name, "drivers", driver name, so two parents up is
        // the bus. ".../bus/serial-base/drivers/port" is skipped;
        // ".../bus/usb-serial/drivers/ftdi_sio" returns "ftdi_sio".
        if (driver.parent_path().parent_path().filename() != "serial-base") {
            return driver.filename().string();
        }
    }
    return {};
}

// The USB device above the port: the first directory up with idVendor.
std::optional<fs::path> FindUsbDevice(const fs::path& deviceDir) {
    fs::path dir = deviceDir;
    for (int nLevel = 0; nLevel < 6 && dir.has_relative_path(); ++nLevel, dir = dir.parent_path()) {
        std::error_code ec;
        if (fs::exists(dir / "idVendor", ec) && fs::exists(dir / "idProduct", ec)) {
            return dir;
        }
    }
    return std::nullopt;
}

// True for a port to leave out: a serial-core port whose UART type is
// unknown (0), which the 8250 driver registers whether or not a UART is there.
bool IsPhantom(const fs::path& classEntry, const std::string& strName, const std::string& strDevice,
               const SerialUartProbe& probe) {
    // When sysfs shows the type, it settles the matter and the device stays unopened. The probe is
    // the fallback for ttyS names only, and an empty probe lists the port.
    if (const auto type = ReadAttribute(classEntry / "type")) {
        return *type == "0";
    }
    if (strName.rfind("ttyS", 0) == 0 && probe) {
        const std::optional<bool> present = probe(strDevice);
        return present.has_value() && !*present; // unknown: list it, Open will tell
    }
    return false;
}

// "ttyUSB10" sorts after "ttyUSB9".
bool NaturalLess(const std::string& a, const std::string& b) {
    // Splits off the trailing number: "ttyUSB10" gives ("ttyUSB", 10), which compares above
    // ("ttyUSB", 9). A name without digits counts as 0.
    const auto split = [](const std::string& s) {
        std::size_t nDigits = s.size();
        while (nDigits > 0 && std::isdigit(static_cast<unsigned char>(s[nDigits - 1]))) {
            --nDigits;
        }
        const std::string digits = s.substr(nDigits);
        return std::make_pair(s.substr(0, nDigits), digits.empty() ? 0UL : std::stoul(digits));
    };
    const auto sa = split(a);
    const auto sb = split(b);
    // "ttyS1" and "ttyS01" split alike; comparing the full names keeps different names from
    // ranking as equal.
    return sa != sb ? sa < sb : a < b;
}

bool IsAllDigits(const std::string& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c));
    });
}

std::string GroupName(unsigned nGid) {
    std::vector<char> scratch(4096);
    group gr{};
    group* pResult = nullptr;
    // A group id with no entry returns 0 with a null pResult, so both are tested, and the number
    // stands in for the name. gr_name points into scratch and is copied into the result before
    // scratch is freed.
    if (::getgrgid_r(nGid, &gr, scratch.data(), scratch.size(), &pResult) != 0 || !pResult) {
        return std::to_string(nGid);
    }
    return pResult->gr_name;
}

// Read and write access by the mode bits, as open(2) decides it (ACLs aside).
void CheckAccess(CSerialPortInfo& info, const CProcessIdentity& identity) {
    struct stat st {};
    if (::stat(info.strDevice.c_str(), &st) != 0) {
        return; // no node to judge; opening it will say why
    }
    info.strGroup = GroupName(st.st_gid);
    constexpr mode_t OWNER_RW = S_IRUSR | S_IWUSR;
    constexpr mode_t GROUP_RW = S_IRGRP | S_IWGRP;
    info.bGroupReadWrite = (st.st_mode & GROUP_RW) == GROUP_RW;
    constexpr mode_t OTHER_RW = S_IROTH | S_IWOTH;
    // The first class that matches decides alone, so the order matters: an owner whose own bits
    // deny access is refused even if the group bits would allow it. Both bits are needed: with
    // mode 0640 the group has 040 of 060, which gives false.
    if (identity.nUid == 0) {
        info.bMayOpen = true;
    } else if (st.st_uid == identity.nUid) {
        info.bMayOpen = (st.st_mode & OWNER_RW) == OWNER_RW;
    } else if (std::find(identity.groups.begin(), identity.groups.end(), st.st_gid) !=
               identity.groups.end()) {
        info.bMayOpen = (st.st_mode & GROUP_RW) == GROUP_RW;
    } else {
        info.bMayOpen = (st.st_mode & OTHER_RW) == OTHER_RW;
    }
}

} // namespace

CProcessIdentity GetProcessIdentity() {
    CProcessIdentity identity;
    identity.nUid = ::geteuid();
    // getgroups need not include the effective group, so it is added separately; a duplicate does
    // no harm to the search in CheckAccess.
    identity.groups.push_back(::getegid());
    // The first call only asks for the count. A failure returns -1, which max turns into 0 before
    // the cast could make it a huge size.
    std::vector<gid_t> groups(static_cast<std::size_t>(std::max(::getgroups(0, nullptr), 0)));
    const int nCount = ::getgroups(static_cast<int>(groups.size()), groups.data());
    for (int i = 0; i < nCount; ++i) {
        identity.groups.push_back(groups[static_cast<std::size_t>(i)]);
    }
    return identity;
}

std::string GetChipFamily(const CSerialPortInfo& info) {
    const std::string& driver = info.strDriver;
    // Either the driver or the USB vendor is enough. The vendor tests come before the cdc_acm one,
    // so a 0x10C4 device served by cdc_acm is still a "CP210x".
    if (driver == "ftdi_sio" || (info.bUsb && info.nVendorId == 0x0403)) {
        return "FTDI";
    }
    if (driver == "cp210x" || (info.bUsb && info.nVendorId == 0x10C4)) {
        return "CP210x";
    }
    // This vendor id alone does not decide; another product of 0x1A86 falls through to the tests
    // below.
    if (driver == "ch341" || driver == "ch341-uart" ||
        (info.bUsb && info.nVendorId == 0x1A86 &&
         (info.nProductId == 0x7523 || info.nProductId == 0x5523))) {
        return "CH340/CH341";
    }
    if (driver == "pl2303" || (info.bUsb && info.nVendorId == 0x067B)) {
        return "PL2303";
    }
    if (driver == "cdc_acm") {
        return "CDC-ACM";
    }
    if (!info.bUsb && info.strName.rfind("ttyS", 0) == 0) {
        return "on-board 16550";
    }
    return {};
}

std::optional<int> ReadLatencyTimer(const std::string& strDevice, std::string& strFile,
                                    const CSerialPortScan& scan) {
    std::error_code ec;
    // Resolving a by-id link to "/dev/ttyUSB0" yields the name "ttyUSB0" that sysfs uses. If that
    // fails, the last part of the given path is used.
    const fs::path device = fs::canonical(strDevice, ec);
    const fs::path file =
        scan.usbSerialDir / (ec ? fs::path(strDevice) : device).filename() / "latency_timer";
    const std::optional<std::string> text = ReadAttribute(file);
    if (!text || !IsAllDigits(*text)) {
        return std::nullopt;
    }
    // Set only on success; otherwise the caller's string keeps its value.
    strFile = file.string();
    return std::stoi(*text);
}

std::vector<CPortHolder> FindPortHolders(const std::string& strDevice, const fs::path& procDir,
                                         int nSelfPid) {
    std::error_code ec;
    const fs::path canonical = fs::canonical(strDevice, ec);
    // Must be worked out before the loop, which reuses ec for the /proc walk.
    const std::string strCanonical = ec ? strDevice : canonical.string();
    std::vector<CPortHolder> holders;
    for (fs::directory_iterator it(procDir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string strPid = it->path().filename().string();
        if (!IsAllDigits(strPid) || std::stoi(strPid) == nSelfPid) {
            continue;
        }
        // Its own error code, so a process whose descriptors cannot be read, or that has just
        // exited, is skipped without ending the outer walk.
        std::error_code ecFd;
        for (fs::directory_iterator fd(it->path() / "fd", ecFd), fdEnd; !ecFd && fd != fdEnd;
             fd.increment(ecFd)) {
            std::error_code ecLink;
            const std::string strTarget = fs::read_symlink(fd->path(), ecLink).string();
            if (!ecLink && (strTarget == strDevice || strTarget == strCanonical)) {
                holders.push_back(
                    {std::stoi(strPid), ReadAttribute(it->path() / "comm").value_or("")});
                // One entry per process, however many descriptors it has on the device.
                break;
            }
        }
    }
    std::sort(holders.begin(), holders.end(),
              [](const CPortHolder& a, const CPortHolder& b) { return a.nPid < b.nPid; });
    return holders;
}

std::optional<bool> ProbeUart(const std::string& strDevice) {
    // O_NOCTTY keeps the port from becoming our controlling terminal.
    const int fd = ::open(strDevice.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    serial_struct serial{};
    const bool bAsked = ::ioctl(fd, TIOCGSERIAL, &serial) == 0;
    ::close(fd);
    // A refused ioctl is "unknown", not "no UART": IsPhantom drops a port only on a definite
    // false.
    if (!bAsked) {
        return std::nullopt;
    }
    return serial.type != PORT_UNKNOWN;
}

std::string CSerialPortInfo::GetDescription() const {
    std::string label;
    std::string details;
    if (bUsb) {
        label = !strProduct.empty() ? strProduct : strManufacturer;
        char ids[16];
        std::snprintf(ids, sizeof ids, "%04x:%04x", nVendorId, nProductId);
        details = std::string("USB ") + ids;
    } else if (const std::optional<int> nPort = GetComPortNumber("/dev/" + strName)) {
        label = "COM" + std::to_string(*nPort); // the COMn that opens this device
    }
    if (!strDriver.empty()) {
        details += (details.empty() ? "" : ", ") + strDriver;
    }
    std::string text = strDevice;
    // The colon appears only if something follows it. A non-USB port without a COM number shows
    // just its driver: "/dev/ttyAMA0: (uart-pl011)".
    if (!label.empty() || !details.empty()) {
        text += ":";
    }
    if (!label.empty()) {
        text += " " + label;
    }
    if (!details.empty()) {
        text += " (" + details + ")";
    }
    return text;
}

std::vector<CSerialPortInfo> ListSerialPorts(const CSerialPortScan& scan) {
    // by-id names point at ../../ttyUSB0; index them by the tty's name.
    std::map<std::string, std::string> byId;
    std::error_code ec;
    for (fs::directory_iterator it(scan.byIdDir, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code ecLink;
        const fs::path target = fs::read_symlink(it->path(), ecLink);
        if (!ecLink) {
            const std::string strName = target.filename().string();
            const std::string strPath = it->path().string();
            // Keeping the smallest path makes the choice independent of the directory's order.
            if (!byId.contains(strName) || strPath < byId[strName]) {
                byId[strName] = strPath; // two identical adapters share a name; keep one
            }
        }
    }

    std::vector<CSerialPortInfo> ports;
    for (fs::directory_iterator it(scan.sysClassTty, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path entry = it->path();
        // The path must be canonical: FindDriver and FindUsbDevice climb by parent_path, which has
        // to follow the real device tree and not the class links.
        std::error_code ecDevice;
        // Virtual terminals, the console and ptmx have no device behind them.
        const fs::path deviceDir = fs::canonical(entry / "device", ecDevice);
        if (ecDevice) {
            continue;
        }
        CSerialPortInfo info;
        info.strName = entry.filename().string();
        info.strDevice = (scan.devDir / info.strName).string();
        if (IsPhantom(entry, info.strName, info.strDevice, scan.probeUart)) {
            continue;
        }
        info.strDriver = FindDriver(deviceDir);
        if (const auto usb = FindUsbDevice(deviceDir)) {
            info.bUsb = true;
            info.nVendorId = ParseHex16(ReadAttribute(*usb / "idVendor").value_or(""));
            info.nProductId = ParseHex16(ReadAttribute(*usb / "idProduct").value_or(""));
            info.strManufacturer = ReadAttribute(*usb / "manufacturer").value_or("");
            info.strProduct = ReadAttribute(*usb / "product").value_or("");
            info.strSerialNumber = ReadAttribute(*usb / "serial").value_or("");
        }
        if (const auto found = byId.find(info.strName); found != byId.end()) {
            info.strById = found->second;
        }
        // Needs strName, strDriver, bUsb and the ids, so it comes after them.
        info.strChipFamily = GetChipFamily(info);
        info.nLatencyTimerMs = ReadLatencyTimer(info.strDevice, info.strLatencyTimerFile, scan);
        // Without this, bMayOpen stays true and holders stays empty, which then says nothing about
        // the port.
        if (scan.bExamineUse) {
            CheckAccess(info, scan.identity);
            info.holders = FindPortHolders(info.strDevice, scan.procDir,
                                           scan.nSelfPid != 0 ? scan.nSelfPid : ::getpid());
        }
        ports.push_back(std::move(info));
    }

    // USB ports first, then by name: ttyUSB9, ttyUSB10, ttyS0.
    std::sort(ports.begin(), ports.end(), [](const CSerialPortInfo& a, const CSerialPortInfo& b) {
        if (a.bUsb != b.bUsb) {
            return a.bUsb;
        }
        return NaturalLess(a.strName, b.strName);
    });
    return ports;
}
