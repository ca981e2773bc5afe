#pragma once
// The steps at the PC-8801 around `veltrin-cli send-loader`, for a user at a
// terminal: what to set and type before the send, and what the machine
// shows after it, up to the link check. The machine's manual is the
// authority on its settings.

#include "cli/CliOptions.h"
#include "cli/Console.h"
#include "cli/ExitCode.h"

#include <iosfwd>
#include <optional>
#include <string>

// Before the send: the speed to set at the machine and the LOAD line.
std::string GetStepsBeforeSend(const CLineOptions& line);
// After it: what a good load looks like, RUN, what the loader shows, and the
// check to run next on the same device at the same speed.
std::string GetStepsAfterSend(const CLineOptions& line);

// On a terminal and for a real machine: says the steps before the send and,
// when pEnter is given (standard input is a terminal) and bNoWait is not,
// waits for Enter there. Nothing when the send may go; Interrupted when
// the input ended instead.
std::optional<ExitCode> GuideBeforeSend(const CLineOptions& line, bool bNoWait,
                                        std::istream* pEnter, CConsole& console);
