// Paths on POSIX: std::filesystem resolves links, lstat(2) sees them, and
// names compare byte for byte.
#include "rom/RealPath.h"

namespace fs = std::filesystem;

namespace {

// As the kernel's own limit on links followed in one lookup.
constexpr int LINKS_FOLLOWED_MAX = 40;

} // namespace

fs::path ResolveLinks(const fs::path& path, std::error_code& error) {
    fs::path resolved = path;
    for (int i = 0; i <= LINKS_FOLLOWED_MAX; ++i) {
        resolved = fs::weakly_canonical(resolved, error);
        if (error) {
            return {};
        }
        // weakly_canonical leaves a dangling link as it is, though a create
        // through it makes the file it points at.
        if (fs::symlink_status(resolved, error).type() != fs::file_type::symlink) {
            error.clear();
            return resolved;
        }
        const fs::path target = fs::read_symlink(resolved, error);
        if (error) {
            return {};
        }
        resolved = target.is_absolute() ? target : resolved.parent_path() / target;
    }
    error = std::make_error_code(std::errc::too_many_symbolic_link_levels);
    return {};
}

bool IsFileLink(const fs::path& path) {
    std::error_code error;
    return fs::symlink_status(path, error).type() == fs::file_type::symlink;
}

bool IsSameRealPath(const fs::path& first, const fs::path& second) {
    return first == second;
}
