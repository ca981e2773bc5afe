// The COM ports Windows knows: the devices of the Ports class in SetupAPI
// (with their friendly names and USB ids), then any other COMn name that
// QueryDosDevice lists (virtual ports of drivers that register no device,
// and wine's dosdevices links). Who holds a port and the FTDI latency timer
// are not looked up here: they stay unknown.
#include "serial/SerialPortList.h"

#include "serial/SerialSystem.h"
#include "win32/WinText.h"

#include <windows.h>

#include <devguid.h>
#include <setupapi.h>

#include <algorithm>
#include <cstdio>
#include <cwctype>
#include <vector>

namespace {

// "COM12" gives 12; anything else 0.
int ComNumber(const std::string& strName) {
    return GetComPortNumber(strName).value_or(0);
}

std::string GetDeviceText(HDEVINFO hDevices, SP_DEVINFO_DATA& device, DWORD nProperty) {
    wchar_t text[512] = {};
    if (!::SetupDiGetDeviceRegistryPropertyW(hDevices, &device, nProperty, nullptr,
                                             reinterpret_cast<BYTE*>(text), sizeof(text) - 2,
                                             nullptr)) {
        return {};
    }
    return ToUtf8(text); // the first string of a multi-string
}

std::string GetPortName(HDEVINFO hDevices, SP_DEVINFO_DATA& device) {
    const HKEY hKey =
        ::SetupDiOpenDevRegKey(hDevices, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
    if (hKey == INVALID_HANDLE_VALUE) {
        return {};
    }
    wchar_t name[64] = {};
    DWORD nSize = sizeof(name) - 2;
    DWORD nType = 0;
    const LONG nResult = ::RegQueryValueExW(hKey, L"PortName", nullptr, &nType,
                                            reinterpret_cast<BYTE*>(name), &nSize);
    ::RegCloseKey(hKey);
    return nResult == ERROR_SUCCESS && nType == REG_SZ ? ToUtf8(name) : std::string();
}

// "USB\VID_0403&PID_6001&REV_0600" gives the two ids; false when not USB.
bool ParseUsbIds(const std::string& strHardwareId, std::uint16_t& nVendor,
                 std::uint16_t& nProduct) {
    std::string strUpper = strHardwareId;
    std::transform(strUpper.begin(), strUpper.end(), strUpper.begin(), [](char c) {
        return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    });
    const std::size_t nVid = strUpper.find("VID_");
    const std::size_t nPid = strUpper.find("PID_");
    unsigned nV = 0;
    unsigned nP = 0;
    if (nVid == std::string::npos || nPid == std::string::npos ||
        std::sscanf(strUpper.c_str() + nVid + 4, "%4x", &nV) != 1 ||
        std::sscanf(strUpper.c_str() + nPid + 4, "%4x", &nP) != 1) {
        return false;
    }
    nVendor = static_cast<std::uint16_t>(nV);
    nProduct = static_cast<std::uint16_t>(nP);
    return true;
}

void AddSetupApiPorts(std::vector<CSerialPortInfo>& ports) {
    const HDEVINFO hDevices =
        ::SetupDiGetClassDevsW(&GUID_DEVCLASS_PORTS, nullptr, nullptr, DIGCF_PRESENT);
    if (hDevices == INVALID_HANDLE_VALUE) {
        return;
    }
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof(device);
    for (DWORD nIndex = 0; ::SetupDiEnumDeviceInfo(hDevices, nIndex, &device); ++nIndex) {
        CSerialPortInfo info;
        info.strName = GetPortName(hDevices, device);
        if (ComNumber(info.strName) == 0) {
            continue; // a printer port
        }
        info.strDevice = info.strName;
        info.strProduct = GetDeviceText(hDevices, device, SPDRP_FRIENDLYNAME);
        info.strManufacturer = GetDeviceText(hDevices, device, SPDRP_MFG);
        info.strDriver = GetDeviceText(hDevices, device, SPDRP_SERVICE);
        const std::string strHardwareId = GetDeviceText(hDevices, device, SPDRP_HARDWAREID);
        info.bUsb = strHardwareId.rfind("USB", 0) == 0 || strHardwareId.rfind("FTDIBUS", 0) == 0;
        if (!ParseUsbIds(strHardwareId, info.nVendorId, info.nProductId)) {
            info.bUsb = false;
        }
        info.strChipFamily = GetChipFamily(info);
        ports.push_back(std::move(info));
    }
    ::SetupDiDestroyDeviceInfoList(hDevices);
}

void AddDosDevicePorts(std::vector<CSerialPortInfo>& ports) {
    std::vector<wchar_t> names(65536);
    const DWORD nLength =
        ::QueryDosDeviceW(nullptr, names.data(), static_cast<DWORD>(names.size()));
    for (DWORD i = 0; i < nLength && names[i] != L'\0';) {
        const std::wstring strWide(&names[i]);
        i += static_cast<DWORD>(strWide.size()) + 1;
        const std::string strName = ToUtf8(strWide);
        if (ComNumber(strName) == 0 ||
            std::any_of(ports.begin(), ports.end(),
                        [&](const CSerialPortInfo& port) { return port.strName == strName; })) {
            continue;
        }
        CSerialPortInfo info;
        info.strName = strName;
        info.strDevice = strName;
        ports.push_back(std::move(info));
    }
}

} // namespace

// Windows decides access when the port is opened; nobody counts as root.
CProcessIdentity GetProcessIdentity() {
    return {};
}

// From the USB vendor, or the driver service of the chip makers' drivers.
std::string GetChipFamily(const CSerialPortInfo& info) {
    const std::string& driver = info.strDriver;
    if (driver == "FTDIBUS" || (info.bUsb && info.nVendorId == 0x0403)) {
        return "FTDI";
    }
    if (driver == "silabser" || (info.bUsb && info.nVendorId == 0x10C4)) {
        return "CP210x";
    }
    if (driver.rfind("CH341SER", 0) == 0 ||
        (info.bUsb && info.nVendorId == 0x1A86 &&
         (info.nProductId == 0x7523 || info.nProductId == 0x5523))) {
        return "CH340/CH341";
    }
    if (driver.rfind("Ser2pl", 0) == 0 || (info.bUsb && info.nVendorId == 0x067B)) {
        return "PL2303";
    }
    if (driver == "usbser") {
        return "CDC-ACM";
    }
    if (driver == "Serial") {
        return "on-board 16550";
    }
    return {};
}

// The FTDI driver keeps its latency in the registry, per device; not read
// here, so no warning about it is given on Windows.
std::optional<int> ReadLatencyTimer(const std::string&, std::string&, const CSerialPortScan&) {
    return std::nullopt;
}

// Windows shows no other process's open handles without a driver of its own.
std::vector<CPortHolder> FindPortHolders(const std::string&, const std::filesystem::path&, int) {
    return {};
}

std::optional<bool> ProbeUart(const std::string&) {
    return std::nullopt; // Windows lists only ports with a driver behind them
}

std::string CSerialPortInfo::GetDescription() const {
    std::string text = strDevice;
    std::string details;
    if (bUsb) {
        char ids[16];
        std::snprintf(ids, sizeof ids, "%04x:%04x", nVendorId, nProductId);
        details = std::string("USB ") + ids;
    }
    if (!strDriver.empty()) {
        details += (details.empty() ? "" : ", ") + strDriver;
    }
    if (!strProduct.empty() || !details.empty()) {
        text += ":";
    }
    if (!strProduct.empty()) {
        text += " " + strProduct;
    }
    if (!details.empty()) {
        text += " (" + details + ")";
    }
    return text;
}

std::vector<CSerialPortInfo> ListSerialPorts(const CSerialPortScan&) {
    std::vector<CSerialPortInfo> ports;
    AddSetupApiPorts(ports);
    AddDosDevicePorts(ports);
    std::sort(ports.begin(), ports.end(), [](const CSerialPortInfo& a, const CSerialPortInfo& b) {
        if (a.bUsb != b.bUsb) {
            return a.bUsb;
        }
        return ComNumber(a.strName) < ComNumber(b.strName);
    });
    return ports;
}
