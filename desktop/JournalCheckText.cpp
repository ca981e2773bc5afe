/*
 * Picks the message for a machine check that ended badly, first by how it ended and then, for a
 * failed block, by the fault.
 */
#include "desktop/JournalCheckText.h"

#include "res/Resource.h"
#include "res/StringTable.h"

std::string DescribeJournalCheckFailure(const CMachineCheckResult& result,
                                        const std::string& strPortCause) {
    switch (result.nEnd) {
    case MachineCheckEnd::TargetAborted:
        return LoadResString(IDS_JOURNAL_TARGET_ABORTED);
    case MachineCheckEnd::PortFailed:
        // The port's own cause, when there is one, goes on a second line.
        return strPortCause.empty() ? std::string(LoadResString(IDS_PORT_FAILED))
                                    : LoadResString(IDS_PORT_FAILED) + ("\n" + strPortCause);
    case MachineCheckEnd::Failed:
        switch (result.failure.nFault) {
        case BlockAnswerFault::NoAnswer:
        case BlockAnswerFault::OutputHeld:
            return LoadResString(IDS_NO_ANSWER);
        case BlockAnswerFault::BadCheckSum:
            return LoadResString(IDS_BAD_CHECKSUM);
        // Both leave the inner switch for the bad data message below it.
        case BlockAnswerFault::WrongBlock:
        case BlockAnswerFault::BadData:
            break;
        }
        return LoadResString(IDS_BAD_DATA);
    // These ends have no failure to word, so the text is empty.
    case MachineCheckEnd::SameMachine:
    case MachineCheckEnd::BlockDiffers:
    case MachineCheckEnd::Cancelled:
        break;
    }
    return {};
}
