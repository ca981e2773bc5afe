#pragma once
// `veltrin-cli ports`: the serial devices present, USB adapters first, with
// what matters about each for this line: the chip, its stable name, and
// warnings where the chip or the device's state is known to cause trouble.

#include "cli/Console.h"
#include "cli/ExitCode.h"
#include "serial/SerialPortList.h"

#include <string>
#include <vector>

// The warnings for one device, each a sentence with what to do: a latency
// timer above 1 ms, no permission to open it, other processes holding it.
std::vector<std::string> GetPortWarnings(const CSerialPortInfo& port);

// A line per device ("/dev/ttyUSB0: FT232R USB UART (USB 0403:6001,
// ftdi_sio)"), then its chip, stable by-id name, serial number and warnings,
// indented; with bJson, the same as a JSON array of objects.
ExitCode ListPorts(CConsole& console, bool bJson = false, CSerialPortScan scan = {});
