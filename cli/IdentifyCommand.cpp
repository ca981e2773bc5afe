#include "cli/IdentifyCommand.h"

#include "cli/DumpImages.h"
#include "cli/IdentifyReport.h"
#include "cli/MameSetWriter.h"
#include "rom/KnownRomTable.h"

#include <cerrno>
#include <fstream>
#include <iterator>
#include <system_error>

bool LoadKnownRoms(const std::vector<std::filesystem::path>& knownFiles, CKnownRomTable& table,
                   std::string& strError) {
    table = LoadBuiltInKnownRoms();
    for (const std::filesystem::path& path : knownFiles) {
        std::ifstream file(path, std::ios::binary);
        if (!file.is_open()) {
            strError = path.string() + ": cannot read: " + std::generic_category().message(errno);
            return false;
        }
        const std::string strText((std::istreambuf_iterator<char>(file)),
                                  std::istreambuf_iterator<char>());
        if (file.bad()) {
            strError = path.string() + ": cannot read: " + std::generic_category().message(errno);
            return false;
        }
        if (!table.AddText(strText, path.string(), strError)) {
            return false;
        }
    }
    return true;
}

ExitCode ReportDump(const CVeltrinDoc& doc, const CKnownRomTable& table,
                    const CIdentifyOptions& options, CConsole& console) {
    const CDumpReport report = PrintDumpReport(doc, table, console);
    if (!options.mameDir.empty()) {
        const ExitCode nCode =
            WriteMameSet(doc, table, report.identity, options.mameDir, options.strMachine, console);
        if (nCode != ExitCode::Success) {
            return nCode;
        }
    }
    if (options.bStrict && (report.nWarnings > 0 || report.nUnknownRoms > 0)) {
        console.Message("--strict: " + std::to_string(report.nWarnings) + " warnings, " +
                        std::to_string(report.nUnknownRoms) + " ROMs not known");
        return ExitCode::Doubtful;
    }
    return ExitCode::Success;
}

ExitCode RunIdentify(const CIdentifyOptions& options, CConsole& console) {
    CKnownRomTable table;
    std::string strError;
    if (!LoadKnownRoms(options.knownFiles, table, strError)) {
        console.Message(strError);
        return ExitCode::File;
    }
    CVeltrinDoc doc;
    if (!LoadDumpImages(options.paths, doc, console, strError)) {
        console.Message(strError);
        return ExitCode::File;
    }
    return ReportDump(doc, table, options, console);
}
