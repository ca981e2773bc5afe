#pragma once
// windows.h for the desktop application's files. It defines BAUD_1200 ...
// PARITY_EVEN, IDOK and IDCANCEL as macros: the project's own constants of
// those names are declared first, so that the macros do not break them.

#include "res/Resource.h"
#include "serial/SerialFlags.h"

// Without the RPC, COM and smart-card headers, whose typedef "byte" would
// clash with the project's parameters of that name.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
