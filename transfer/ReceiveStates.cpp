#include "transfer/ReceiveStates.h"

#include "transfer/FastLines.h"
#include "transfer/FastReceiveStates.h"
#include "transfer/HexConversion.h"
#include "transfer/LineProtocol.h"
#include "transfer/TransferController.h"

#include <memory>

namespace {

// Lines of a block, without their CR LF: pairs of hex digits.
bool IsDataLine(std::string_view strLine) {
    if (strLine.size() % 2 != 0) {
        return false;
    }
    for (std::size_t i = 0; i < strLine.size(); i += 2) {
        long nValue = 0;
        if (!ConvertHexPair(strLine[i], strLine[i + 1], nValue)) {
            return false;
        }
    }
    return true;
}

} // namespace

void CIdleState::ReceiveLine(std::string_view strLine) {
    // Nothing happens, but an "ABORT" may be the answer to the PC's own.
    if (strLine == ABORT_WORD) {
        m_controller.NoteTargetAbortLine();
    }
}

void CHeaderState::ReceiveLine(std::string_view strLine) {
    CTransferController& controller = m_controller;
    if (strLine == ABORT_WORD) {
        controller.OnTargetAbort();
        return;
    }
    if (AcceptFastHeader(controller, strLine)) {
        return;
    }
    long nValue = 0;
    if (strLine.size() == HEADER_LENGTH && strLine.starts_with(HEADER_PREFIX) &&
        ConvertHex(strLine.substr(HEADER_PREFIX.size()), nValue)) {
        const auto nCode = static_cast<RomBlockCode>(nValue & 0xFFFF);
        if (IsValidBlockCode(nCode)) {
            controller.SetBlockCode(nCode);
            controller.SetReceiveState(std::make_unique<CDataState>(controller));
            return;
        }
    }
    if (controller.IsAbortUnanswered() && controller.SkipsRestOfAbandonedBlock() &&
        (IsDataLine(strLine) || HasFastDataLineForm(strLine))) {
        return; // the rest of a block the PC abandoned, still on its way
    }
    controller.FailTransfer(TransferEnd::BadData);
}

void CDataState::ReceiveLine(std::string_view strLine) {
    CTransferController& controller = m_controller;
    if (strLine == ABORT_WORD) {
        controller.OnTargetAbort();
        return;
    }
    ByteVector& buffer = controller.GetReceiveBuffer();
    const auto nBlockSize = static_cast<std::size_t>(controller.GetBlockSize());
    const std::size_t nLength = strLine.size();
    if (nLength % 2 != 0 || nLength / 2 > nBlockSize - buffer.size()) {
        controller.FailTransfer(TransferEnd::BadData);
        return;
    }
    // Room for the line's bytes at once; a failure drops the whole block anyway.
    const std::size_t nOldSize = buffer.size();
    buffer.resize(nOldSize + nLength / 2);
    std::uint8_t* pOut = buffer.data() + nOldSize;
    for (std::size_t i = 0; i < nLength; i += 2) {
        long nValue = 0;
        if (!ConvertHexPair(strLine[i], strLine[i + 1], nValue)) {
            controller.FailTransfer(TransferEnd::BadData);
            return;
        }
        const auto byte = static_cast<std::uint8_t>(nValue & 0xFF);
        *pOut++ = byte;
        controller.AddCheckSum(byte);
    }
    controller.UpdateProgressDlg();
    if (buffer.size() == nBlockSize) {
        controller.SetReceiveState(std::make_unique<CCheckSumState>(controller));
    }
}

void CCheckSumState::ReceiveLine(std::string_view strLine) {
    CTransferController& controller = m_controller;
    if (strLine == ABORT_WORD) {
        controller.OnTargetAbort();
        return;
    }
    long nValue = 0;
    if (!ConvertHex(strLine, nValue) || nValue != controller.GetCheckSum()) {
        controller.FailTransfer(TransferEnd::BadCheckSum);
        return;
    }
    controller.AcceptCheckedBlock();
}
