#pragma once
// The loader program: the N88-BASIC text that the PC-8801 takes in over the
// line, with the machine-code routine in its DATA lines. It is generated at
// build time from LoaderText.bas.in and LoaderRoutine.asm.

#include <string_view>

// Ends the text: the line ends around the direct statement BEEP, which tells
// the user at the PC-8801 that the whole text has arrived.
inline constexpr std::string_view LOADER_END_MARKER = "\r\nBEEP\r\n";

// The whole text: plain ASCII, CR LF after every line.
std::string_view GetLoaderText();
// The fast loader: the same program and answers, and besides them fast
// blocks in base-85 lines with CRCs (transfer/FastLines.h); generated from
// FastLoaderText.bas.in and FastLoaderRoutine.asm.
std::string_view GetFastLoaderText();

// The number of bytes to send from the start of text: up to and including the
// first end marker, searched for within text only. 0 when there is none.
int GetLoaderSendLength(std::string_view text);
