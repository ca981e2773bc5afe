#pragma once
// The receive of a MAME set: it needs the blocks of every ROM area, but none
// of the families' image files that the receive command would write for them.

#include "cli/ReceiveCommand.h"

// Receives into doc every block it lacks, as RunReceive does for job's line,
// retries and time-out, writing and listing no image file.
ExitCode ReceiveAllBlocks(CVeltrinDoc& doc, CSerialPort& port, CEventLoop& loop, CConsole& console,
                          const CReceiveJob& job);
