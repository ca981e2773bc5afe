#pragma once
// A file written at its end and made durable on request: the block journal
// and the line trace keep one open while a dump runs. The system's calls sit
// behind it, one file per system.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

class CAppendFile {
public:
    CAppendFile() = default;
    CAppendFile(const CAppendFile&) = delete;
    CAppendFile& operator=(const CAppendFile&) = delete;
    ~CAppendFile();

    // Opens an existing file (bCreate false; on POSIX not through a symbolic
    // link) or creates it afresh, emptied (bCreate true). Every write goes to
    // the end of the file. False with strCause set to the system's error text.
    bool Open(const std::filesystem::path& path, bool bCreate, std::string& strCause);
    // Opens path to stream into, never waiting on a reader: "-" is the
    // standard output; a plain file is created or emptied, unless it is
    // read-only (no write bit for its owner, even for root); a FIFO or
    // device is written as it is, and one that no program reads, or whose
    // reader does not keep up, fails at once rather than holding us up.
    bool OpenStream(const std::filesystem::path& path, std::string& strCause);
    bool IsOpen() const;
    // Whether path still names the open file: false once it was removed,
    // renamed or replaced by another file (writes would go where no one finds
    // them). On Windows a file removed while open may keep its name until
    // it is closed.
    bool IsAt(const std::filesystem::path& path) const;
    void Close();

    // Cuts the file to nSize bytes.
    bool Truncate(std::uint64_t nSize, std::string& strCause);
    // All of bytes, or false with the cause (a write that stores nothing
    // counts as a full disk).
    bool Write(std::span<const std::uint8_t> bytes, std::string& strCause);
    // What has been written reaches the disk before this returns.
    bool Flush(std::string& strCause);

private:
    std::intptr_t m_nHandle = -1; // a descriptor, or a Windows handle
};
