#pragma once
// Writes an image file so that a failure never damages what was there: the
// bytes go into a temporary file beside the target, which replaces the old
// file only once it has been written and flushed whole. Where the file system
// offers unnamed files, the temporary file gets its name only once complete,
// so a process killed while writing leaves nothing behind in the folder.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <sys/types.h>

class CRomFileWriter {
public:
    virtual ~CRomFileWriter() = default;

    // False, with strCause set to the system's error text, when the file could
    // not be written; the old file, if any, is then exactly as it was and no
    // temporary file is left behind. A file without its owner's write bit
    // counts as read-only and is not replaced, even for root; nor is anything
    // there that is not a plain file (a device, a FIFO).
    bool WriteFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                   std::string& strCause);

    // Before a long job: whether a write of path can succeed as far as the
    // system can tell now. The name must not be a folder, a device or a
    // FIFO, and a file with the
    // longest name the write uses is created beside it and removed again, so
    // that a missing folder, a refused permission, a name or path too long or
    // a read-only file system show at once. False with strCause set.
    static bool ProbeWrite(const std::filesystem::path& path, std::string& strCause);

protected:
    // One write(2). Tests override it to make the disk fill up part-way.
    virtual ssize_t WriteSome(int fd, const std::uint8_t* pData, std::size_t nSize);
    // An unnamed file in dir, open for writing, that can be given a name
    // later; -1 where the system cannot do that, and the writer then takes a
    // named temporary file. Tests override it to take that way.
    virtual int OpenUnnamedFile(const std::filesystem::path& dir);
    // mkstemp(3) on strPattern. Tests override it to refuse the folder.
    virtual int CreateNamedFile(std::string& strPattern);
};
