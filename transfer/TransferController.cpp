#include "transfer/TransferController.h"

#include "rom/VeltrinDoc.h"
#include "serial/SerialPort.h"
#include "transfer/FastLines.h"
#include "transfer/LineProtocol.h"
#include "transfer/ReceiveStates.h"

#include <algorithm>
#include <cstring>
#include <utility>

int GetProgressPercent(int nBytes, int nTotalBytes) {
    if (nTotalBytes <= 0) {
        return 0;
    }
    const long long nPercent = static_cast<long long>(nBytes) * 100 / nTotalBytes;
    return static_cast<int>(std::clamp(nPercent, 0LL, 100LL));
}

CTransferController::CTransferController(CVeltrinDoc& doc, CSerialPort& serialPort)
    : m_doc(doc), m_serialPort(serialPort), m_pReceiveState(std::make_unique<CIdleState>(*this)) {}

CTransferController::~CTransferController() = default;

void CTransferController::SetReceiveState(std::unique_ptr<CReceiveState> pState) {
    m_pReceiveState = std::move(pState);
}

int CTransferController::GetBlockSize() {
    return ROM_BLOCK_SIZE;
}

void CTransferController::ResetReceiveBuffer() {
    m_blockBuffer.clear();
    m_blockBuffer.reserve(ROM_BLOCK_SIZE);
    m_nCheckSum = 0;
    m_nBlockCode = NO_BLOCK_CODE;
}

ByteVector& CTransferController::GetReceiveBuffer() {
    return m_blockBuffer;
}

int CTransferController::GetCheckSum() {
    return m_nCheckSum;
}

void CTransferController::AddCheckSum(int nByte) {
    m_nCheckSum = (m_nCheckSum + nByte) & 0xFF;
}

bool CTransferController::RequestNextBlock() {
    if (m_pendingBlocks.empty()) {
        return false;
    }
    m_nRequestedCode = *m_pendingBlocks.begin();
    m_bFastRequest = m_bLoaderProbe && m_nLoaderKind != LoaderKind::Standard;
    m_bProbing = m_bFastRequest && m_nLoaderKind == LoaderKind::Unknown;
    const std::string strRequest =
        m_bFastRequest ? GetFastRequestLine(m_nRequestedCode) : GetRequestLine(m_nRequestedCode);
    m_serialPort.Send(strRequest.data(), static_cast<int>(strRequest.size()));
    return true;
}

void CTransferController::AcceptCheckedBlock() {
    if (const std::optional<TransferEnd> nRefusal = CheckReceivedBlock()) {
        RefuseReceivedBlock(*nRefusal);
        return;
    }
    StoreReceivedBlock();
    if (RequestNextBlock()) {
        UpdateProgressDlg();
        SetReceiveState(std::make_unique<CHeaderState>(*this));
    } else {
        CloseProgressDlg();
        SetReceiveState(std::make_unique<CIdleState>(*this));
        FinishTransfer();
    }
}

void CTransferController::OnFastProbeUnanswered() {
    if (!IsProbingLoader()) {
        return; // answered, or the transfer ended meanwhile: nothing to ask again
    }
    m_bProbing = false;
    m_nLoaderKind = LoaderKind::Standard;
    OnLoaderFound(LoaderKind::Standard);
    RequestNextBlock();
}

void CTransferController::OnFastLoaderFound() {
    m_bProbing = false;
    if (m_nLoaderKind != LoaderKind::Fast) {
        m_nLoaderKind = LoaderKind::Fast;
        OnLoaderFound(LoaderKind::Fast);
    }
}

void CTransferController::OnLoaderFound(LoaderKind) {}

std::optional<TransferEnd> CTransferController::CheckReceivedBlock() {
    if (m_nBlockCode != m_nRequestedCode) {
        return TransferEnd::WrongBlock;
    }
    return std::nullopt;
}

void CTransferController::RefuseReceivedBlock(TransferEnd nWhy) {
    if (AskAgainAfterRefusal(nWhy)) {
        ResetReceiveBuffer();
        RequestNextBlock();
        UpdateProgressDlg();
        SetReceiveState(std::make_unique<CHeaderState>(*this));
        return;
    }
    // The refused answer stays in the buffer, so that the front end can say what it was.
    CloseProgressDlg();
    SetReceiveState(std::make_unique<CIdleState>(*this));
    OnTransferEnded(nWhy);
}

bool CTransferController::AskAgainAfterRefusal(TransferEnd) {
    return true;
}

bool CTransferController::SkipsRestOfAbandonedBlock() const {
    return false;
}

void CTransferController::StoreReceivedBlock() {
    m_nReceivedBytes += static_cast<int>(m_blockBuffer.size());
    m_pendingBlocks.erase(m_nBlockCode);
    m_doc.StoreBlock(m_nBlockCode, m_blockBuffer);
    ResetReceiveBuffer();
    Invalidate();
}

void CTransferController::AbortTransfer() {
    const std::string strAbort = GetAbortLine();
    m_serialPort.Send(strAbort.data(), static_cast<int>(strAbort.size()));
    m_bAbortUnanswered = true;
    m_pendingBlocks.clear();
    m_fileTypes.clear();
    ResetReceiveBuffer();
    m_nReceivedBytes = 0;
    m_nCheckSum = 0;
    Invalidate();
}

void CTransferController::FinishTransfer() {
    // Taken out first: a modal report of a failed file must not see a half-used list.
    std::vector<RomFileType> fileTypes;
    fileTypes.swap(m_fileTypes);
    bool bAllWritten = true;
    for (const RomFileType type : fileTypes) {
        if (!m_doc.WriteRomFile(type)) {
            bAllWritten = false;
            break;
        }
    }
    m_nReceivedBytes = 0;
    ShowMessage(TRANSFER_COMPLETE_MESSAGE);
    OnTransferEnded(bAllWritten ? TransferEnd::Completed : TransferEnd::FileNotWritten);
}

void CTransferController::OpenProgressDlg() {
    if (m_bProgressOpen) {
        return;
    }
    m_nTotalBytes = static_cast<int>(m_pendingBlocks.size()) * GetBlockSize();
    m_bProgressOpen = true;
    ShowProgress(m_nTotalBytes);
}

void CTransferController::CloseProgressDlg() {
    if (!m_bProgressOpen) {
        return;
    }
    m_bProgressOpen = false;
    HideProgress();
    Invalidate();
}

void CTransferController::UpdateProgressDlg() {
    if (!m_bProgressOpen) {
        return;
    }
    const int nBytes = m_nReceivedBytes + static_cast<int>(m_blockBuffer.size());
    SetProgress(nBytes, GetProgressPercent(nBytes, m_nTotalBytes));
}

void CTransferController::ReceiveRom(const std::vector<RomFileType>& fileTypes) {
    if (fileTypes.empty()) {
        return;
    }
    m_pendingBlocks.clear();
    m_fileTypes.clear();
    for (const RomFileType type : fileTypes) {
        m_fileTypes.push_back(type);
        for (int i = 0; i < GetFileBlockCount(type); ++i) {
            const RomBlockCode nCode = GetFileBlockCode(type, i);
            if (!m_doc.HasBlock(nCode)) {
                m_pendingBlocks.insert(nCode);
            }
        }
    }
    if (m_pendingBlocks.empty()) {
        FinishTransfer();
        return;
    }
    ResetReceiveBuffer();
    m_nReceivedBytes = 0;
    RequestNextBlock();
    OpenProgressDlg();
    SetReceiveState(std::make_unique<CHeaderState>(*this));
    Invalidate();
}

void CTransferController::OnSerialReceived() {
    if (m_bFraming) {
        return;
    }
    m_bFraming = true;
    ByteVector bytes;
    for (m_serialPort.Receive(bytes); !bytes.empty(); m_serialPort.Receive(bytes)) {
        OnBytesReceived(bytes);
        FrameBytes(bytes);
    }
    m_bFraming = false;
}

void CTransferController::FrameBytes(const ByteVector& bytes) {
    const std::uint8_t* p = bytes.data();
    const std::uint8_t* const pEnd = p + bytes.size();
    while (p != pEnd) {
        // Only a LF can end a line, so the bytes up to the next one go in as a run.
        const auto* pLf = static_cast<const std::uint8_t*>(
            std::memchr(p, '\n', static_cast<std::size_t>(pEnd - p)));
        if (pLf == nullptr) {
            AppendToLine(p, pEnd);
            return;
        }
        AppendToLine(p, pLf);
        if (!m_strLine.empty() && m_strLine.back() == '\r') {
            EndLine();
        } else {
            AppendToLine(pLf, pLf + 1);
        }
        p = pLf + 1;
    }
}

void CTransferController::AppendToLine(const std::uint8_t* pBegin, const std::uint8_t* pEnd) {
    const auto nCount = static_cast<std::size_t>(pEnd - pBegin);
    if (nCount == 0) {
        return;
    }
    // A line may hold MAX_LINE_LENGTH bytes and the CR of its end.
    if (!m_bLineTooLong && m_strLine.size() + nCount <= MAX_LINE_LENGTH + 1) {
        m_strLine.append(reinterpret_cast<const char*>(pBegin), nCount);
        return;
    }
    // Only the last byte still matters: a CR may begin the CR LF that ends the line.
    m_strLine.assign(1, static_cast<char>(pEnd[-1]));
    if (!m_bLineTooLong) {
        m_bLineTooLong = true;
        RejectLongLine();
    }
}

void CTransferController::EndLine() {
    m_strLine.pop_back();
    if (m_bLineTooLong) {
        m_bLineTooLong = false;
        m_strLine.clear();
        // A transfer may have started while the line was still arriving.
        RejectLongLine();
        return;
    }
    m_pReceiveState->ReceiveLine(m_strLine);
    m_strLine.clear();
}

void CTransferController::RejectLongLine() {
    if (IsProgressOpen()) {
        FailTransfer(TransferEnd::BadData);
    }
}

void CTransferController::AbandonTransfer() {
    AbortTransfer();
    CloseProgressDlg();
    SetReceiveState(std::make_unique<CIdleState>(*this));
}

void CTransferController::OnTargetAbort() {
    // Before any header of this request: the answer to an earlier "ABORT" of
    // the PC's, late, not the target abandoning the block it was asked for.
    const bool bAnswer = std::exchange(m_bAbortUnanswered, false);
    CloseProgressDlg();
    SetReceiveState(std::make_unique<CIdleState>(*this));
    OnTransferEnded(bAnswer ? TransferEnd::AbortAnswered : TransferEnd::TargetAborted);
}

void CTransferController::FailTransfer(TransferEnd nEnd) {
    AbandonTransfer();
    ShowFailure(nEnd);
    OnTransferEnded(nEnd);
}

const char* GetFailureMessage(TransferEnd nEnd) {
    return nEnd == TransferEnd::BadCheckSum ? BAD_CHECKSUM_MESSAGE : BAD_DATA_MESSAGE;
}

void CTransferController::ShowFailure(TransferEnd nEnd) {
    ShowMessage(GetFailureMessage(nEnd));
}

void CTransferController::OnReceiveCancel() {
    const bool bWasReceiving = IsProgressOpen();
    Beep();
    AbandonTransfer();
    if (bWasReceiving) {
        OnTransferEnded(TransferEnd::Cancelled);
    }
}

void CTransferController::OnSerialFailed() {
    // Lines that arrived before the failure still count.
    OnSerialReceived();
    const bool bWasReceiving = IsProgressOpen();
    if (bWasReceiving) {
        AbandonTransfer();
    }
    std::string strMessage = PORT_FAILED_MESSAGE;
    const std::string strCause = m_serialPort.GetFailure().strText;
    if (!strCause.empty()) {
        strMessage += "\n" + strCause;
    }
    ShowMessage(strMessage);
    if (bWasReceiving) {
        OnTransferEnded(TransferEnd::PortFailed);
    }
}

void CTransferController::OnTransferEnded(TransferEnd) {}

void CTransferController::OnBytesReceived(const ByteVector&) {}
