#pragma once
// Which commands the desktop forms enable: the two transfer commands and the
// identification exactly while the line is free (no receive runs, and no
// check has it to itself); every other command always.

#include "res/Resource.h"
#include "transfer/TransferController.h"

inline constexpr int TRANSFER_COMMANDS[] = {ID_SEND_PROGRAM, ID_RECEIVE_ROM, ID_IDENTIFY_DUMP};

inline bool IsCommandEnabled(int nId, const CTransferController& controller,
                             bool bLineExchangeRunning) {
    const bool bTransfer =
        nId == ID_SEND_PROGRAM || nId == ID_RECEIVE_ROM || nId == ID_IDENTIFY_DUMP;
    return !bTransfer || (!controller.IsProgressOpen() && !bLineExchangeRunning);
}
