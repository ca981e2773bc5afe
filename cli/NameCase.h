#pragma once
// Whether a name typed on the command line (a family, an image file) names
// one of ours: as the system's own file names compare, exactly on Linux and
// in any case on Windows. One file per system.

#include <string_view>

bool IsSameName(std::string_view strGiven, std::string_view strName);
