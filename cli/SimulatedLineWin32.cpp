// --simulate on Windows: the virtual PC-8801 is not built here, so the line
// refuses to start and says what to do instead.
#include "cli/SimulatedLine.h"

class CVirtualTarget {};

CSimulatedLine::CSimulatedLine() = default;

CSimulatedLine::~CSimulatedLine() = default;

const std::string& CSimulatedLine::GetDevice() const {
    static const std::string strNone;
    return strNone;
}

bool CSimulatedLine::Start(const std::filesystem::path&, std::optional<int>,
                           std::string& strError) {
    strError = "--simulate is not available on Windows: the virtual PC-8801 runs on Linux only. "
               "Connect a real PC-8801 and give its port with --device COMn.";
    return false;
}

ExitCode CSimulatedLine::WaitUntilLoaderReady(CEventLoop&, CConsole&) {
    return ExitCode::Device;
}

ExitCode CSimulatedLine::CompareFiles(const CVeltrinDoc&, const std::vector<RomFileType>&,
                                      CConsole&) const {
    return ExitCode::Device;
}
