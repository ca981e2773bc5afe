#pragma once
// Whole dumps against the virtual PC-8801 on a pseudo-terminal: the machine
// started here with the faults a test asks for, the loader sent and running,
// and the image files as they should come out, built straight from the
// machine's ROMs by the files' layouts, without the system's own builder.

#include "cli/Console.h"
#include "cli/EventLoop.h"
#include "cli/LoaderCommands.h"
#include "sim/target/VirtualTarget.h"
#include "tests/support/IndependentImage.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <span>
#include <sstream>

// Long enough for a loaded CI machine under a sanitizer; a passing test never waits for it.
inline constexpr std::chrono::seconds E2E_PATIENCE{60};

inline ByteVector ReadFileBytes(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return ByteVector(std::istreambuf_iterator<char>(file), {});
}

inline void WriteFileBytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<std::string> FilesIn(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The virtual PC-8801 for one test: 7 data bits and XON/XOFF as the loader
// opens its port, unpaced, RUN typed once the text is in.
class CTargetSession {
public:
    explicit CTargetSession(const CLineFaultOptions& faults = {},
                            const std::filesystem::path& romsDir = {}) {
        CVirtualTargetOptions options;
        options.romsDir = romsDir;
        options.bRunAfterTakeIn = true;
        options.line.bSevenBits = true;
        options.line.bXonXoff = true;
        options.line.faults = faults;
        m_bStarted = m_target.Start(options, m_strError);
    }

    bool IsStarted() const { return m_bStarted; }
    const std::string& GetError() const { return m_strError; }
    CVirtualTarget& Target() { return m_target; }
    const std::string& GetLinePath() const { return m_target.GetLinePath(); }

    // The loader has run and beeped three times.
    bool WaitUntilReady() {
        return m_target.WaitForStatus(
            [](const CVirtualTargetStatus& status) { return status.beeps.size() >= 3; },
            E2E_PATIENCE);
    }

private:
    CVirtualTarget m_target;
    bool m_bStarted = false;
    std::string m_strError;
};
