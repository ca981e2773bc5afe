#pragma once
// Which commands the desktop forms enable: the commands that use the line,
// the choice of the folder a receive writes into, and the identification of the blocks a receive is
// changing, exactly while the line is free (no receive runs, and no check has it to itself); every
// other command always.

#include "res/Resource.h"
#include "transfer/TransferController.h"

#include <algorithm>

inline constexpr int TRANSFER_COMMANDS[] = {ID_SEND_PROGRAM, ID_RECEIVE_ROM, ID_IDENTIFY_DUMP,
                                            ID_CHECK_LINK, ID_CHOOSE_FOLDER};

inline bool IsCommandEnabled(int nId, const CTransferController& controller,
                             bool bLineExchangeRunning) {
    const bool bTransfer = std::ranges::find(TRANSFER_COMMANDS, nId) != std::end(TRANSFER_COMMANDS);
    return !bTransfer || (!controller.IsProgressOpen() && !bLineExchangeRunning);
}
