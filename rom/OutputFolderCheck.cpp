/*
 * Examines the folder first, then each chosen file, and stops at the first obstacle. The results
 * hold only for the moment of the check, so a later write must still handle failure.
 */
#include "rom/OutputFolderCheck.h"

#include "rom/RomFileWriter.h"

#include <cerrno>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

bool CheckOutputFolder(const std::filesystem::path& dir, const std::vector<RomFileType>& fileTypes,
                       std::string& strError) {
    const std::string strDir = dir.string();
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0) {
        strError = strDir + ": " +
                   (errno == ENOENT ? std::string(MISSING_FOLDER_TEXT)
                                    : std::generic_category().message(errno));
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        strError = strDir + ": not a folder";
        return false;
    }
    if (::access(dir.c_str(), W_OK | X_OK) != 0) {
        strError = strDir + ": cannot write into it: " + std::generic_category().message(errno);
        return false;
    }
    // access() grants root write permission whatever the mode bits say, so the owner's bit is
    // tested by itself: a folder of mode 0555 is refused here.
    if ((st.st_mode & S_IWUSR) == 0) {
        strError = strDir + ": cannot write into it: read-only folder";
        return false;
    }
    for (const RomFileType type : fileTypes) {
        const std::filesystem::path file = dir / GetRomFileName(type);
        struct stat fileStat {};
        // A file that does not exist fails stat and is no obstacle. Anything other than a regular
        // file is left for ProbeWrite to judge.
        if (::stat(file.c_str(), &fileStat) == 0 && S_ISREG(fileStat.st_mode) &&
            (fileStat.st_mode & S_IWUSR) == 0) {
            strError = file.string() + ": cannot write: read-only file";
            return false;
        }
        // A folder under the file's name, or a path the system finds too long.
        std::string strCause;
        if (!CRomFileWriter::ProbeWrite(file, strCause)) {
            strError = file.string() + ": cannot write: " + strCause;
            return false;
        }
    }
    return true;
}
