#pragma once
// What the identification window shows and does, free of any toolkit: the
// report of the blocks held and its lines, whether a MAME set is offered, and
// the writing of the set with the words of its outcome. Each form's window
// only lists the lines and asks for the folder.

#include "dump/DumpReport.h"

#include <filesystem>
#include <string>
#include <vector>

class CKnownRomTable;
class CVeltrinDoc;

// The message after a MAME set was written, or was not.
struct CMameSetMessage {
    std::string strText;
    bool bWarning = false; // the set is not whole, or was refused
};

class CIdentifyContent {
public:
    // doc and table must outlive it.
    CIdentifyContent(const CVeltrinDoc& doc, const CKnownRomTable& table);

    // Identifies the blocks the document holds now.
    void Identify();
    const CDumpReport& GetReport() const { return m_report; }
    std::vector<std::string> GetLines() const;
    // A set is written only for the one machine the dump names.
    bool CanWriteMameSet() const;
    // Writes the set of the report's machine into dir.
    CMameSetMessage WriteMameSet(const std::filesystem::path& dir) const;

private:
    const CVeltrinDoc& m_doc;
    const CKnownRomTable& m_table;
    CDumpReport m_report;
};
