/*
 * Keeps the report made by the last Identify, from which the lines, the offer of a MAME set and
 * its writing follow.
 */
#include "desktop/IdentifyContent.h"

#include "desktop/DumpReportText.h"
#include "dump/MameSetWriter.h"

CIdentifyContent::CIdentifyContent(const CVeltrinDoc& doc, const CKnownRomTable& table)
    : m_doc(doc), m_table(table) {}

void CIdentifyContent::Identify() {
    m_report = MakeDumpReport(m_doc, m_table);
}

std::vector<std::string> CIdentifyContent::GetLines() const {
    return DescribeDumpReport(m_report);
}

bool CIdentifyContent::CanWriteMameSet() const {
    return m_report.machines.size() == 1;
}

// The identity comes from the last Identify, but the blocks from the document as it is now.
CMameSetMessage CIdentifyContent::WriteMameSet(const std::filesystem::path& dir) const {
    const CMameSetResult result = ::WriteMameSet(m_doc, m_table, m_report.identity, dir, {});
    return {JoinLines(DescribeMameSetResult(m_report, result, dir)),
            result.nOutcome != MameSetOutcome::Written};
}
