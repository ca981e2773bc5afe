#include "cli/MameSetWriter.h"

#include "cli/FileDigest.h"
#include "rom/MameSet.h"
#include "rom/RomFileWriter.h"

#include <ostream>
#include <system_error>

namespace fs = std::filesystem;

ExitCode WriteMameSet(const CVeltrinDoc& doc, const CKnownRomTable& table,
                      const CDumpIdentity& identity, const fs::path& dir,
                      const std::string& strMachine, CConsole& console) {
    CMameSetPlan plan;
    std::string strError;
    if (!PlanMameSet(doc, table, identity, strMachine, plan, strError)) {
        console.Message("no MAME set written: " + strError);
        return ExitCode::NotIdentified;
    }
    std::ostream& out = console.Out();
    out << "MAME set " << plan.strMachine << " (" << GetMachineModel(table, plan.strMachine)
        << ") in " << dir.string() << ":\n";
    CRomFileWriter writer;
    for (const CMameFile& file : plan.files) {
        const fs::path path = dir / file.relPath;
        std::error_code error;
        fs::create_directories(path.parent_path(), error);
        std::string strCause = error ? std::generic_category().message(error.value()) : "";
        if (error || !writer.WriteFile(path, file.bytes, strCause)) {
            out.flush();
            console.Message(path.string() + ": cannot write: " + strCause);
            return ExitCode::File;
        }
        const CFileDigest digest{file.bytes.size(), Crc32Of(file.bytes), Sha1Of(file.bytes)};
        out << "  " << FormatDigestLine(path, digest)
            << (file.bKnownDump ? "" : "  (not the known dump: MAME will report a wrong checksum)")
            << "\n";
    }
    if (!plan.missing.empty()) {
        out << "The set also needs, and this dump does not give:\n";
        for (const std::string& strMissing : plan.missing) {
            out << "  " << strMissing << "\n";
        }
    }
    out.flush();
    return ExitCode::Success;
}
