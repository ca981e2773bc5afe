/*
 * Plans a MAME set from an identified dump, then writes the planned files one by one, listing each
 * with its digest once it is on disk. CheckInsideFolder guards each path before its folders are
 * made and again before the file is written. The first failure ends the run, and files written
 * before it stay in place.
 */
#include "cli/MameSetWriter.h"

#include "dump/FileDigest.h"
#include "rom/MameSet.h"
#include "rom/RomFileWriter.h"
#include "rom/Utf8Path.h"

#include <ostream>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// The file's place under dir: a plain relative path that stays inside it,
// also once every link on the way is followed (a set folder that links
// elsewhere must not carry a write outside the folder the user chose).
// Empty when it does, else why not.
std::string CheckInsideFolder(const fs::path& dir, const fs::path& relPath) {
    const fs::path normal = relPath.lexically_normal();
    // Refuses a path that normalising changes: "a/../b" becomes "b". "../x" is already normal, so
    // its first element is tested as well.
    if (relPath.empty() || relPath.has_root_path() || normal != relPath ||
        *normal.begin() == "..") {
        return "the name leads outside " + PathToUtf8(dir);
    }
    std::error_code error;
    // weakly_canonical follows links in the part of the path that exists and accepts a tail that
    // does not, so this works before the set folder is made.
    const fs::path realDir = fs::weakly_canonical(dir, error);
    const fs::path realParent =
        error ? fs::path() : fs::weakly_canonical((dir / relPath).parent_path(), error);
    if (error) {
        return std::generic_category().message(error.value());
    }
    // With /out as the folder, a parent of /out/set gives "set" and passes, while /other gives
    // "../other" and is refused. Empty means that no relative path exists, as between two drives.
    const fs::path inside = realParent.lexically_relative(realDir);
    if (inside.empty() || *inside.begin() == "..") {
        return "its folder leads outside " + PathToUtf8(dir) + " (to " + PathToUtf8(realParent) +
               ")";
    }
    return {};
}

} // namespace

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
        std::string strCause = CheckInsideFolder(dir, file.relPath);
        std::error_code error;
        if (strCause.empty()) {
            fs::create_directories(path.parent_path(), error);
            // Checked again now that the folders exist and the whole parent path can be resolved.
            strCause = error ? std::generic_category().message(error.value())
                             : CheckInsideFolder(dir, file.relPath);
        }
        // WriteFile runs only when strCause is empty, and fills it on failure, so one message
        // serves the path check, the folder creation and the write.
        if (!strCause.empty() || !writer.WriteFile(path, file.bytes, strCause)) {
            out.flush();
            console.Message(PathToUtf8(path) + ": cannot write: " + strCause);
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
