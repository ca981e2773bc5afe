#pragma once
// What veltrin-cli's exit status tells a script. --help and README give the
// same table; keep the three in step.

enum class ExitCode : int {
    Success = 0,
    Usage = 2,            // the command line is wrong; nothing was opened
    Device = 3,           // the serial device (or the virtual PC-8801) cannot be used, or failed
    Transfer = 4,         // the target's answers were wrong or abandoned
    File = 5,             // an output file or folder cannot be written, or an input file read
    Doubtful = 6,         // --strict: a warning was given, or a ROM is not a known dump
    NotIdentified = 7,    // a MAME set was asked for, and the dump names no single machine
    NoAnswer = 8,         // check, receive: not a byte came back within the time-out
    Garbled = 9,          // check, receive: bytes came back, but not the loader's lines
    Stalled = 10,         // check, receive: the loader's answer began, then stopped
    FolderInUse = 11,     // another receive, write or import runs in the output folder
    TraceIncomplete = 12, // the command succeeded, but --trace could not be written whole
    Interrupted = 130,    // Ctrl-C or SIGTERM: "ABORT" sent, nothing written
};

inline int ToStatus(ExitCode nCode) {
    return static_cast<int>(nCode);
}
