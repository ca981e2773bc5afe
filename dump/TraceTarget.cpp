#include "dump/TraceTarget.h"

#include "rom/BlockJournal.h"
#include "rom/RealPath.h"

namespace {

// Whether two names reach one file: the same once made absolute and free of
// links (a dangling one too: the trace would create what it points at), as
// the system compares names, or (both there) the same file under two names.
bool IsSameFile(const std::filesystem::path& first, const std::filesystem::path& second) {
    std::error_code firstError;
    std::error_code secondError;
    const std::filesystem::path firstReal = ResolveLinks(first, firstError);
    const std::filesystem::path secondReal = ResolveLinks(second, secondError);
    if (!firstError && !secondError && IsSameRealPath(firstReal, secondReal)) {
        return true;
    }
    return std::filesystem::equivalent(first, second, firstError) && !firstError;
}

} // namespace

std::optional<CTraceClash> FindTraceClash(const std::filesystem::path& trace,
                                          const std::filesystem::path& outDir,
                                          std::span<const RomFileType> fileTypes) {
    if (trace.empty() || trace == "-") {
        return std::nullopt;
    }
    if (IsSameFile(trace, outDir / BLOCK_JOURNAL_NAME)) {
        return CTraceClash{true, 0};
    }
    for (const RomFileType type : fileTypes) {
        if (IsSameFile(trace, outDir / GetRomFileName(type))) {
            return CTraceClash{false, type};
        }
    }
    return std::nullopt;
}

std::string DescribeTraceClash(const CTraceClash& clash, const std::string& strFolder) {
    return clash.bJournal ? "the file of the blocks kept in " + strFolder
                          : std::string("the image file ") + GetRomFileName(clash.nImage);
}
