#include "cli/MachineCheck.h"

#include "cli/CliLine.h"
#include "cli/CliReceiver.h"
#include "cli/SendQueue.h"
#include "transfer/LineProtocol.h"
#include "transfer/TransferController.h"

#include <cmath>
#include <memory>

namespace {

using Clock = std::chrono::steady_clock;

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

// A receive of one block that keeps it aside instead of storing it.
class CCheckReceiver : public CTransferController {
public:
    CCheckReceiver(CVeltrinDoc& scratch, CSerialPort& port, CProgressDisplay& progress,
                   RomBlockCode nCode)
        : CTransferController(scratch, port), m_port(port), m_progress(progress), m_nCode(nCode) {}

    void Start() {
        m_nEnd.reset();
        m_bRequested = false;
        ReceiveRom({GetTypeOfBlock(m_nCode)});
    }
    std::optional<TransferEnd> GetEnd() const { return m_nEnd; }
    const ByteVector& GetReceived() const { return m_received; }
    RomBlockCode GetReceivedCode() const { return m_nReceivedCode; }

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
    void ShowProgress(int) override { m_progress.Start(ROM_BLOCK_SIZE, Clock::now()); }
    void SetProgress(int nBytes, int) override { m_progress.Update(nBytes, Clock::now()); }
    void HideProgress() override { m_progress.Hide(); }
    void ShowMessage(const std::string&) override {}
    void Invalidate() override {}
    void Beep() override {}
    void OnTransferEnded(TransferEnd nEnd) override { m_nEnd = nEnd; }
    bool AskAgainAfterRefusal(TransferEnd) override { return false; }

private:
    CSerialPort& m_port;
    CProgressDisplay& m_progress;
    RomBlockCode m_nCode;
    bool m_bRequested = false;
    std::optional<TransferEnd> m_nEnd;
    ByteVector m_received;
    RomBlockCode m_nReceivedCode = NO_BLOCK_CODE;
};

// After the PC's "ABORT": the target's answering "ABORT", a quiet line, or
// the settling's own limit, whichever comes first.
void Settle(CCheckReceiver& receiver, CEventLoop& loop, std::chrono::milliseconds quietTime,
            std::chrono::milliseconds settleLimit) {
    Clock::time_point lastActivity = Clock::now();
    const Clock::time_point settleEnd = lastActivity + settleLimit;
    while (receiver.IsAbortUnanswered()) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(
            std::min(lastActivity + quietTime, settleEnd) - Clock::now());
        if (left <= std::chrono::milliseconds::zero()) {
            return;
        }
        const CLoopEvents events = loop.Wait(left);
        if (events.bInterrupted || events.bSerialFailed) {
            return;
        }
        if (events.bSerialReceived) {
            lastActivity = Clock::now();
            receiver.OnSerialReceived();
        }
    }
}

} // namespace

std::optional<ExitCode> CheckSameMachine(CSerialPort& port, CEventLoop& loop, CConsole& console,
                                         const CReceiveJob& job, RomBlockCode nCode,
                                         const ByteVector& expected,
                                         const std::filesystem::path& journal) {
    std::optional<std::chrono::milliseconds> timeout;
    if (job.dTimeoutSeconds > 0) {
        timeout = std::chrono::milliseconds(std::llround(job.dTimeoutSeconds * 1000));
    }
    console.Message("checking that " + job.strDevice + " is the machine of " + journal.string() +
                    ": requesting " + DescribeBlock(nCode));
    CProgressDisplay progress = console.MakeProgress("check", ROM_BLOCK_SIZE, ROM_BLOCK_SIZE);
    console.SetProgress(&progress);
    CVeltrinDoc scratch;
    CCheckReceiver receiver(scratch, port, progress, nCode);
    std::optional<ExitCode> nResult;
    for (int nAttempt = 0;; ++nAttempt) {
        receiver.Start();
        Clock::time_point lastActivity = Clock::now();
        while (!receiver.GetEnd()) {
            const CLoopEvents events = loop.Wait(
                timeout ? std::optional(std::max(std::chrono::milliseconds::zero(),
                                                 std::chrono::ceil<std::chrono::milliseconds>(
                                                     lastActivity + *timeout - Clock::now())))
                        : std::nullopt);
            if (events.bInterrupted) {
                // The machine may hold our output with XOFF: the "ABORT" must get past it.
                ReleaseOutputHold(port);
                receiver.OnReceiveCancel();
                console.Message("interrupted while checking " + DescribeBlock(nCode) +
                                "; ABORT sent; no file written");
                WaitUntilSent(port, loop, ABORT_SEND_LIMIT);
                console.SetProgress(nullptr);
                return ExitCode::Interrupted;
            }
            if (events.bSerialFailed) {
                receiver.OnSerialFailed();
                const std::string strCause = port.GetFailure().strText;
                console.Message(
                    (strCause.empty() ? job.strDevice + ": the line failed" : strCause) +
                    "; no file written");
                console.SetProgress(nullptr);
                return ExitCode::Device;
            }
            if (events.bSerialReceived) {
                lastActivity = Clock::now();
                receiver.OnSerialReceived();
            } else if (timeout && Clock::now() >= lastActivity + *timeout &&
                       receiver.IsProgressOpen()) {
                receiver.FailTransfer(TransferEnd::TimedOut);
            }
        }
        progress.Hide();
        const TransferEnd nEnd = *receiver.GetEnd();
        if (nEnd == TransferEnd::Completed && receiver.GetReceivedCode() == nCode) {
            if (receiver.GetReceived() == expected) {
                console.SetProgress(nullptr);
                return std::nullopt;
            }
            console.Message(journal.string() + ": " + DescribeBlock(nCode) + " from " +
                            job.strDevice +
                            " differs from the copy kept there: the folder holds another "
                            "machine's dump. Use another --out folder, or add --fresh to drop "
                            "the kept blocks and start afresh; no file written");
            nResult = ExitCode::Transfer;
            break;
        }
        if (nEnd == TransferEnd::TargetAborted) {
            console.Message(job.strDevice + ": the target machine abandoned " +
                            DescribeBlock(nCode) + " (it sent ABORT); no file written");
            nResult = ExitCode::Transfer;
            break;
        }
        const std::string strWhy =
            nEnd == TransferEnd::WrongBlock
                ? "the answer came as " + DescribeBlock(receiver.GetBlockCode())
            : nEnd == TransferEnd::TimedOut    ? "no answer from the target machine"
            : nEnd == TransferEnd::BadCheckSum ? "bad checksum"
                                               : "bad data";
        ReleaseOutputHold(port);
        if (nAttempt < job.nRetries) {
            console.Message(job.strDevice + ": " + DescribeBlock(nCode) + ": " + strWhy +
                            "; requesting it again (retry " + std::to_string(nAttempt + 1) +
                            " of " + std::to_string(job.nRetries) + ")");
            Settle(receiver, loop, job.quietTime, job.settleLimit);
            continue;
        }
        console.Message(job.strDevice + ": " + DescribeBlock(nCode) + ": " + strWhy +
                        "; no file written");
        Settle(receiver, loop, job.quietTime, job.settleLimit);
        nResult = ExitCode::Transfer;
        break;
    }
    WaitUntilSent(port, loop, ABORT_SEND_LIMIT);
    console.SetProgress(nullptr);
    return nResult;
}
