/*
 * Walks the kept blocks one at a time, comparing the machine's answers with them. StartBlock sends
 * a request, and each event then runs Advance, which calls OnAnswerEnded once the first lines are
 * in or the answer has ended. From there the check goes on directly or through Settling, which
 * waits out an abort before the next request or the result. CReceiver runs the line protocol and
 * records what happened; phase, attempts and time-out are kept by CMachineCheck, which takes the
 * time from its caller.
 */
#include "dump/MachineCheck.h"

#include "rom/VeltrinDoc.h"
#include "serial/OutputHold.h"
#include "transfer/LineProtocol.h"
#include "transfer/TransferController.h"

#include <algorithm>
#include <cmath>
#include <span>

namespace {

constexpr auto COMPARED_BYTES = static_cast<std::size_t>(MACHINE_CHECK_BYTES);

// The document the check's receive needs, built before the receive that uses it.
struct CScratchDoc {
    CVeltrinDoc m_scratch;
};

// The first file type that needs the block: any does, it only starts the receive.
RomFileType GetTypeOfBlock(RomBlockCode nCode) {
    for (RomFileType type = 0; type < ROM_FILE_TYPE_COUNT; ++type) {
        for (int i = 0; i < GetFileBlockCount(type); ++i) {
            if (GetFileBlockCode(type, i) == nCode) {
                return type;
            }
        }
    }
    // No type lists the code. Type 0 still serves, because the request and the test of the answer
    // both go by m_nCode.
    return 0;
}

CMachineCheckResult Ended(MachineCheckEnd nEnd, RomBlockCode nCode = NO_BLOCK_CODE) {
    CMachineCheckResult result;
    result.nEnd = nEnd;
    result.nCode = nCode;
    return result;
}

} // namespace

// A receive of one block that keeps it aside instead of storing it, and
// that is stopped once its first lines are in.
class CMachineCheck::CReceiver : private CScratchDoc, public CTransferController {
public:
    // Bases are built in the order listed, so m_scratch exists when CTransferController gets it; a
    // member of this class would be built too late.
    CReceiver(CMachineCheck& check, CSerialPort& port)
        : CTransferController(m_scratch, port), m_check(check), m_port(port) {}

    // Clears what belongs to one try. m_nMoves runs on across tries, so StartBlock reads it afresh
    // after this call.
    void Start(RomBlockCode nCode) {
        m_nCode = nCode;
        m_nEnd.reset();
        m_bRequested = false;
        m_nShownBytes = 0;
        ReceiveRom({GetTypeOfBlock(m_nCode)});
    }
    std::optional<TransferEnd> GetEnd() const { return m_nEnd; }
    const ByteVector& GetReceived() const { return m_received; }
    RomBlockCode GetReceivedCode() const { return m_nReceivedCode; }
    // New bytes of the block: noise, empty lines and another block's header
    // move nothing.
    int GetMoves() const { return m_nMoves; }
    // The first lines of the block asked for are in, and it still runs.
    bool HasFirstLines() const {
        // Becomes true at 256 bytes, not at 240. An answer that has already ended is judged by its
        // TransferEnd instead.
        return !m_nEnd && IsProgressOpen() && GetBlockCode() == m_nCode &&
               m_nShownBytes >= static_cast<int>(COMPARED_BYTES);
    }
    std::span<const std::uint8_t> GetFirstLines() {
        // Needs HasFirstLines to be true, or the buffer may be shorter than the span. Nothing is
        // copied, so use it before the buffer changes.
        return std::span(GetReceiveBuffer()).first(COMPARED_BYTES);
    }

    bool RequestNextBlock() override {
        // One request per Start: a second call sends nothing, however many blocks the file type
        // lists.
        if (m_bRequested) {
            return false;
        }
        m_bRequested = true;
        const std::string strRequest = GetRequestLine(m_nCode);
        m_port.Send(strRequest.data(), static_cast<int>(strRequest.size()));
        return true;
    }
    // Only the block asked for counts; any other answer ends the try.
    std::optional<TransferEnd> CheckReceivedBlock() override {
        return GetBlockCode() == m_nCode ? std::nullopt : std::optional(TransferEnd::WrongBlock);
    }
    void StoreReceivedBlock() override {
        // The bytes and code are copied before the reset, for OnAnswerEnded to read afterwards.
        m_received = GetReceiveBuffer();
        m_nReceivedCode = GetBlockCode();
        ResetReceiveBuffer();
    }
    void FinishTransfer() override { OnTransferEnded(TransferEnd::Completed); }

protected:
    void ShowProgress(int) override { m_check.SetProgress(true, 0); }
    void SetProgress(int nBytes, int) override {
        // Only a changed count is a move, and moves are what put the time-out off. The full count
        // is kept here, while the progress shown stops at 256: 272 bytes in still show as 256.
        if (nBytes != m_nShownBytes) {
            m_nShownBytes = nBytes;
            ++m_nMoves;
        }
        m_check.SetProgress(true, std::min(nBytes, static_cast<int>(COMPARED_BYTES)));
    }
    void HideProgress() override { m_check.SetProgress(false, 0); }
    void ShowMessage(const std::string&) override {}
    void Invalidate() override {}
    void Beep() override {}
    void OnTransferEnded(TransferEnd nEnd) override { m_nEnd = nEnd; }
    // OnAnswerEnded counts the retries, so the controller must not ask again by itself.
    bool AskAgainAfterRefusal(TransferEnd) override { return false; }

private:
    CMachineCheck& m_check;
    CSerialPort& m_port;
    RomBlockCode m_nCode = NO_BLOCK_CODE;
    bool m_bRequested = false;
    int m_nShownBytes = 0;
    int m_nMoves = 0;
    std::optional<TransferEnd> m_nEnd;
    // Not cleared between tries: it belongs to the current one only when m_nEnd is Completed.
    ByteVector m_received;
    RomBlockCode m_nReceivedCode = NO_BLOCK_CODE;
};

CMachineCheck::CMachineCheck(CSerialPort& port, std::vector<CKeptBlock> kept,
                             const CMachineCheckSettings& settings,
                             CMachineCheckListener* pListener)
    : m_port(port), m_kept(std::move(kept)), m_settings(settings), m_pListener(pListener),
      m_pReceiver(std::make_unique<CReceiver>(*this, port)) {
    // Zero or less leaves m_timeout empty, which means no time-out; 2.5 seconds become 2500 ms.
    if (settings.dTimeoutSeconds > 0) {
        m_timeout = std::chrono::milliseconds(std::llround(settings.dTimeoutSeconds * 1000));
    }
    m_progress.nBlocks = static_cast<int>(m_kept.size());
}

// Defined here because unique_ptr needs the complete CReceiver to delete it.
CMachineCheck::~CMachineCheck() = default;

void CMachineCheck::Start(MachineCheckClock::time_point now) {
    if (m_nPhase != Phase::Idle) {
        return;
    }
    if (m_kept.empty()) {
        End(Ended(MachineCheckEnd::SameMachine));
        return;
    }
    StartBlock(now);
}

void CMachineCheck::OnSerialReceived(MachineCheckClock::time_point now) {
    if (m_nPhase == Phase::Receiving) {
        m_pReceiver->OnSerialReceived();
        Advance(now);
    } else if (m_nPhase == Phase::Settling) {
        // Each arrival restarts the quiet time, so this comes before OnTimer looks at it. The
        // receiver still reads the bytes, as the answer to the abort may be among them.
        m_lastActivity = now;
        m_pReceiver->OnSerialReceived();
        OnTimer(now);
    }
}

void CMachineCheck::OnTimer(MachineCheckClock::time_point now) {
    if (m_nPhase == Phase::Receiving) {
        Advance(now);
    } else if (m_nPhase == Phase::Settling &&
               (!m_pReceiver->IsAbortUnanswered() || now >= *GetWakeTime())) {
        EndSettling(now);
    }
}

std::optional<MachineCheckClock::time_point> CMachineCheck::GetWakeTime() const {
    if (m_nPhase == Phase::Receiving && m_timeout) {
        return m_lastMove + *m_timeout;
    }
    if (m_nPhase == Phase::Settling) {
        // Whichever comes first. With 100 ms of quiet and a limit of 2000 ms, a byte at 1950 ms
        // would extend the wait to 2050, but it ends at 2000.
        return std::min(m_lastActivity + m_settings.quietTime, m_settleEnd);
    }
    return std::nullopt;
}

void CMachineCheck::Cancel() {
    const RomBlockCode nCode = m_progress.nCode;
    if (m_nPhase == Phase::Receiving) {
        // The machine may hold our output with XOFF: the "ABORT" must get past it.
        ReleaseOutputHold(m_port);
        m_pReceiver->OnReceiveCancel();
        End(Ended(MachineCheckEnd::Cancelled, nCode));
    } else if (m_nPhase == Phase::Settling) {
        // Our "ABORT" is out already; a verdict reached before it still stands.
        End(m_afterSettling.value_or(Ended(MachineCheckEnd::Cancelled, nCode)));
    } else if (m_nPhase == Phase::Idle) {
        End(Ended(MachineCheckEnd::Cancelled));
    }
}

void CMachineCheck::OnSerialFailed() {
    const RomBlockCode nCode = m_progress.nCode;
    if (m_nPhase == Phase::Receiving) {
        m_pReceiver->OnSerialFailed();
        End(Ended(MachineCheckEnd::PortFailed, nCode));
    } else if (m_nPhase == Phase::Settling) {
        // A result already waiting, such as BlockDiffers, outlives the port's failure. With only a
        // retry or the next block pending, PortFailed is the result.
        End(m_afterSettling.value_or(Ended(MachineCheckEnd::PortFailed, nCode)));
    } else if (m_nPhase == Phase::Idle) {
        End(Ended(MachineCheckEnd::PortFailed));
    }
}

bool CMachineCheck::IsOver() const {
    return m_nPhase == Phase::Over;
}

const CMachineCheckResult& CMachineCheck::GetResult() const {
    // Holds the default before the end, which reads as SameMachine, so ask IsOver first.
    return m_result;
}

const CMachineCheckProgress& CMachineCheck::GetProgress() const {
    return m_progress;
}

void CMachineCheck::StartBlock(MachineCheckClock::time_point now) {
    m_nPhase = Phase::Receiving;
    m_progress.nBlock = static_cast<int>(m_nBlock);
    m_progress.nCode = m_kept[m_nBlock].nCode;
    // m_progress names the new block before the receiver starts, so that any progress it reports
    // carries the right code.
    m_pReceiver->Start(m_kept[m_nBlock].nCode);
    m_nMoves = m_pReceiver->GetMoves();
    m_lastMove = now;
}

void CMachineCheck::Advance(MachineCheckClock::time_point now) {
    // Moves are counted before the time-out is tested. With a 10 s time-out and the last move at 0
    // s, an event at 12 s that brings new bytes moves m_lastMove to 12 s and the answer goes on.
    if (m_pReceiver->GetMoves() != m_nMoves) {
        m_nMoves = m_pReceiver->GetMoves();
        m_lastMove = now;
    }
    // Noise keeps the line busy; only a byte of the block puts the time-out off.
    if (m_timeout && now >= m_lastMove + *m_timeout && m_pReceiver->IsProgressOpen() &&
        !m_pReceiver->GetEnd()) {
        m_pReceiver->FailTransfer(TransferEnd::TimedOut);
    }
    if (m_pReceiver->GetEnd() || m_pReceiver->HasFirstLines()) {
        OnAnswerEnded(now);
    }
}

void CMachineCheck::OnAnswerEnded(MachineCheckClock::time_point now) {
    const CKeptBlock& kept = m_kept[m_nBlock];
    const CMachineCheckResult differs = Ended(MachineCheckEnd::BlockDiffers, kept.nCode);
    if (m_pReceiver->HasFirstLines()) {
        // Compared before the cancel below, since the span looks straight into the receive buffer.
        const bool bSame = std::ranges::equal(m_pReceiver->GetFirstLines(),
                                              std::span(*kept.pBytes).first(COMPARED_BYTES));
        // The rest of the block is not needed: the machine stops and answers.
        m_pReceiver->OnReceiveCancel();
        // An earlier retry of this block may have left this true, and EndSettling would then
        // request the same block again instead of the next.
        m_bRetrying = false;
        Settle(now, bSame ? std::nullopt : std::optional(differs));
        return;
    }
    const TransferEnd nEnd = *m_pReceiver->GetEnd();
    // The whole block can arrive before its first lines are noticed, for example in one event. All
    // its bytes are then compared, and with nothing to abort there is no settling. Completed under
    // another code falls through and counts as BadData.
    if (nEnd == TransferEnd::Completed && m_pReceiver->GetReceivedCode() == kept.nCode) {
        if (m_pReceiver->GetReceived() == *kept.pBytes) {
            NextBlock(now);
        } else {
            End(differs);
        }
        return;
    }
    if (nEnd == TransferEnd::TargetAborted) {
        End(Ended(MachineCheckEnd::TargetAborted, kept.nCode));
        return;
    }
    CBlockAnswerFailure failure;
    if (nEnd == TransferEnd::WrongBlock) {
        failure = {BlockAnswerFault::WrongBlock, m_pReceiver->GetBlockCode()};
    } else if (nEnd == TransferEnd::TimedOut) {
        // Bytes still queued at a time-out: the request never reached the machine.
        failure.nFault =
            m_port.GetSendCount() > 0 ? BlockAnswerFault::OutputHeld : BlockAnswerFault::NoAnswer;
    } else {
        failure.nFault = nEnd == TransferEnd::BadCheckSum ? BlockAnswerFault::BadCheckSum
                                                          : BlockAnswerFault::BadData;
    }
    // Comes after GetSendCount was read, since releasing the hold may let the queued bytes go. A
    // retry's request must not get stuck behind the same XOFF.
    ReleaseOutputHold(m_port);
    const bool bSilent =
        m_settings.bNoRetryUnanswered && failure.nFault == BlockAnswerFault::NoAnswer;
    // With nRetries at 3, attempts 0, 1 and 2 lead to retries 1, 2 and 3, and attempt 3 fails the
    // check: four requests at most. bSilent covers NoAnswer only, so a held output is still
    // retried.
    if (m_nAttempt < m_settings.nRetries && !bSilent) {
        if (m_pListener != nullptr) {
            m_pListener->OnRetry(kept.nCode, failure, m_nAttempt + 1, m_settings.nRetries);
        }
        m_bRetrying = true;
        Settle(now, std::nullopt);
        return;
    }
    Settle(now, CMachineCheckResult{MachineCheckEnd::Failed, kept.nCode, failure});
}

void CMachineCheck::Settle(MachineCheckClock::time_point now,
                           std::optional<CMachineCheckResult> next) {
    m_nPhase = Phase::Settling;
    m_afterSettling = next;
    m_lastActivity = now;
    m_settleEnd = now + m_settings.settleLimit;
    // Ends the settling at once when no abort awaits an answer. The next block may thus start
    // inside this call, so callers do nothing after Settle.
    OnTimer(now);
}

void CMachineCheck::EndSettling(MachineCheckClock::time_point now) {
    if (m_afterSettling) {
        End(*m_afterSettling);
    } else if (m_bRetrying) {
        ++m_nAttempt;
        StartBlock(now);
    } else {
        NextBlock(now);
    }
}

void CMachineCheck::NextBlock(MachineCheckClock::time_point now) {
    // Closes the progress while m_progress still names the finished block.
    SetProgress(false, 0);
    ++m_nBlock;
    m_nAttempt = 0;
    if (m_nBlock == m_kept.size()) {
        End(Ended(MachineCheckEnd::SameMachine));
    } else {
        StartBlock(now);
    }
}

void CMachineCheck::End(const CMachineCheckResult& result) {
    // Phase and result are set before SetProgress, so a listener called from it already finds the
    // check over.
    m_nPhase = Phase::Over;
    m_result = result;
    SetProgress(false, 0);
}

void CMachineCheck::SetProgress(bool bOpen, int nBytes) {
    // The listener hears only changes of these two values; a new block code alone is not reported.
    if (m_progress.bOpen == bOpen && m_progress.nBytes == nBytes) {
        return;
    }
    m_progress.bOpen = bOpen;
    m_progress.nBytes = nBytes;
    if (m_pListener != nullptr) {
        m_pListener->OnProgress(m_progress);
    }
}
