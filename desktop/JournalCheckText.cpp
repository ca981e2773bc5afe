#include "desktop/JournalCheckText.h"

#include "res/Resource.h"
#include "res/StringTable.h"
#include "transfer/TransferController.h"

std::string DescribeJournalCheckFailure(const CMachineCheckResult& result,
                                        const std::string& strPortCause) {
    switch (result.nEnd) {
    case MachineCheckEnd::TargetAborted:
        return LoadResString(IDS_JOURNAL_TARGET_ABORTED);
    case MachineCheckEnd::PortFailed:
        return strPortCause.empty() ? std::string(PORT_FAILED_MESSAGE)
                                    : std::string(PORT_FAILED_MESSAGE) + "\n" + strPortCause;
    case MachineCheckEnd::Failed:
        switch (result.failure.nFault) {
        case BlockAnswerFault::NoAnswer:
        case BlockAnswerFault::OutputHeld:
            return LoadResString(IDS_NO_ANSWER);
        case BlockAnswerFault::BadCheckSum:
            return BAD_CHECKSUM_MESSAGE;
        case BlockAnswerFault::WrongBlock:
        case BlockAnswerFault::BadData:
            break;
        }
        return BAD_DATA_MESSAGE;
    case MachineCheckEnd::SameMachine:
    case MachineCheckEnd::BlockDiffers:
    case MachineCheckEnd::Cancelled:
        break;
    }
    return {};
}
