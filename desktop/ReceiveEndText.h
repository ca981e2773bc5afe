#pragma once
// What the desktop application says when a receive has written its images:
// the completion with the folder and the files, or, when an image could not
// be written, which ones and where the blocks received are now; and that
// the line trace is incomplete when it stopped.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

struct CReceiveEnd {
    std::filesystem::path folder;
    std::vector<std::string> written; // file names, in the order written
    std::vector<std::string> failed;  // file names; each failure was said when it happened
    std::optional<std::filesystem::path> journal; // where the blocks are kept, if anywhere
    std::string strTraceFailure; // why the line trace stopped; empty while it is whole
};

std::string FormatReceiveEndText(const CReceiveEnd& end);
