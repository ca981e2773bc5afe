#pragma once
// Names that a folder or file of ours may take: one name inside its folder
// that Windows and Linux both create as it is written. A set written on Linux
// may be copied to Windows and read there, so one rule holds on both.

#include <string>
#include <string_view>

// Empty when name is such a name, else why not, in words for a message: a
// path separator, a drive or stream colon, a character Windows refuses in
// names, a control character, "." or "..", a trailing dot or space (Windows
// drops it), or a device's name (CON, NUL, COM1 ..., with or without an
// extension, in any case).
std::string CheckPortableName(std::string_view name);
