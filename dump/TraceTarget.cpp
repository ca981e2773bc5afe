#include "dump/TraceTarget.h"

#include "rom/BlockJournal.h"

namespace {

// A symbolic link whose target is not there yet still names that target,
// which weakly_canonical leaves unresolved: followed here (as far as a
// system follows a chain of links).
std::filesystem::path FollowLinks(std::filesystem::path path) {
    constexpr int LINK_CHAIN_MAX = 40;
    std::error_code error;
    for (int n = 0; n < LINK_CHAIN_MAX && std::filesystem::is_symlink(path, error); ++n) {
        const std::filesystem::path target = std::filesystem::read_symlink(path, error);
        if (error) {
            break;
        }
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    return path;
}

// Whether two names reach one file: the same once made absolute and free of
// links, or (both there) the same file under two names.
bool IsSameFile(const std::filesystem::path& first, const std::filesystem::path& second) {
    std::error_code firstError;
    std::error_code secondError;
    const std::filesystem::path firstReal =
        std::filesystem::weakly_canonical(FollowLinks(first), firstError);
    const std::filesystem::path secondReal = std::filesystem::weakly_canonical(second, secondError);
    if (!firstError && !secondError && firstReal == secondReal) {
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
