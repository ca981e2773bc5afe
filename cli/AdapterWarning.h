#pragma once
// A word before a real device is used, about what will disturb the line: an
// FTDI chip holds short replies back for its latency timer, and another
// program that has the device open takes bytes meant for this one.

#include "cli/CliOptions.h"
#include "cli/Console.h"
#include "serial/SerialPortList.h"

#include <string>

// "the FTDI latency timer is 16 ms: ..." with the command that sets it to 1;
// strFile is the sysfs file that holds it.
std::string FormatLatencyWarning(int nLatencyMs, const std::string& strFile);

// One line on the console when the line's device is an FTDI adapter whose
// latency timer is above 1 ms; nothing for the virtual PC-8801 or other devices.
void WarnOfAdapterLatency(const CLineOptions& line, CConsole& console,
                          const CSerialPortScan& scan = {});

// "minicom (pid 4242), a process (pid 77)".
std::string FormatHolders(const std::vector<CPortHolder>& holders);

// One line on the console when other processes have the line's device open;
// nothing for the virtual PC-8801.
void WarnOfOtherHolders(const CLineOptions& line, CConsole& console,
                        const CSerialPortScan& scan = {});
