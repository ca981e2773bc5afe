#pragma once
// Which commands the desktop forms enable: the commands that use the line,
// the choice of the folder a receive writes into, the identification of the
// blocks a receive is changing and the choice of another port, exactly while
// the line is free (no receive runs, and no check has it to itself); those
// that use the line only while a port is open too; every other command always.

#include "res/Resource.h"
#include "transfer/TransferController.h"

#include <algorithm>

inline constexpr int TRANSFER_COMMANDS[] = {ID_SEND_PROGRAM, ID_RECEIVE_ROM,   ID_IDENTIFY_DUMP,
                                            ID_CHECK_LINK,   ID_CHOOSE_FOLDER, ID_COMM_SETTINGS};
inline constexpr int PORT_COMMANDS[] = {ID_SEND_PROGRAM, ID_RECEIVE_ROM, ID_CHECK_LINK};

inline bool IsCommandEnabled(int nId, const CTransferController& controller,
                             bool bLineExchangeRunning, bool bPortOpen) {
    const bool bTransfer = std::ranges::find(TRANSFER_COMMANDS, nId) != std::end(TRANSFER_COMMANDS);
    const bool bNeedsPort = std::ranges::find(PORT_COMMANDS, nId) != std::end(PORT_COMMANDS);
    return (!bTransfer || (!controller.IsProgressOpen() && !bLineExchangeRunning)) &&
           (!bNeedsPort || bPortOpen);
}
