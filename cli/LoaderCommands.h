#pragma once
// `veltrin-cli loader` and `veltrin-cli send-loader`: the loader text as it
// is sent, to a file or to the PC-8801.

#include "cli/Console.h"
#include "cli/EventLoop.h"
#include "cli/ExitCode.h"
#include "serial/SerialPort.h"

#include <filesystem>
#include <string>
#include <string_view>

// The bytes the send puts on the line: the text up to and including its end
// marker; of the fast loader's text with bFast.
std::string_view GetLoaderSendText(bool bFast = false);

// Writes the text to file (replacing it only once written whole), or to the
// console's output when file is empty or "-". A device or a FIFO (or a link
// to one) is written into, never replaced.
ExitCode WriteLoader(const std::filesystem::path& file, CConsole& console, bool bFast = false);

// Queues the text on an open port and waits with a progress bar until it has
// gone out on the line (the driver's queue included). Ctrl-C clears the queue, as the send dialog's
// Cancel does. A queue that does not move for dTimeoutSeconds (0: never) ends the send: the PC-8801
// holds the line with XOFF, or the writer is stuck.
ExitCode SendLoader(CSerialPort& port, CEventLoop& loop, CConsole& console,
                    const std::string& strDevice, double dTimeoutSeconds, bool bFast = false);

// Ends a send: closes the port, which lets the line carry what the driver
// still holds, and says how many bytes it had to drop (the PC-8801 held the
// line with XOFF to the end). nResult, or Transfer when a send that had
// succeeded lost bytes that way.
ExitCode CloseAfterSend(CSerialPort& port, CConsole& console, const std::string& strDevice,
                        ExitCode nResult);
