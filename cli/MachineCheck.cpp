#include "cli/MachineCheck.h"

#include "cli/CliLine.h"
#include "cli/CliReceiver.h"
#include "cli/SendQueue.h"
#include "transfer/LineProtocol.h"
#include "transfer/TransferController.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <span>

namespace {

using Clock = CWaitClock::Clock;

constexpr std::chrono::milliseconds ABORT_SEND_LIMIT{1000};

// The first M88 file that needs the block: any file does, it only starts the receive.
RomFileType GetTypeOfBlock(RomBlockCode nCode) {
    for (RomFileType type = 0; type < ROM_FILE_TYPE_COUNT; ++type) {
        for (int i = 0; i < GetFileBlockCount(type); ++i) {
            if (GetFileBlockCode(type, i) == nCode) {
                return type;
            }
        }
    }
    return 0;
}

constexpr std::size_t COMPARED_BYTES =
    static_cast<std::size_t>(MACHINE_CHECK_DATA_LINES) * DATA_LINE_BYTES;

// A receive of one block that keeps it aside instead of storing it, and
// that is stopped once its first lines are in.
class CCheckReceiver : public CTransferController {
public:
    CCheckReceiver(CVeltrinDoc& scratch, CSerialPort& port, CProgressDisplay& progress)
        : CTransferController(scratch, port), m_port(port), m_progress(progress) {}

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
        return !m_nEnd && IsProgressOpen() && GetBlockCode() == m_nCode &&
               m_nShownBytes >= static_cast<int>(COMPARED_BYTES);
    }
    // Those first lines.
    std::span<const std::uint8_t> GetFirstLines() {
        return std::span(GetReceiveBuffer()).first(COMPARED_BYTES);
    }

    bool RequestNextBlock() override {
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
        m_received = GetReceiveBuffer();
        m_nReceivedCode = GetBlockCode();
        ResetReceiveBuffer();
    }
    void FinishTransfer() override { OnTransferEnded(TransferEnd::Completed); }

protected:
    void ShowProgress(int) override {
        m_progress.Start(static_cast<int>(COMPARED_BYTES), ProgressClock::now());
    }
    void SetProgress(int nBytes, int) override {
        if (nBytes != m_nShownBytes) {
            m_nShownBytes = nBytes;
            ++m_nMoves;
        }
        m_progress.Update(std::min(nBytes, static_cast<int>(COMPARED_BYTES)), ProgressClock::now());
    }
    void HideProgress() override { m_progress.Hide(); }
    void ShowMessage(const std::string&) override {}
    void Invalidate() override {}
    void Beep() override {}
    void OnTransferEnded(TransferEnd nEnd) override { m_nEnd = nEnd; }
    bool AskAgainAfterRefusal(TransferEnd) override { return false; }

private:
    CSerialPort& m_port;
    CProgressDisplay& m_progress;
    RomBlockCode m_nCode = NO_BLOCK_CODE;
    bool m_bRequested = false;
    int m_nShownBytes = 0;
    int m_nMoves = 0;
    std::optional<TransferEnd> m_nEnd;
    ByteVector m_received;
    RomBlockCode m_nReceivedCode = NO_BLOCK_CODE;
};

// After the PC's "ABORT": the target's answering "ABORT", a quiet line, or
// the settling's own limit, whichever comes first.
void Settle(CCheckReceiver& receiver, CEventLoop& loop, CWaitClock& clock,
            std::chrono::milliseconds quietTime, std::chrono::milliseconds settleLimit) {
    Clock::time_point lastActivity = clock.Now();
    const Clock::time_point settleEnd = lastActivity + settleLimit;
    while (receiver.IsAbortUnanswered()) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(
            std::min(lastActivity + quietTime, settleEnd) - clock.Now());
        if (left <= std::chrono::milliseconds::zero()) {
            return;
        }
        const CLoopEvents events = clock.Wait(loop, left);
        if (events.bInterrupted || events.bSerialFailed) {
            return;
        }
        if (events.bSerialReceived) {
            lastActivity = clock.Now();
            receiver.OnSerialReceived();
        }
    }
}

std::string DescribeBlocks(const std::vector<CKeptBlock>& kept) {
    std::string strText;
    for (const CKeptBlock& block : kept) {
        strText += (strText.empty() ? "" : ", ") + DescribeBlock(block.nCode);
    }
    return strText;
}

// The check of one kept block, as CheckSameMachine describes it.
class CBlockCheck {
public:
    CBlockCheck(CSerialPort& port, CEventLoop& loop, CWaitClock& clock, CConsole& console,
                const CReceiveJob& job, CCheckReceiver& receiver,
                const std::filesystem::path& journal)
        : m_port(port), m_loop(loop), m_clock(clock), m_console(console), m_job(job),
          m_receiver(receiver), m_journal(journal) {
        if (job.dTimeoutSeconds > 0) {
            m_timeout = std::chrono::milliseconds(std::llround(job.dTimeoutSeconds * 1000));
        }
    }

    std::optional<ExitCode> Run(const CKeptBlock& kept) {
        for (int nAttempt = 0;; ++nAttempt) {
            if (const std::optional<ExitCode> nStopped = ReceiveFirstLines(kept.nCode)) {
                return nStopped;
            }
            if (m_receiver.HasFirstLines()) {
                const bool bSame = std::ranges::equal(
                    m_receiver.GetFirstLines(), std::span(*kept.pBytes).first(COMPARED_BYTES));
                // The rest of the block is not needed: the machine stops and answers.
                m_receiver.OnReceiveCancel();
                Settle(m_receiver, m_loop, m_clock, m_job.quietTime, m_job.settleLimit);
                return bSame ? std::nullopt : std::optional(Differs(kept.nCode));
            }
            const TransferEnd nEnd = *m_receiver.GetEnd();
            if (nEnd == TransferEnd::Completed && m_receiver.GetReceivedCode() == kept.nCode) {
                return m_receiver.GetReceived() == *kept.pBytes
                           ? std::nullopt
                           : std::optional(Differs(kept.nCode));
            }
            if (nEnd == TransferEnd::TargetAborted) {
                m_console.Message(m_job.strDevice + ": the target machine abandoned " +
                                  DescribeBlock(kept.nCode) + " (it sent ABORT); no file written");
                return ExitCode::Transfer;
            }
            // Bytes still queued at a time-out: the request never reached the machine.
            const bool bHeld = nEnd == TransferEnd::TimedOut && m_port.GetSendCount() > 0;
            const std::string strWhy =
                nEnd == TransferEnd::WrongBlock
                    ? "the answer came as " + DescribeBlock(m_receiver.GetBlockCode())
                : bHeld ? "no answer from the target machine, but the request had not left: our "
                          "output is held (an XOFF came, or noise that reads as one)"
                : nEnd == TransferEnd::TimedOut    ? "no answer from the target machine"
                : nEnd == TransferEnd::BadCheckSum ? "bad checksum"
                                                   : "bad data";
            ReleaseOutputHold(m_port);
            if (nAttempt < m_job.nRetries) {
                m_console.Message(m_job.strDevice + ": " + DescribeBlock(kept.nCode) + ": " +
                                  strWhy + "; requesting it again (retry " +
                                  std::to_string(nAttempt + 1) + " of " +
                                  std::to_string(m_job.nRetries) + ")");
                Settle(m_receiver, m_loop, m_clock, m_job.quietTime, m_job.settleLimit);
                continue;
            }
            m_console.Message(m_job.strDevice + ": " + DescribeBlock(kept.nCode) + ": " + strWhy +
                              "; no file written");
            Settle(m_receiver, m_loop, m_clock, m_job.quietTime, m_job.settleLimit);
            return ExitCode::Transfer;
        }
    }

private:
    // Requests the block and runs until its first lines are in or it ends;
    // the exit code when Ctrl-C or the line stopped everything.
    std::optional<ExitCode> ReceiveFirstLines(RomBlockCode nCode) {
        m_receiver.Start(nCode);
        int nMoves = m_receiver.GetMoves();
        Clock::time_point lastMove = m_clock.Now();
        while (!m_receiver.GetEnd() && !m_receiver.HasFirstLines()) {
            const CLoopEvents events = m_clock.Wait(
                m_loop, m_timeout
                            ? std::optional(std::max(std::chrono::milliseconds::zero(),
                                                     std::chrono::ceil<std::chrono::milliseconds>(
                                                         lastMove + *m_timeout - m_clock.Now())))
                            : std::nullopt);
            if (events.bInterrupted) {
                // The machine may hold our output with XOFF: the "ABORT" must get past it.
                ReleaseOutputHold(m_port);
                m_receiver.OnReceiveCancel();
                m_console.Message("interrupted while checking " + DescribeBlock(nCode) +
                                  "; ABORT sent; no file written");
                WaitUntilSent(m_port, m_loop, ABORT_SEND_LIMIT);
                return ExitCode::Interrupted;
            }
            if (events.bSerialFailed) {
                m_receiver.OnSerialFailed();
                const std::string strCause = m_port.GetFailure().strText;
                m_console.Message(
                    (strCause.empty() ? m_job.strDevice + ": the line failed" : strCause) +
                    "; no file written");
                return ExitCode::Device;
            }
            if (events.bSerialReceived) {
                m_receiver.OnSerialReceived();
                if (m_receiver.GetMoves() != nMoves) {
                    nMoves = m_receiver.GetMoves();
                    lastMove = m_clock.Now();
                }
            }
            // Noise keeps the loop awake; only a byte of the block puts the time-out off.
            if (m_timeout && m_clock.Now() >= lastMove + *m_timeout &&
                m_receiver.IsProgressOpen() && !m_receiver.GetEnd()) {
                m_receiver.FailTransfer(TransferEnd::TimedOut);
            }
        }
        return std::nullopt;
    }

    ExitCode Differs(RomBlockCode nCode) {
        m_console.Message(m_journal.string() + ": " + DescribeBlock(nCode) + " from " +
                          m_job.strDevice +
                          " differs from the copy kept there: the folder holds another "
                          "machine's dump. Use another --out folder, or add --fresh to drop "
                          "the kept blocks and start afresh; no file written");
        return ExitCode::Transfer;
    }

    CSerialPort& m_port;
    CEventLoop& m_loop;
    CWaitClock& m_clock;
    CConsole& m_console;
    const CReceiveJob& m_job;
    CCheckReceiver& m_receiver;
    const std::filesystem::path& m_journal;
    std::optional<std::chrono::milliseconds> m_timeout;
};

} // namespace

std::optional<ExitCode> CheckSameMachine(CSerialPort& port, CEventLoop& loop, CConsole& console,
                                         const CReceiveJob& job,
                                         const std::vector<CKeptBlock>& kept,
                                         const std::filesystem::path& journal, CWaitClock& clock) {
    console.Message("checking that " + job.strDevice + " is the machine of " + journal.string() +
                    ": comparing the first lines of " + DescribeBlocks(kept));
    CProgressDisplay progress = console.MakeProgress("check", static_cast<int>(COMPARED_BYTES),
                                                     static_cast<int>(COMPARED_BYTES));
    console.SetProgress(&progress);
    CVeltrinDoc scratch;
    CCheckReceiver receiver(scratch, port, progress);
    CBlockCheck check(port, loop, clock, console, job, receiver, journal);
    std::optional<ExitCode> nResult;
    for (const CKeptBlock& block : kept) {
        nResult = check.Run(block);
        progress.Hide();
        if (nResult) {
            break;
        }
    }
    if (nResult != ExitCode::Interrupted) {
        WaitUntilSent(port, loop, ABORT_SEND_LIMIT);
    }
    console.SetProgress(nullptr);
    return nResult;
}
