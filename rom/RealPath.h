#pragma once
// Where a path really leads, as the system resolves it: the folder checks
// that keep a write inside the folder the user chose, and the check that the
// journal is a file of its folder, rest on it. The system's calls sit behind
// it, one file per system (on Windows a link or junction is a reparse point,
// which std::filesystem does not see there).

#include <filesystem>
#include <system_error>

// path made absolute with every link on the way followed, a dangling last
// link too (so that what a create would make is named); the part that does
// not exist yet is appended as it stands. Empty with error set on failure.
std::filesystem::path ResolveLinks(const std::filesystem::path& path, std::error_code& error);

// Whether path is a link of the file system (a symbolic link; on Windows any
// reparse point, or a name the system resolves to another place) rather
// than a file or folder of its own. False when nothing is there.
bool IsFileLink(const std::filesystem::path& path);

// Whether two resolved paths name one place, as this system compares names
// (on Windows without regard to case).
bool IsSameRealPath(const std::filesystem::path& first, const std::filesystem::path& second);
