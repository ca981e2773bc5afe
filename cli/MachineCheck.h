#pragma once
// The receive command's check, before it trusts the blocks kept in its
// output folder, that the line leads to the machine they came from
// (dump/MachineCheck.h), run on the CLI's loop and worded on its console.

#include "cli/Console.h"
#include "cli/EventLoop.h"
#include "cli/ExitCode.h"
#include "cli/ReceiveCommand.h"
#include "cli/WaitClock.h"
#include "dump/KeptBlock.h"
#include "dump/MachineCheck.h"
#include "serial/SerialPort.h"

#include <filesystem>
#include <vector>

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
