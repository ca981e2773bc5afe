#include "cli/CliReceiver.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <numeric>
#include <utility>

std::string DescribeBlock(RomBlockCode nCode) {
    char text[32];
    const char* pszArea = GetAreaLabel(GetBlockArea(nCode));
    std::snprintf(text, sizeof(text), "block %04X (%s)", nCode, pszArea ? pszArea : "?");
    return text;
}

CCliReceiver::CCliReceiver(CVeltrinDoc& doc, CSerialPort& serialPort, std::string strDevice,
                           CConsole& console, CProgressDisplay& progress, int nRetries,
                           bool bVerify)
    : CTransferController(doc, serialPort), m_strDevice(std::move(strDevice)), m_console(console),
      m_progress(progress), m_nRetries(nRetries), m_bVerify(bVerify) {}

void CCliReceiver::Receive(const std::vector<RomFileType>& fileTypes) {
    m_nEnd.reset();
    m_strRefusal.clear();
    ReceiveRom(fileTypes);
}

std::optional<TransferEnd> CCliReceiver::TakeEnd() {
    return std::exchange(m_nEnd, std::nullopt);
}

bool CCliReceiver::SpendRetry(RomBlockCode nCode) {
    int& nSpent = m_retriesSpent[nCode];
    if (nSpent >= m_nRetries) {
        return false;
    }
    ++nSpent;
    return true;
}

int CCliReceiver::GetRetriesSpent(RomBlockCode nCode) const {
    const auto it = m_retriesSpent.find(nCode);
    return it == m_retriesSpent.end() ? 0 : it->second;
}

bool CCliReceiver::RequestNextBlock() {
    if (!m_strRefusal.empty()) {
        return false;
    }
    if (!GetPendingBlocks().empty()) {
        m_nRequestedCode = *GetPendingBlocks().begin();
    }
    const bool bRequested = CTransferController::RequestNextBlock();
    // Once the request is out, so that keeping the block costs no turnaround.
    if (m_fnKeepBlocks) {
        m_fnKeepBlocks();
    }
    return bRequested;
}

void CCliReceiver::StoreReceivedBlock() {
    if (GetBlockCode() != m_nRequestedCode) {
        RefuseBlock("the answer came as " + DescribeBlock(GetBlockCode()));
        return;
    }
    if (m_bVerify) {
        VerifyReceivedBlock();
        return;
    }
    m_nDoneBytes += static_cast<int>(GetReceiveBuffer().size());
    CTransferController::StoreReceivedBlock();
}

void CCliReceiver::VerifyReceivedBlock() {
    ByteVector& buffer = GetReceiveBuffer();
    const RomBlockCode nCode = GetBlockCode();
    const int nSize = static_cast<int>(buffer.size());
    if (nCode != m_nCopiesCode) {
        // Receptions left from an earlier command, of a block that is not asked for now.
        if (!m_copies.empty()) {
            m_nDoneBytes -= static_cast<int>(m_copies.front().size());
        }
        m_copies.clear();
        m_nCopiesCode = nCode;
    }
    if (m_copies.empty()) {
        m_copies.push_back(buffer);
        m_nDoneBytes += nSize;
        ResetReceiveBuffer();
        return;
    }
    if (std::find(m_copies.begin(), m_copies.end(), buffer) != m_copies.end()) {
        m_copies.clear();
        m_nCopiesCode = NO_BLOCK_CODE;
        m_nDoneBytes += nSize;
        CTransferController::StoreReceivedBlock();
        return;
    }
    const ByteVector& last = m_copies.back();
    const auto nDiffering = std::inner_product(buffer.begin(), buffer.end(), last.begin(), 0,
                                               std::plus<>(), std::not_equal_to<>());
    m_copies.push_back(buffer);
    RefuseBlock("the receptions differ (" + std::to_string(nDiffering) + " of " +
                std::to_string(nSize) + " bytes from the last)");
}

void CCliReceiver::RefuseBlock(const std::string& strWhy) {
    if (SpendRetry(m_nRequestedCode)) {
        m_console.Message(m_strDevice + ": " + DescribeBlock(m_nRequestedCode) + ": " + strWhy +
                          "; requesting it again (retry " +
                          std::to_string(GetRetriesSpent(m_nRequestedCode)) + " of " +
                          std::to_string(m_nRetries) + ")");
    } else {
        m_strRefusal = strWhy;
    }
    ResetReceiveBuffer();
}

void CCliReceiver::FinishTransfer() {
    if (!m_strRefusal.empty()) {
        // Out of retries on a refused block: nothing is written.
        OnTransferEnded(TransferEnd::BadData);
        return;
    }
    CTransferController::FinishTransfer();
}

void CCliReceiver::ShowProgress(int nTotalBytes) {
    if (m_progress.IsStarted()) {
        m_progress.Update(m_nDoneBytes, ProgressClock::now());
        return;
    }
    m_progress.Start(m_bVerify ? 2 * nTotalBytes : nTotalBytes, ProgressClock::now());
}

void CCliReceiver::SetProgress(int, int) {
    m_progress.Update(m_nDoneBytes + static_cast<int>(GetReceiveBuffer().size()),
                      ProgressClock::now());
}

void CCliReceiver::HideProgress() {
    m_progress.Hide();
}

void CCliReceiver::ShowMessage(const std::string&) {}

void CCliReceiver::Invalidate() {}

void CCliReceiver::Beep() {
    m_console.Beep();
}

void CCliReceiver::OnTransferEnded(TransferEnd nEnd) {
    m_nEnd = nEnd;
}
