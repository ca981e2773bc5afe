/*
 * Composes the closing message of a receive from its CReceiveEnd. Completion or failure comes
 * first, then the files written and the note on the trace where they apply. Each later part brings
 * its newline in front, so no part needs to know whether another follows.
 */
#include "desktop/ReceiveEndText.h"

#include "res/Resource.h"
#include "res/StringTable.h"
#include "rom/Utf8Path.h"

namespace {

std::string JoinNames(const std::vector<std::string>& names, const char* pszSeparator) {
    std::string strText;
    for (const std::string& strName : names) {
        if (!strText.empty()) {
            strText += pszSeparator;
        }
        strText += strName;
    }
    return strText;
}

} // namespace

std::string FormatReceiveEndText(const CReceiveEnd& end) {
    std::string strText;
    if (end.failed.empty()) {
        strText = LoadResString(IDS_TRANSFER_COMPLETE);
    } else {
        strText = FormatResString(IDS_FILES_NOT_WRITTEN, {JoinNames(end.failed, ", ")});
        strText += '\n';
        strText += end.journal
                       ? FormatResString(IDS_BLOCKS_KEPT_IN_JOURNAL, {PathToUtf8(*end.journal)})
                       : std::string(LoadResString(IDS_BLOCKS_KEPT_IN_MEMORY));
    }
    // Stands apart from the failure branch: a receive that lost one file still lists those it
    // wrote.
    if (!end.written.empty()) {
        strText += '\n';
        strText += FormatResString(IDS_FILES_WRITTEN, {PathToUtf8(end.folder)});
        strText += "\n  ";
        strText += JoinNames(end.written, "\n  ");
    }
    if (!end.strTraceFailure.empty()) {
        strText += '\n';
        strText += FormatResString(IDS_TRACE_INCOMPLETE, {end.strTraceFailure});
    }
    return strText;
}
