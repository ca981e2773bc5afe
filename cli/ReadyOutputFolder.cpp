/*
 * Creates the output folder if nothing has its name, then has CheckOutputFolder judge it for the
 * chosen files. Each failure is reported on the console and ends with File.
 */
#include "cli/ReadyOutputFolder.h"

#include "rom/OutputFolderCheck.h"
#include "rom/Utf8Path.h"

#include <system_error>

std::optional<ExitCode> ReadyOutputFolder(const std::filesystem::path& dir,
                                          const std::vector<RomFileType>& fileTypes,
                                          CConsole& console) {
    std::error_code error;
    // symlink_status does not follow links, so a dangling link counts as present and goes on to
    // the check.
    if (!std::filesystem::exists(std::filesystem::symlink_status(dir, error))) {
        // Only the last step is made: a mistyped parent must not become a tree.
        const std::filesystem::path parent = dir.parent_path().empty() ? "." : dir.parent_path();
        if (!std::filesystem::is_directory(parent, error)) {
            console.Message(PathToUtf8(dir) + ": " + MISSING_FOLDER_TEXT + ", nor does " +
                            PathToUtf8(parent) + " to create it in");
            return ExitCode::File;
        }
        // False without an error means the directory already exists, perhaps made since the test
        // above, and is no failure.
        if (!std::filesystem::create_directory(dir, error) && error) {
            console.Message(PathToUtf8(dir) + ": cannot create the folder: " + error.message());
            return ExitCode::File;
        }
        console.Message(PathToUtf8(dir) + ": folder created");
    }
    std::string strError;
    if (!CheckOutputFolder(dir, fileTypes, strError)) {
        console.Message(strError);
        return ExitCode::File;
    }
    return std::nullopt;
}
