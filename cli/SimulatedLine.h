#pragma once
// --simulate: the virtual PC-8801 in this process, serving on a
// pseudo-terminal that the command opens as its serial device. A fresh
// machine knows nothing of the loader, so the commands send it first, as a
// user does at a real machine; the machine takes it in, runs it and beeps
// three times. The machine is built on Linux only (z80ex, pseudo-terminals):
// on Windows Start refuses with a message saying so (SimulatedLineWin32.cpp).

#include "cli/Console.h"
#include "cli/EventLoop.h"
#include "cli/ExitCode.h"
#include "rom/RomFileSet.h"
#include "rom/VeltrinDoc.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CVirtualTarget;

class CSimulatedLine {
public:
    CSimulatedLine();
    ~CSimulatedLine();
    CSimulatedLine(const CSimulatedLine&) = delete;
    CSimulatedLine& operator=(const CSimulatedLine&) = delete;

    // Starts the machine with synthetic ROMs, or with the images in romsDir.
    // nBaud paces the line as a real one would; none: as fast as the
    // pseudo-terminal goes. False, with strError naming the folder, file or
    // step and the cause, when it cannot start.
    bool Start(const std::filesystem::path& romsDir, std::optional<int> nBaud,
               std::string& strError);

    // The pseudo-terminal's path, for the port.
    const std::string& GetDevice() const;

    // After the loader text has gone out: waits until the machine has taken
    // it in, run it and beeped three times, and says so on the console. Ctrl-C
    // ends the wait (Interrupted); a BASIC error, a fault in the machine code
    // or a closed line ends it with Device, naming the cause.
    ExitCode WaitUntilLoaderReady(CEventLoop& loop, CConsole& console);

    // Whether each written file equals the image built from the machine's
    // ROMs: one line naming each that differs, or one saying all are equal.
    // Transfer when one differs.
    ExitCode CompareFiles(const CVeltrinDoc& doc, const std::vector<RomFileType>& fileTypes,
                          CConsole& console) const;

private:
    std::unique_ptr<CVirtualTarget> m_pTarget;
};
