#pragma once
// veltrin-cli as a function, so that tests can run it in-process: parses the
// command line, runs the command and returns the exit code.

#include "cli/ExitCode.h"

#include <iosfwd>

// bTerminal: err is a terminal (progress redrawn in place, beeps).
// pTerminalInput: standard input when it is a terminal, where send-loader
// waits for Enter; null otherwise.
ExitCode RunCli(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
                bool bTerminal, std::istream* pTerminalInput = nullptr);
