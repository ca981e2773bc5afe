#pragma once
// The process's standard output and error as the CLI writes them, and its
// command line as UTF-8. On POSIX these are std::cout, std::cerr and argv; on
// Windows a console gets UTF-16 through WriteConsoleW (the only way every
// script shows right), a pipe or file gets the UTF-8 bytes unchanged, and the
// arguments come from the wide command line (StandardStreamsWin32.cpp).

#include <iosfwd>
#include <string>
#include <vector>

struct CStandardStreams {
    std::ostream& out;
    std::ostream& err;
    bool bErrTerminal;            // standard error is a terminal (a console on Windows)
    std::istream* pTerminalInput; // standard input when it is a terminal (a console); else null
};

// Sets the streams up; call once, at the start of main.
CStandardStreams OpenStandardStreams();

// The command-line arguments, argv[0] first, each in UTF-8.
std::vector<std::string> GetUtf8Arguments(int argc, char** argv);
