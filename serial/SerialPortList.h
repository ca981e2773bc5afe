#pragma once
// The serial devices present, for the settings dialog and `veltrin-cli ports`:
// USB adapters (ttyUSB, ttyACM and the like) first, then the other hardware
// ports (ttyS). Virtual terminals and the ttyS entries with no UART behind
// them are left out. Everything comes from sysfs; only a ttyS entry whose
// UART type sysfs does not show is opened, to ask the driver. On request it
// also tells whether this process may open each device and which processes
// hold it (from /proc, as fuser does).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// A process that has the device open.
struct CPortHolder {
    int nPid = 0;
    std::string strName; // its command name, from /proc/PID/comm; empty if unreadable

    bool operator==(const CPortHolder&) const = default;
};

struct CSerialPortInfo {
    std::string strDevice;       // "/dev/ttyUSB0": what OpenDevice takes
    std::string strName;         // "ttyUSB0"
    std::string strDriver;       // "ftdi_sio", "cdc_acm", "serial", ...; empty if unknown
    bool bUsb = false;           // the device hangs off a USB device
    std::uint16_t nVendorId = 0; // USB only
    std::uint16_t nProductId = 0;
    std::string strManufacturer; // USB only, when the device names them
    std::string strProduct;
    std::string strSerialNumber;
    std::string strById; // "/dev/serial/by-id/usb-FTDI_...-if00-port0"; empty if none
    // "FTDI", "CP210x", "CH340/CH341", "PL2303", "CDC-ACM", "on-board 16550"; empty if unknown.
    std::string strChipFamily;
    // FTDI only: how long the chip holds received bytes before it hands them on.
    std::optional<int> nLatencyTimerMs;
    std::string strLatencyTimerFile; // the sysfs file that sets it
    // Filled only when the scan asks (bExamineUse):
    bool bMayOpen = true;             // this process has read and write access
    std::string strGroup;             // the device's group ("dialout")
    bool bGroupReadWrite = false;     // that group may read and write it
    std::vector<CPortHolder> holders; // processes that have it open, this one excepted

    // One line for a list: "/dev/ttyUSB0: FT232R USB UART (USB 0403:6001, ftdi_sio)",
    // "/dev/ttyS0: COM1 (serial)".
    std::string GetDescription() const;
};

// Asks the driver whether a UART answers at strDevice: true or false, or
// nothing when the device cannot be opened to ask (no permission).
using SerialUartProbe = std::function<std::optional<bool>(const std::string& strDevice)>;

// TIOCGSERIAL on the device, opened without waiting for carrier.
std::optional<bool> ProbeUart(const std::string& strDevice);

// Who is asking, for the access check: root may open anything.
struct CProcessIdentity {
    unsigned nUid = 0;
    std::vector<unsigned> groups; // the effective group and the supplementary ones
};
CProcessIdentity GetProcessIdentity();

// Where ListSerialPorts looks; tests point it at a tree of their own.
struct CSerialPortScan {
    std::filesystem::path sysClassTty = "/sys/class/tty";
    std::filesystem::path devDir = "/dev";
    std::filesystem::path byIdDir = "/dev/serial/by-id";
    std::filesystem::path usbSerialDir = "/sys/bus/usb-serial/devices";
    std::filesystem::path procDir = "/proc";
    SerialUartProbe probeUart = ProbeUart;
    // Also check access and look for holders (walks every process's descriptors).
    bool bExamineUse = false;
    CProcessIdentity identity = GetProcessIdentity();
    int nSelfPid = 0; // left out of the holders; 0: this process
};

// The chip family that a USB vendor:product or the driver implies; empty if unknown.
std::string GetChipFamily(const CSerialPortInfo& info);

// The FTDI latency timer of the device at strDevice (a path, symlinks such as
// by-id names followed), in ms; nothing for other devices. strFile receives
// the sysfs file that holds it.
std::optional<int> ReadLatencyTimer(const std::string& strDevice, std::string& strFile,
                                    const CSerialPortScan& scan = {});

// The processes that have strDevice open, as /proc under procDir shows them
// (those of other users only to root), without nSelfPid.
std::vector<CPortHolder> FindPortHolders(const std::string& strDevice,
                                         const std::filesystem::path& procDir, int nSelfPid);

std::vector<CSerialPortInfo> ListSerialPorts(const CSerialPortScan& scan = {});
