#pragma once
// A sysfs, /dev and /proc tree built the way Linux lays them out, in a test's
// own folder, for ListSerialPorts and the ports command to read.

#include "serial/SerialPortList.h"
#include "tests/support/TempDir.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

class CFakeSerialTree {
public:
    CFakeSerialTree() {
        m_scan.sysClassTty = Root() / "sys/class/tty";
        m_scan.devDir = Root() / "dev";
        m_scan.byIdDir = Root() / "dev/serial/by-id";
        m_scan.usbSerialDir = Root() / "sys/bus/usb-serial/devices";
        m_scan.procDir = Root() / "proc";
        m_scan.probeUart = [](const std::string&) { return std::optional<bool>(); };
        std::filesystem::create_directories(m_scan.sysClassTty);
        std::filesystem::create_directories(m_scan.byIdDir);
        std::filesystem::create_directories(m_scan.procDir);
    }

    std::filesystem::path Root() const { return m_dir.Path(); }
    CSerialPortScan& Scan() { return m_scan; }

    static void WriteFile(const std::filesystem::path& file, const std::string& text) {
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << text << "\n";
    }
    // A driver link as sysfs has it: <device>/driver -> /sys/bus/<bus>/drivers/<name>.
    void SetDriver(const std::filesystem::path& deviceDir, const std::string& bus,
                   const std::string& name) {
        const std::filesystem::path driver = Root() / "sys/bus" / bus / "drivers" / name;
        std::filesystem::create_directories(driver);
        std::filesystem::create_symlink(driver, deviceDir / "driver");
    }
    // The tty's class directory under deviceDir, linked from /sys/class/tty.
    // Without a device (virtual terminals) there is no device link.
    std::filesystem::path AddTty(const std::string& name,
                                 const std::optional<std::filesystem::path>& deviceDir) {
        const std::filesystem::path classDir =
            deviceDir ? *deviceDir / "tty" / name : Root() / "sys/devices/virtual/tty" / name;
        std::filesystem::create_directories(classDir);
        if (deviceDir) {
            std::filesystem::create_symlink(*deviceDir, classDir / "device");
        }
        std::filesystem::create_symlink(classDir, m_scan.sysClassTty / name);
        WriteFile(Root() / "dev" / name, "");
        return classDir;
    }
    // A USB device; the tty hangs off an interface (ACM) or off a usb-serial
    // port device under it (ttyUSB).
    std::filesystem::path AddUsbDevice(const std::string& busId, const std::string& vid,
                                       const std::string& pid, const std::string& manufacturer,
                                       const std::string& product, const std::string& serial) {
        const std::filesystem::path usb =
            Root() / "sys/devices/pci0000:00/0000:00:14.0/usb1" / busId;
        WriteFile(usb / "idVendor", vid);
        WriteFile(usb / "idProduct", pid);
        if (!manufacturer.empty()) {
            WriteFile(usb / "manufacturer", manufacturer);
        }
        if (!product.empty()) {
            WriteFile(usb / "product", product);
        }
        if (!serial.empty()) {
            WriteFile(usb / "serial", serial);
        }
        return usb;
    }
    // A usb-serial port (ttyUSBn); with nLatencyMs, the FTDI driver's latency_timer.
    void AddUsbSerial(const std::string& name, const std::string& busId, const std::string& vid,
                      const std::string& pid, const std::string& driver, const std::string& product,
                      std::optional<int> nLatencyMs = std::nullopt) {
        const std::filesystem::path usb = AddUsbDevice(busId, vid, pid, "", product, "");
        const std::filesystem::path port = usb / (busId + ":1.0") / name;
        std::filesystem::create_directories(port);
        SetDriver(port, "usb-serial", driver);
        AddTty(name, port);
        if (nLatencyMs) {
            WriteFile(port / "latency_timer", std::to_string(*nLatencyMs));
            std::filesystem::create_directories(m_scan.usbSerialDir);
            std::filesystem::create_symlink(port, m_scan.usbSerialDir / name);
        }
    }
    // A CDC-ACM device (ttyACMn) on its USB interface.
    void AddAcm(const std::string& name, const std::string& busId, const std::string& vid,
                const std::string& pid, const std::string& manufacturer,
                const std::string& serial) {
        const std::filesystem::path usb = AddUsbDevice(busId, vid, pid, manufacturer, "", serial);
        const std::filesystem::path acm = usb / (busId + ":1.0");
        std::filesystem::create_directories(acm);
        SetDriver(acm, "usb", "cdc_acm");
        AddTty(name, acm);
    }
    // A UART port as Linux 6.5 and later register it: hardware device, then
    // serial-base ctrl and port devices, then the tty with its "type".
    std::filesystem::path AddUart(const std::string& name, const std::filesystem::path& hardware,
                                  const std::string& bus, const std::string& driver,
                                  const std::optional<std::string>& type) {
        std::filesystem::create_directories(hardware);
        if (!std::filesystem::exists(hardware / "driver")) {
            SetDriver(hardware, bus, driver);
        }
        const std::filesystem::path ctrl = hardware / (hardware.filename().string() + ":0");
        const std::filesystem::path port =
            ctrl / (hardware.filename().string() + ":0." + name.substr(4));
        std::filesystem::create_directories(port);
        if (!std::filesystem::exists(ctrl / "driver")) {
            SetDriver(ctrl, "serial-base", "ctrl");
        }
        SetDriver(port, "serial-base", "port");
        const std::filesystem::path classDir = AddTty(name, port);
        if (type) {
            WriteFile(classDir / "type", *type);
        }
        return classDir;
    }
    // A process that has the device node open on descriptor nFd, as /proc shows it.
    void AddHolder(int nPid, const std::string& comm, const std::string& deviceName, int nFd = 3) {
        const std::filesystem::path process = m_scan.procDir / std::to_string(nPid);
        WriteFile(process / "comm", comm);
        std::filesystem::create_directories(process / "fd");
        std::filesystem::create_symlink("/dev/null", process / "fd" / "0");
        std::filesystem::create_symlink(Root() / "dev" / deviceName,
                                        process / "fd" / std::to_string(nFd));
    }

private:
    CTempDir m_dir;
    CSerialPortScan m_scan;
};
