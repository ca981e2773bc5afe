/*
 * Settles what the start options mean and words the refusals. The functions share no state: each
 * takes the options or a value and gives back a result, or an error text that names the option at
 * fault.
 */
#include "desktop/StartOptions.h"

#include "dump/KnownRomFiles.h"
#include "dump/TraceTarget.h"
#include "rom/RomFileSet.h"
#include "rom/Utf8Path.h"

#include "serial/SerialLine.h"

#include <algorithm>
#include <charconv>
#include <numeric>
#include <optional>

std::filesystem::path GetStartOutputFolder(const CStartOptions& options,
                                           const std::filesystem::path& documents) {
    std::error_code error;
    // The error_code overload makes a path that cannot be examined count as no folder instead of
    // throwing.
    if (options.bDocuments && !documents.empty() &&
        std::filesystem::is_directory(documents, error)) {
        return documents;
    }
    return {};
}

bool ParseStartBaud(const std::string& strValue, int& nBaud, std::string& strError) {
    const std::vector<int> speeds = GetOfferedBitRates();
    int nValue = 0;
    const char* pEnd = strValue.data() + strValue.size();
    const auto [pStop, error] = std::from_chars(strValue.data(), pEnd, nValue);
    // The whole text must be a number: "9600x" stops before the end and is refused, as is a
    // leading space. nBaud is changed only on success.
    if (error == std::errc() && pStop == pEnd &&
        std::ranges::find(speeds, nValue) != speeds.end()) {
        nBaud = nValue;
        return true;
    }
    std::string strSpeeds;
    for (std::size_t i = 0; i < speeds.size(); ++i) {
        // Builds the list as a sentence would: speeds of 1200, 2400 and 4800 give "1200, 2400 or
        // 4800".
        strSpeeds += (i == 0 ? "" : i + 1 == speeds.size() ? " or " : ", ");
        strSpeeds += std::to_string(speeds[i]);
    }
    strError = "--baud: " + strValue + " is not a speed offered; give " + strSpeeds + " (bit/s)";
    return false;
}

bool LoadStartKnownRoms(const CStartOptions& options, CKnownRomTable& table,
                        std::string& strError) {
    std::vector<std::filesystem::path> knownFiles;
    for (const std::string& strFile : options.knownFiles) {
        knownFiles.push_back(PathFromUtf8(strFile));
    }
    std::string strCause;
    if (!LoadKnownRoms(knownFiles, table, strCause)) {
        strError = "--known: " + strCause;
        return false;
    }
    return true;
}

std::string CheckTraceTarget(const CStartOptions& options, const std::filesystem::path& outDir) {
    if (options.strTraceFile.empty()) {
        return {};
    }
    std::vector<RomFileType> allTypes(ROM_FILE_TYPE_COUNT);
    // Fills in 0, 1, 2 and so on, so that the trace is checked against the files of every type and
    // not just those chosen so far.
    std::iota(allTypes.begin(), allTypes.end(), RomFileType{0});
    const std::optional<CTraceClash> clash =
        FindTraceClash(PathFromUtf8(options.strTraceFile), outDir, allTypes);
    if (!clash) {
        return {};
    }
    return "--trace " + options.strTraceFile + " is " + DescribeTraceClash(*clash, "this folder") +
           "; choose another name";
}
