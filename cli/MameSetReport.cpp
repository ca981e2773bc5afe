/*
 * Prints the result of a finished MAME set write and maps its outcome to an exit code; it writes
 * no set files itself. A refusal ends before the heading, while a file error comes after the list
 * of files that were written.
 */
#include "cli/MameSetReport.h"

#include "rom/Utf8Path.h"

#include <ostream>

ExitCode ReportMameSet(const CMameSetResult& result, const std::filesystem::path& dir,
                       CConsole& console) {
    if (result.nOutcome == MameSetOutcome::Refused) {
        console.Message("no MAME set written: " + result.strRefusal);
        return ExitCode::NotIdentified;
    }
    std::ostream& out = console.Out();
    out << "MAME set " << result.strMachine << " (" << result.strModel << ") in " << dir.string()
        << ":\n";
    for (const CWrittenMameFile& file : result.files) {
        out << "  " << FormatDigestLine(file.path, file.digest)
            << (file.bKnownDump ? "" : "  (not the known dump: MAME will report a wrong checksum)")
            << "\n";
    }
    // The list is flushed first, so it comes out ahead of the message. What the set still needs is
    // left out after such an error.
    if (result.nOutcome == MameSetOutcome::FileError) {
        out.flush();
        console.Message(PathToUtf8(result.failedPath) + ": cannot write: " + result.strCause);
        return ExitCode::File;
    }
    if (!result.missing.empty()) {
        out << "The set also needs, and this dump does not give:\n";
        for (const CMameMissing& missing : result.missing) {
            out << "  " << DescribeMameMissing(missing) << "\n";
        }
    }
    out.flush();
    return ExitCode::Success;
}
