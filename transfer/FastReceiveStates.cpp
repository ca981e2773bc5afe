#include "transfer/FastReceiveStates.h"

#include "transfer/FastLines.h"
#include "transfer/LineProtocol.h"
#include "transfer/ReceiveStates.h"
#include "transfer/TransferController.h"

#include <memory>

bool AcceptFastHeader(CTransferController& controller, std::string_view strLine) {
    const std::optional<RomBlockCode> nCode = ParseFastHeader(strLine);
    if (!nCode || !IsValidBlockCode(*nCode)) {
        return false;
    }
    controller.SetBlockCode(*nCode);
    controller.OnFastLoaderFound();
    controller.SetReceiveState(std::make_unique<CFastDataState>(controller));
    return true;
}

void CFastDataState::ReceiveLine(std::string_view strLine) {
    CTransferController& controller = m_controller;
    if (strLine == ABORT_WORD) {
        controller.OnTargetAbort();
        return;
    }
    ByteVector& buffer = controller.GetReceiveBuffer();
    const auto nBlockSize = static_cast<std::size_t>(controller.GetBlockSize());
    const std::size_t nOldSize = buffer.size();
    if (nOldSize + FAST_LINE_BYTES > nBlockSize) {
        controller.FailTransfer(TransferEnd::BadData);
        return;
    }
    // The line's number is its place: one dropped or repeated fails its CRC.
    const auto nLine = static_cast<int>(nOldSize / FAST_LINE_BYTES);
    buffer.resize(nOldSize + FAST_LINE_BYTES);
    const std::span<std::uint8_t, FAST_LINE_BYTES> out(buffer.data() + nOldSize, FAST_LINE_BYTES);
    if (!DecodeFastDataLine(strLine, controller.GetBlockCode(), nLine, out)) {
        controller.FailTransfer(TransferEnd::BadData);
        return;
    }
    for (const std::uint8_t nByte : out) {
        controller.AddCheckSum(nByte);
    }
    controller.UpdateProgressDlg();
    if (buffer.size() == nBlockSize) {
        controller.SetReceiveState(std::make_unique<CFastCrcState>(controller));
    }
}

void CFastCrcState::ReceiveLine(std::string_view strLine) {
    CTransferController& controller = m_controller;
    if (strLine == ABORT_WORD) {
        controller.OnTargetAbort();
        return;
    }
    const std::optional<std::uint32_t> nCrc = ParseFastCrcLine(strLine);
    if (!nCrc || *nCrc != GetFastBlockCrc(controller.GetReceiveBuffer())) {
        controller.FailTransfer(TransferEnd::BadCheckSum);
        return;
    }
    controller.AcceptCheckedBlock();
}
