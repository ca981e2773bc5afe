/*
 * Receives blocks through the base controller and turns its hooks into counts, a progress line and
 * one pending end. Receive clears the previous end before it hands over to ReceiveRom, and TakeEnd
 * gives the new one out once. With verification, CheckReceivedBlock compares a reception with the
 * copies set aside, and StoreReceivedBlock relies on that check when it passes the second accepted
 * one to the base class. m_nKeptBytes has to follow what these two methods keep or drop, since the
 * progress line is computed from it.
 */
#include "cli/CliReceiver.h"

#include "rom/RomFileSet.h"
#include "rom/VeltrinDoc.h"
#include "serial/SerialPort.h"
#include "transfer/LineProtocol.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <numeric>
#include <set>
#include <utility>

std::string DescribeBlock(RomBlockCode nCode) {
    // With a four-digit code there is room for a label of 18 characters; snprintf cuts a longer
    // one short.
    char text[32];
    const char* pszArea = GetAreaLabel(GetBlockArea(nCode));
    std::snprintf(text, sizeof(text), "block %04X (%s)", nCode, pszArea ? pszArea : "?");
    return text;
}

CCliReceiver::CCliReceiver(CVeltrinDoc& doc, CSerialPort& serialPort, CConsole& console,
                           CProgressDisplay& progress, bool bVerify)
    : CTransferController(doc, serialPort), m_doc(doc), m_port(serialPort), m_console(console),
      m_progress(progress), m_bVerify(bVerify) {
    SetLoaderProbe(true);
}

void CCliReceiver::OnLoaderFound(LoaderKind nKind) {
    m_console.Message(nKind == LoaderKind::Fast
                          ? "the fast loader answers: blocks come as base-85 lines with CRCs"
                          : "no answer to a fast request within " +
                                std::to_string(FAST_PROBE_WAIT.count()) +
                                " ms: the standard loader runs; asking with ROM: from now on");
}

void CCliReceiver::Receive(const std::vector<RomFileType>& fileTypes) {
    m_nEnd.reset();
    // Only the first call counts the held blocks. On a restart the document also holds blocks
    // stored since, whose bytes are already in m_nKeptBytes.
    if (!std::exchange(m_bReceived, true)) {
        // A set, so that a block listed under two of the chosen files counts once.
        std::set<RomBlockCode> held;
        for (const RomFileType type : fileTypes) {
            for (int i = 0; i < GetFileBlockCount(type); ++i) {
                if (m_doc.HasBlock(GetFileBlockCode(type, i))) {
                    held.insert(GetFileBlockCode(type, i));
                }
            }
        }
        m_nHeldBlocks = static_cast<int>(held.size());
        // Verification counts two receptions per block, so three held blocks count as six block
        // sizes, in step with the doubled total in ShowProgress.
        m_nKeptBytes = m_nHeldBlocks * ROM_BLOCK_SIZE * (m_bVerify ? 2 : 1);
    }
    ReceiveRom(fileTypes);
}

std::optional<TransferEnd> CCliReceiver::TakeEnd() {
    return std::exchange(m_nEnd, std::nullopt);
}

bool CCliReceiver::RequestNextBlock() {
    const bool bSent = CTransferController::RequestNextBlock();
    m_nMoves += bSent ? 1 : 0;
    if (bSent) {
        // A new exchange for each request, so that DiagnoseAnswer does not see bytes that came
        // before it.
        m_answer.emplace(LinkClock::now(), GetRequestedCode(), IsFastRequest());
        m_nRequestSendCount = m_port.GetSendCount();
    }
    // Once the request is out, so that keeping the block costs no turnaround.
    if (m_fnKeepBlocks) {
        m_fnKeepBlocks();
    }
    return bSent;
}

std::optional<TransferEnd> CCliReceiver::CheckReceivedBlock() {
    // The base class's refusals come first, so a refused reception never becomes a copy to compare
    // with.
    if (const std::optional<TransferEnd> nRefusal = CTransferController::CheckReceivedBlock()) {
        return nRefusal;
    }
    if (!m_bVerify) {
        return std::nullopt;
    }
    const ByteVector& buffer = GetReceiveBuffer();
    if (GetBlockCode() != m_nCopiesCode) {
        // Receptions left from an earlier command, of a block that is not asked for now.
        if (!m_copies.empty()) {
            // Only the first copy was added to m_nKeptBytes; those that differed were not, so one
            // size is taken off.
            m_nKeptBytes -= static_cast<int>(m_copies.front().size());
        }
        m_copies.clear();
        m_nCopiesCode = GetBlockCode();
    }
    // A match with any earlier copy will do, not just with the last: receptions A, B, A pass at
    // the third.
    if (m_copies.empty() || std::find(m_copies.begin(), m_copies.end(), buffer) != m_copies.end()) {
        return std::nullopt;
    }
    const ByteVector& last = m_copies.back();
    // Adds 1 for each position where the two differ: 1 2 3 against 1 5 4 gives 2. The range is
    // that of buffer, so last must be at least as long.
    m_nDifferingBytes = std::inner_product(buffer.begin(), buffer.end(), last.begin(), 0,
                                           std::plus<>(), std::not_equal_to<>());
    // This may move the vector's storage, so last must not be used after it.
    m_copies.push_back(buffer);
    return TransferEnd::ReceptionsDiffer;
}

void CCliReceiver::StoreReceivedBlock() {
    ByteVector& buffer = GetReceiveBuffer();
    // The size is read before the buffer is reset: from here on these bytes count as kept, no
    // longer as part of the block under way.
    m_nKeptBytes += static_cast<int>(buffer.size());
    if (m_bVerify && m_copies.empty()) {
        // The first reception: kept aside, and the block is asked for again.
        m_copies.push_back(buffer);
        ResetReceiveBuffer();
        return;
    }
    m_copies.clear();
    m_nCopiesCode = NO_BLOCK_CODE;
    ++m_nStoredBlocks;
    CTransferController::StoreReceivedBlock();
}

int CCliReceiver::GetProgressBytes() {
    return m_nKeptBytes + static_cast<int>(GetReceiveBuffer().size());
}

void CCliReceiver::ShowProgress(int nTotalBytes) {
    if (m_progress.IsStarted()) {
        m_progress.Update(GetProgressBytes(), ProgressClock::now());
        return;
    }
    // With verification, an nTotalBytes of two blocks and one block already held give 4 + 2 = 6
    // block sizes, with 2 of them as the starting count.
    m_progress.Start((m_bVerify ? 2 * nTotalBytes : nTotalBytes) + m_nKeptBytes,
                     ProgressClock::now(), m_nKeptBytes);
}

// The arguments are ignored, because GetProgressBytes also covers the verification copies and the
// held blocks.
void CCliReceiver::SetProgress(int, int) {
    const int nBytes = GetProgressBytes();
    // A fall in the count is a move too, not just a rise; an unchanged count is none.
    if (nBytes != m_nShownBytes) {
        m_nShownBytes = nBytes;
        ++m_nMoves;
    }
    m_progress.Update(nBytes, ProgressClock::now());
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

bool CCliReceiver::AskAgainAfterRefusal(TransferEnd) {
    return false;
}

bool CCliReceiver::SkipsRestOfAbandonedBlock() const {
    return true;
}

void CCliReceiver::AbortTransfer() {
    CTransferController::AbortTransfer();
    if (m_answer) {
        m_answer->OnAbortSent();
    }
}

void CCliReceiver::OnBytesReceived(const ByteVector& bytes) {
    if (m_answer) {
        m_answer->OnBytes(
            std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
            LinkClock::now());
    }
}

CLinkDiagnosis CCliReceiver::DiagnoseAnswer() const {
    // Before the first request there is no exchange, so a default observation is diagnosed.
    return DiagnoseLink(m_answer ? m_answer->GetObservation() : CLinkObservation{});
}

bool CCliReceiver::IsRequestUnsent() {
    // The request is the last thing queued: while no byte of it has gone,
    // the count has not fallen below its own length.
    const int nUnsent = m_port.GetSendCount();
    const auto nRequest = static_cast<int>(GetRequestLine(GetRequestedCode()).size());
    return m_answer && nUnsent > 0 && nUnsent > m_nRequestSendCount - nRequest;
}
