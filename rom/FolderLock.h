#pragma once
// One run at a time in an output folder: receive, write and import hold this
// lock while they use the folder's block journal, so that two runs never
// append to, compact or write from one journal together. The lock is
// advisory and is let go when the process ends, however it ends. The
// system's calls sit behind it, one file per system.

#include <cstdint>
#include <filesystem>
#include <string>

class CFolderLock {
public:
    CFolderLock() = default;
    CFolderLock(const CFolderLock&) = delete;
    CFolderLock& operator=(const CFolderLock&) = delete;
    ~CFolderLock();

    enum class Result {
        Locked,
        InUse,  // another run holds it; nothing is waited for
        Failed, // the system refused
    };
    // Takes the lock on dir without waiting. Unless Locked, strError names
    // the folder and says why it cannot be used.
    Result Lock(const std::filesystem::path& dir, std::string& strError);
    void Unlock();

private:
    // The system's part; strCause is set for Failed.
    Result LockSystem(const std::filesystem::path& dir, std::string& strCause);

    std::intptr_t m_nHandle = -1; // a descriptor, or a Windows handle
};
