#include "cli/SimulatedLine.h"

#include "rom/Utf8Path.h"
#include "sim/target/VirtualTarget.h"

#include <fstream>
#include <iterator>
#include <ostream>

namespace {

// How long the machine may take to take the text in and start; generous, for
// a loaded machine, and Ctrl-C ends it sooner.
constexpr std::chrono::seconds LOADER_START_LIMIT{120};
constexpr std::chrono::milliseconds STATUS_POLL{20};
// The loader's ready signal: three beeps of its machine code.
constexpr std::size_t READY_BEEPS = 3;

// The screen's text on one line: "Initializing... Waiting...".
std::string OneLine(const std::string& strScreen) {
    std::string strText;
    for (const char c : strScreen) {
        if (c == '\r' || c == '\n') {
            if (!strText.empty() && strText.back() != ' ') {
                strText += ' ';
            }
        } else {
            strText += c;
        }
    }
    while (!strText.empty() && strText.back() == ' ') {
        strText.pop_back();
    }
    return strText;
}

} // namespace

CSimulatedLine::CSimulatedLine() : m_pTarget(std::make_unique<CVirtualTarget>()) {}

CSimulatedLine::~CSimulatedLine() = default;

const std::string& CSimulatedLine::GetDevice() const {
    return m_pTarget->GetLinePath();
}

bool CSimulatedLine::Start(const std::filesystem::path& romsDir, std::optional<int> nBaud,
                           std::string& strError) {
    CVirtualTargetOptions options;
    options.romsDir = romsDir;
    options.bRunAfterTakeIn = true; // the user's RUN
    options.line.nBaud = nBaud.value_or(0);
    options.line.bSevenBits = true; // "COM:N71XN"
    options.line.bXonXoff = true;
    return m_pTarget->Start(options, strError);
}

ExitCode CSimulatedLine::WaitUntilLoaderReady(CEventLoop& loop, CConsole& console) {
    const auto deadline = std::chrono::steady_clock::now() + LOADER_START_LIMIT;
    for (;;) {
        const CVirtualTargetStatus status = m_pTarget->GetStatus();
        if (status.beeps.size() >= READY_BEEPS) {
            console.Message("virtual PC-8801: took the loader in, ran it and beeped three times (" +
                            OneLine(status.strScreen) + ")");
            return ExitCode::Success;
        }
        std::string strFailure = status.strBasicFailure;
        if (strFailure.empty()) {
            strFailure = status.strMachineFault;
        }
        if (strFailure.empty() && status.bLineClosed) {
            strFailure = status.strLineClosed;
        }
        if (strFailure.empty() && std::chrono::steady_clock::now() > deadline) {
            strFailure = "the loader did not start";
        }
        if (!strFailure.empty()) {
            console.Message("virtual PC-8801: " + strFailure);
            return ExitCode::Device;
        }
        if (loop.Wait(STATUS_POLL).bInterrupted) {
            console.Message("interrupted while the virtual PC-8801 started the loader");
            return ExitCode::Interrupted;
        }
    }
}

ExitCode CSimulatedLine::CompareFiles(const CVeltrinDoc& doc,
                                      const std::vector<RomFileType>& fileTypes,
                                      CConsole& console) const {
    std::size_t nDiffering = 0;
    for (const RomFileType type : fileTypes) {
        const std::filesystem::path path = doc.GetRomFilePath(type);
        std::ifstream file(path, std::ios::binary);
        const ByteVector bytes{std::istreambuf_iterator<char>(file), {}};
        if (bytes != BuildExpectedRomImage(m_pTarget->GetRoms(), type)) {
            console.Out() << PathToUtf8(path)
                          << "  DIFFERS from the image built from the virtual PC-8801's ROMs\n";
            ++nDiffering;
        }
    }
    if (nDiffering == 0) {
        console.Out() << "all " << fileTypes.size()
                      << " files equal the images built from the virtual PC-8801's ROMs\n";
    }
    console.Out().flush();
    return nDiffering == 0 ? ExitCode::Success : ExitCode::Transfer;
}
