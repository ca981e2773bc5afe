/*
 * Loads image files into one document along a single route for named files and folder entries: the
 * type is told from name and size, the file is read whole, its length is compared with the type's,
 * and its blocks are stored. The document and the conflict list are shared by all the paths, so
 * reading order decides whose bytes stay. The first failure ends the load without undoing it:
 * blocks and conflicts from earlier files remain with the caller.
 */
#include "dump/DumpImages.h"

#include "dump/SystemPath.h"
#include "rom/ImageFileBlocks.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <system_error>

namespace fs = std::filesystem;

namespace {

std::string ErrorText(const std::error_code& error) {
    return std::generic_category().message(error.value());
}

bool ReadWholeFile(const fs::path& systemPath, const fs::path& path, ByteVector& bytes,
                   std::string& strError) {
    std::ifstream file(systemPath, std::ios::binary);
    if (!file) {
        strError = path.string() + ": cannot read: " + std::generic_category().message(errno);
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    if (file.bad()) {
        strError = path.string() + ": cannot read: " + std::generic_category().message(errno);
        return false;
    }
    return true;
}

// Type 0 goes without the separator, so the list has no leading comma; the sizes are shown because
// a file with the right name but another size is refused too.
std::string ImageFileList() {
    std::string strList;
    for (RomFileType type = 0; type < ROM_FILE_TYPE_COUNT; ++type) {
        strList += std::string(type == 0 ? "" : ", ") + GetRomFileName(type) + " (" +
                   std::to_string(GetRomFileSize(type)) + " bytes)";
    }
    return strList;
}

// The image at systemPath, which messages call path.
bool TakeImageFile(const fs::path& systemPath, const fs::path& path, RomFileType type,
                   CVeltrinDoc& doc, std::vector<CImageConflict>& conflicts,
                   std::string& strError) {
    ByteVector image;
    if (!ReadWholeFile(systemPath, path, image, strError)) {
        return false;
    }
    // The type was chosen from the size on disk before the read, so a file that grew or shrank
    // since then is refused here, before its blocks reach doc.
    if (image.size() != static_cast<std::size_t>(GetRomFileSize(type))) {
        strError = path.string() + ": changed while it was read";
        return false;
    }
    // A clash does not fail the load: each code returned becomes one entry under this later file's
    // path.
    for (const RomBlockCode nCode : TakeBlocksFromImage(type, image, doc)) {
        conflicts.push_back({path, nCode});
    }
    return true;
}

} // namespace

bool LoadDumpImages(const std::vector<fs::path>& paths, CVeltrinDoc& doc,
                    std::vector<CImageConflict>& conflicts, std::string& strError) {
    int nTaken = 0;
    for (const fs::path& path : paths) {
        // The file calls get the system's form; messages name the path as given.
        const fs::path systemPath = ToSystemPath(path);
        std::error_code error;
        // A path that does not exist is no directory either; it falls through to file_size below,
        // whose error gives the message.
        if (fs::is_directory(systemPath, error)) {
            std::vector<fs::path> entries;
            if (!ListFolder(systemPath, entries, error)) {
                strError = path.string() + ": cannot read the folder: " + ErrorText(error);
                return false;
            }
            // Reading order decides which bytes a conflict keeps, so sorting makes that depend on
            // the names and not on how the folder happens to be listed.
            std::sort(entries.begin(), entries.end());
            for (const fs::path& name : entries) {
                const fs::path entry = systemPath / name;
                std::error_code entryError;
                // Subfolders are passed over here, so the search stays one level deep; an entry
                // whose status cannot be read counts as not regular.
                if (!fs::is_regular_file(entry, entryError)) {
                    continue;
                }
                // On failure file_size returns the largest uintmax_t and sets entryError, which is
                // why the error is tested together with the type.
                const std::optional<RomFileType> type =
                    RecogniseImageFile(name.string(), fs::file_size(entry, entryError));
                if (!type || entryError) {
                    continue;
                }
                // Once recognised, an entry in a folder is held to the same rule as a named file:
                // if it cannot be read, the whole load stops.
                if (!TakeImageFile(entry, path / name, *type, doc, conflicts, strError)) {
                    return false;
                }
                ++nTaken;
            }
            continue;
        }
        const std::uintmax_t nSize = fs::file_size(systemPath, error);
        if (error) {
            strError = path.string() + ": cannot read: " + ErrorText(error);
            return false;
        }
        // Only the last part of the path counts as the name, so the folder it lies in has no
        // influence on the type.
        const std::optional<RomFileType> type = RecogniseImageFile(path.filename().string(), nSize);
        if (!type) {
            strError = path.string() + ": not an image file of the M88, P88SR or N88 family; " +
                       "they are told by name and size: " + ImageFileList();
            return false;
        }
        if (!TakeImageFile(systemPath, path, *type, doc, conflicts, strError)) {
            return false;
        }
        ++nTaken;
    }
    // A named file is either counted or has already returned false, so zero means folders without
    // images or an empty list of paths.
    if (nTaken == 0) {
        strError = "no image file of the M88, P88SR or N88 family found in " +
                   (paths.size() == 1 ? paths.front().string() : std::string("the folders given"));
        return false;
    }
    return true;
}
