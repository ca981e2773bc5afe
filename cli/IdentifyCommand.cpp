#include "cli/IdentifyCommand.h"

#include "cli/CountText.h"

#include "cli/CliReceiver.h"
#include "cli/IdentifyReport.h"
#include "cli/MameSetReport.h"
#include "dump/DumpImages.h"
#include "dump/KnownRomFiles.h"
#include "dump/MameSetWriter.h"
#include "rom/KnownRomTable.h"

ExitCode ReportDump(const CVeltrinDoc& doc, const CKnownRomTable& table,
                    const CIdentifyOptions& options, CConsole& console) {
    const CDumpReport report = PrintDumpReport(doc, table, console);
    if (!options.mameDir.empty()) {
        const ExitCode nCode = ReportMameSet(
            WriteMameSet(doc, table, report.identity, options.mameDir, options.strMachine),
            options.mameDir, console);
        if (nCode != ExitCode::Success) {
            return nCode;
        }
    }
    if (options.bStrict && (report.CountWarnings() > 0 || !report.unknownAreas.empty())) {
        console.Message(
            "--strict: " +
            CountText(static_cast<long long>(report.CountWarnings()), "warning", "warnings") +
            ", " + CountText(static_cast<long long>(report.unknownAreas.size()), "ROM", "ROMs") +
            " not known");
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
    std::vector<CImageConflict> conflicts;
    const bool bLoaded = LoadDumpImages(options.paths, doc, conflicts, strError);
    for (const CImageConflict& conflict : conflicts) {
        console.Message("warning: " + conflict.path.string() + ": " +
                        DescribeBlock(conflict.nCode) +
                        " differs from the same block in a file read before it; that one is kept");
    }
    if (!bLoaded) {
        console.Message(strError);
        return ExitCode::File;
    }
    return ReportDump(doc, table, options, console);
}
