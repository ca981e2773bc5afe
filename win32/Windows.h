#pragma once
// windows.h for the desktop application's files. Its macros BAUD_1200 ...
// PARITY_EVEN (the values of COMMPROP, which these files never read) would
// rename the project's own line-setting constants of those names: they go.
// Its IDOK and IDCANCEL have the values the project's own have.

// Without the RPC, COM and smart-card headers, whose typedef "byte" would
// clash with the project's parameters of that name.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#undef BAUD_1200
#undef BAUD_2400
#undef BAUD_4800
#undef BAUD_9600
#undef BAUD_19200
#undef BAUD_38400
#undef DATABITS_7
#undef DATABITS_8
#undef STOPBITS_10
#undef STOPBITS_15
#undef STOPBITS_20
#undef PARITY_NONE
#undef PARITY_ODD
#undef PARITY_EVEN
