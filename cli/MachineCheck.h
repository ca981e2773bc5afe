#pragma once
// Before a receive trusts the blocks kept in its output folder, it asks the
// machine for one of them and compares: blocks of two machines must never
// end up in one set of image files. It costs one block's time.

#include "cli/Console.h"
#include "cli/EventLoop.h"
#include "cli/ExitCode.h"
#include "cli/ReceiveCommand.h"
#include "serial/SerialPort.h"

#include <filesystem>
#include <optional>

// Receives block nCode once (with the job's retries, time-out and Ctrl-C)
// and compares it with expected, the journal's copy. Nothing when they are
// equal; otherwise the exit code, after a message: Transfer naming the
// journal and how to start afresh when they differ.
std::optional<ExitCode> CheckSameMachine(CSerialPort& port, CEventLoop& loop, CConsole& console,
                                         const CReceiveJob& job, RomBlockCode nCode,
                                         const ByteVector& expected,
                                         const std::filesystem::path& journal);
