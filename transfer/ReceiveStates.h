#pragma once
// The four receive states: idle (no block under way), then for each block
// its header line, its data lines and its checksum line.

#include "transfer/ReceiveState.h"

// Waits for nothing: no block is under way, every line is ignored.
class CIdleState : public CReceiveState {
public:
    using CReceiveState::CReceiveState;
    void ReceiveLine(std::string_view strLine) override;
};

// Waits for the header "ROM:" and four hex digits naming the block that follows.
class CHeaderState : public CReceiveState {
public:
    using CReceiveState::CReceiveState;
    void ReceiveLine(std::string_view strLine) override;
};

// Waits for data lines of hex pairs until the block holds all its bytes.
class CDataState : public CReceiveState {
public:
    using CReceiveState::CReceiveState;
    void ReceiveLine(std::string_view strLine) override;
};

// Waits for the line with the sum of the block's bytes modulo 256.
class CCheckSumState : public CReceiveState {
public:
    using CReceiveState::CReceiveState;
    void ReceiveLine(std::string_view strLine) override;
};
