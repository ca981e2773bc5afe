#pragma once
// Opening the port at start, as both desktop forms do it: the device given on
// the command line, if any, else the one the user picks in the settings
// dialog, asking again after each failure until a port opens or the user
// declines. The forms supply the dialog and the message box.

#include "serial/SerialPort.h"
#include "serial/SerialPortList.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

// "COM1" ... "COM4" come first in the port list.
inline constexpr int COM_PORT_COUNT = 4;

// A serial device offered after "COM1" ... "COM4": its list text (UTF-8) and its path.
struct CPortChoice {
    std::string strLabel;
    std::string strDevice;
};

// What the settings dialog hands back: rows of its port and speed lists.
struct CCommChoice {
    int nPort = 0;     // "COM1"
    int nBaudRate = 3; // "9600"
};

// The devices of ports other than COM1 ... COM4, which the list already
// offers under those names, in the order given.
std::vector<CPortChoice> ListOtherPorts(const std::vector<CSerialPortInfo>& ports);

// Shows the settings dialog; nothing when the user cancels.
using AskCommSettings = std::function<std::optional<CCommChoice>()>;
// Shows a message box with an OK button.
using ShowPortMessage = std::function<void(const std::string& strText)>;

// The speed in bit/s of row choice.nBaudRate.
int GetChosenBitRate(const CCommChoice& choice);
// Opens the device at list row choice.nPort at the speed of row choice.nBaudRate.
bool OpenChosenPort(CSerialPort& port, const CCommChoice& choice,
                    const std::vector<CPortChoice>& otherPorts);
// The message for a port that did not open: the fixed text, then the port's cause.
std::string GetPortFailureMessage(const CSerialPort& port);
// The loop at start; false when the user declined, and the application ends.
// The start device opens at nStartBitsPerSecond (9600 unless offered).
// pnBitsPerSecond, if given, receives the speed the port was opened at.
bool OpenPortAtStart(CSerialPort& port, const std::string& strStartDevice, int nStartBitsPerSecond,
                     const std::vector<CPortChoice>& otherPorts, const AskCommSettings& ask,
                     const ShowPortMessage& show, int* pnBitsPerSecond = nullptr);
