#pragma once
// A small text file the user names for us to read whole (a table of known
// dumps), read without ever waiting: a FIFO with no writer or a device would
// hold the program up before it could say anything. The system's calls sit
// behind it, one file per system.

#include <cstddef>
#include <filesystem>
#include <string>

// At most nMaxBytes + 1 bytes of path into text, so that the caller can tell
// a file too large. False with strCause when it cannot be read: a folder, a
// FIFO or device (not a plain file), or the system's error text.
bool ReadTableFile(const std::filesystem::path& path, std::size_t nMaxBytes, std::string& text,
                   std::string& strCause);
