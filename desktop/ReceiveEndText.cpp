#include "desktop/ReceiveEndText.h"

#include "res/Resource.h"
#include "res/StringTable.h"
#include "rom/Utf8Path.h"

namespace {

std::string JoinNames(const std::vector<std::string>& names, const char* pszSeparator) {
    std::string strText;
    for (const std::string& strName : names) {
        strText += (strText.empty() ? "" : pszSeparator) + strName;
    }
    return strText;
}

} // namespace

std::string FormatReceiveEndText(const CReceiveEnd& end) {
    std::string strWritten;
    if (!end.written.empty()) {
        strWritten = FormatResString(IDS_FILES_WRITTEN, {PathToUtf8(end.folder)}) + "\n  " +
                     JoinNames(end.written, "\n  ");
    }
    if (end.failed.empty()) {
        std::string strText = LoadResString(IDS_TRANSFER_COMPLETE);
        return strWritten.empty() ? strText : strText + "\n" + strWritten;
    }
    std::string strText = FormatResString(IDS_FILES_NOT_WRITTEN, {JoinNames(end.failed, ", ")});
    strText += "\n" + (end.journal
                           ? FormatResString(IDS_BLOCKS_KEPT_IN_JOURNAL, {PathToUtf8(*end.journal)})
                           : std::string(LoadResString(IDS_BLOCKS_KEPT_IN_MEMORY)));
    return strWritten.empty() ? strText : strText + "\n" + strWritten;
}
