#pragma once
// Before a receive trusts the blocks kept in its output folder, it asks the
// machine for a kept block of each area they cover and compares the first
// lines of each answer: blocks of two machines must never end up in one set
// of image files. Each area costs a fraction of a second, not a block's time.

#include "cli/Console.h"
#include "cli/EventLoop.h"
#include "cli/ExitCode.h"
#include "cli/ReceiveCommand.h"
#include "cli/WaitClock.h"
#include "dump/KeptBlock.h"
#include "serial/SerialPort.h"

#include <filesystem>
#include <vector>

// The data lines of each block compared: 256 of its 8192 bytes.
inline constexpr int MACHINE_CHECK_DATA_LINES = 16;

// Receives the first MACHINE_CHECK_DATA_LINES data lines of each block (with
// the job's retries, time-out and Ctrl-C), then stops it with "ABORT" and
// waits for the machine's answer, and compares them with the journal's
// copies. Nothing when all are equal; otherwise the exit code, after a
// message: Transfer naming the journal and how to start afresh when they
// differ. Time is clock's.
std::optional<ExitCode> CheckSameMachine(CSerialPort& port, CEventLoop& loop, CConsole& console,
                                         const CReceiveJob& job,
                                         const std::vector<CKeptBlock>& kept,
                                         const std::filesystem::path& journal,
                                         CWaitClock& clock = GetSteadyWaitClock());
