#pragma once
// A fresh directory for one test, removed with everything in it afterwards.

#include <filesystem>
#include <random>
#include <string>

class CTempDir {
public:
    // A new directory of a random name (mkdtemp is POSIX only; tests also
    // run as Windows programs). create_directory is false for one that exists.
    CTempDir() {
        std::random_device random;
        for (int nTry = 0; nTry < 100 && m_path.empty(); ++nTry) {
            const std::filesystem::path candidate = std::filesystem::temp_directory_path() /
                                                    ("veltrin-test-" + std::to_string(random()));
            std::error_code ec;
            if (std::filesystem::create_directory(candidate, ec)) {
                m_path = candidate;
            }
        }
    }
    ~CTempDir() {
        std::error_code ec;
        std::filesystem::permissions(m_path, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(m_path, ec);
    }
    CTempDir(const CTempDir&) = delete;
    CTempDir& operator=(const CTempDir&) = delete;

    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};
