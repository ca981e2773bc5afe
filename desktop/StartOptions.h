#pragma once
// What the desktop application's command line asks, as both forms read it,
// and the checks made before any window opens. Each form parses its own
// command line (the Qt form with Qt's parser, whose help text the manual
// page is made from); what the options then mean is decided here.

#include "rom/KnownRomTable.h"

#include <filesystem>
#include <string>
#include <vector>

struct CStartOptions {
    std::string strDevice;               // open it at start without asking; UTF-8
    int nBaud = 9600;                    // the speed strDevice opens at
    std::string strTraceFile;            // empty: no trace; UTF-8
    std::vector<std::string> knownFiles; // tables of known dumps, in order; UTF-8
    bool bSimulate = false;              // a virtual PC-8801 offered after the ports
    bool bDocuments = false;             // the output folder is the user's documents folder
};

// The output folder to start with: the user's documents folder (as the
// system names it) when asked and it is a folder, else empty for the
// current directory.
std::filesystem::path GetStartOutputFolder(const CStartOptions& options,
                                           const std::filesystem::path& documents);

// --baud's value: one of the speeds the port offers, in bit/s, as the
// command-line program takes it. False, with strError ("--baud: ..."), else.
bool ParseStartBaud(const std::string& strValue, int& nBaud, std::string& strError);

// The built-in table of known dumps with the rows of every --known file.
// False, with strError ("--known: FILE: cause"), when one cannot be used.
bool LoadStartKnownRoms(const CStartOptions& options, CKnownRomTable& table, std::string& strError);

// Why the trace file may not be written: it would be the journal or an image
// file of outDir, any of which may be chosen later. Empty when it may.
std::string CheckTraceTarget(const CStartOptions& options, const std::filesystem::path& outDir);
