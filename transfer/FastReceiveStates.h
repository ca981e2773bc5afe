#pragma once
// The receive states of a fast block (transfer/FastLines.h): after its
// header, 32 data lines each checked by its own CRC-16, then the line with
// the block's CRC-32. A line that fails is bad data, a CRC-32 that differs a
// bad checksum: the block is failed as a hex one would be, and retried alike.

#include "transfer/ReceiveState.h"

#include <string_view>

// A fast header: the code is taken as the hex header's would be; the block's
// lines go to a CFastDataState. False, doing nothing, when the line is none.
bool AcceptFastHeader(CTransferController& controller, std::string_view strLine);

class CFastDataState : public CReceiveState {
public:
    using CReceiveState::CReceiveState;
    void ReceiveLine(std::string_view strLine) override;
};

class CFastCrcState : public CReceiveState {
public:
    using CReceiveState::CReceiveState;
    void ReceiveLine(std::string_view strLine) override;
};
