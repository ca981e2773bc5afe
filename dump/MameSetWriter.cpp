/*
 * Writes a dump's MAME set to disk: PlanMameSet picks the machine and files, then each file has
 * its place checked, its folder made and its bytes written. The first failure ends the loop, and
 * the files written before it stay on disk and in the result.
 */
#include "dump/MameSetWriter.h"

#include "rom/MameSet.h"
#include "rom/RealPath.h"
#include "rom/RomFileWriter.h"
#include "rom/Utf8Path.h"

#include <system_error>

namespace fs = std::filesystem;

namespace {

// The file's place under dir: a plain relative path that stays inside it,
// also once every link on the way is followed (a set folder that links
// elsewhere must not carry a write outside the folder the user chose).
// Empty when it does, else why not.
std::string CheckInsideFolder(const fs::path& dir, const fs::path& relPath) {
    const fs::path normal = relPath.lexically_normal();
    // "a/../b" normalizes to "b" and is refused as different; "../b" is already normal and is
    // caught by its first part. Testing for empty first keeps *normal.begin() valid.
    if (relPath.empty() || relPath.has_root_path() || normal != relPath ||
        *normal.begin() == "..") {
        return "the name leads outside " + PathToUtf8(dir);
    }
    std::error_code error;
    const fs::path realDir = ResolveLinks(dir, error);
    // Resolves the parent, as the file itself need not exist yet.
    const fs::path realParent =
        error ? fs::path() : ResolveLinks((dir / relPath).parent_path(), error);
    if (error) {
        return std::generic_category().message(error.value());
    }
    // From /out, /out/set gives "set" and passes, while /other gives "../other". Empty means no
    // relative path exists, which also counts as outside.
    const fs::path inside = realParent.lexically_relative(realDir);
    if (inside.empty() || *inside.begin() == "..") {
        return "its folder leads outside " + PathToUtf8(dir) + " (to " + PathToUtf8(realParent) +
               ")";
    }
    return {};
}

} // namespace

CMameSetResult WriteMameSet(const CVeltrinDoc& doc, const CKnownRomTable& table,
                            const CDumpIdentity& identity, const fs::path& dir,
                            const std::string& strMachine) {
    CMameSetResult result;
    CMameSetPlan plan;
    if (!PlanMameSet(doc, table, identity, strMachine, plan, result.strRefusal)) {
        result.nOutcome = MameSetOutcome::Refused;
        return result;
    }
    result.strMachine = plan.strMachine;
    result.strModel = GetMachineModel(table, plan.strMachine);
    result.missing = plan.missing;
    CRomFileWriter writer;
    for (const CMameFile& file : plan.files) {
        const fs::path path = dir / file.relPath;
        std::string strCause = CheckInsideFolder(dir, file.relPath);
        std::error_code error;
        if (strCause.empty()) {
            fs::create_directories(path.parent_path(), error);
            // The check before keeps create_directories from making folders outside dir; this one
            // resolves the path again now that its folders exist.
            strCause = error ? std::generic_category().message(error.value())
                             : CheckInsideFolder(dir, file.relPath);
        }
        if (!strCause.empty() || !writer.WriteFile(path, file.bytes, strCause)) {
            result.nOutcome = MameSetOutcome::FileError;
            result.failedPath = path;
            result.strCause = strCause;
            return result;
        }
        // The digests are taken from the bytes in memory, not read back from the disk.
        result.files.push_back(
            {path, {file.bytes.size(), Crc32Of(file.bytes), Sha1Of(file.bytes)}, file.bKnownDump});
    }
    return result;
}
