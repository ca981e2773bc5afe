#pragma once
// Output to a name that is a device rather than a plain file (/dev/null, a
// FIFO; NUL or CON on Windows): written in place, as a shell's redirection
// does, so the device stays what it is. One file per system.

#include <filesystem>
#include <string>
#include <string_view>

// Anything there but a plain file or a link to one.
bool IsSpecialFile(const std::filesystem::path& file);

// Writes text into file as it is, without replacing it. False with strCause
// set to the system's error text.
bool WriteInPlace(const std::filesystem::path& file, std::string_view text, std::string& strCause);
