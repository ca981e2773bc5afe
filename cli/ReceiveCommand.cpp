#include "cli/ReceiveCommand.h"

#include "cli/CheckCommand.h"
#include "cli/CliLine.h"
#include "cli/CliReceiver.h"
#include "cli/CountText.h"
#include "cli/LinkReport.h"
#include "cli/RetryBudget.h"
#include "dump/FileDigest.h"
#include "rom/Utf8Path.h"
#include "transfer/LineProtocol.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <ostream>
#include <utility>

namespace {

using Clock = CWaitClock::Clock;

// Time for the last "ABORT" of a cancelled receive to go out.
constexpr std::chrono::milliseconds ABORT_SEND_LIMIT{1000};
// The port tells when bytes arrive, not when they have gone out.
constexpr std::chrono::milliseconds SEND_POLL_INTERVAL{10};
// The fastest speed that every model and most adapters manage: the advice
// after bad data again and again at a higher one.
constexpr int SAFE_BAUD = 9600;
constexpr int BAD_ANSWERS_BEFORE_SPEED_ADVICE = 2;

// The status that names what came, as the link check's verdict does, when
// the fault is the link's; a block damaged after a right header is the
// transfer's.
ExitCode GetAnswerCode(const CLinkDiagnosis& diagnosis) {
    switch (diagnosis.nVerdict) {
    case LinkVerdict::NoAnswer:
        return ExitCode::NoAnswer;
    case LinkVerdict::Garbled:
        return diagnosis.observation.bHeader &&
                       diagnosis.nGarbleCause != GarbleCause::OwnRequestEchoed
                   ? ExitCode::Transfer
                   : ExitCode::Garbled;
    case LinkVerdict::Stalled:
        return ExitCode::Stalled;
    case LinkVerdict::Ok:
        break;
    }
    return ExitCode::Transfer;
}

enum class RunPhase {
    Receiving, // a transfer runs, or is about to be started again
    Settling,  // after the PC's "ABORT": until the target answers it or the line is quiet
    Done,
};

class CReceiveRun {
public:
    CReceiveRun(CVeltrinDoc& doc, CSerialPort& port, CEventLoop& loop, CConsole& console,
                const CReceiveJob& job, CWaitClock& clock);
    ~CReceiveRun();
    CReceiveRun(const CReceiveRun&) = delete;
    CReceiveRun& operator=(const CReceiveRun&) = delete;

    ExitCode Run();

private:
    void OnEnd(TransferEnd nEnd);
    // A failed block: asked again while its retries last, else the command ends.
    void OnFailure(TransferEnd nEnd);
    std::string DescribeFailure(TransferEnd nEnd, const CLinkDiagnosis& answer) const;
    // "0:42 ": how far into the command a message comes.
    std::string GetTimeStamp() const;
    // The last line of a receive that completed: how long it took.
    void SayTimeTaken();
    void OnInterrupt();
    void OnPortFailure();
    // The time-out of a block, and the end of the settling.
    void OnTimers(Clock::time_point now);
    std::optional<std::chrono::milliseconds> GetWaitTime(Clock::time_point now) const;
    // After the PC's "ABORT": the target listens again only once it has
    // answered it, or the line is quiet; then the block is asked again, or
    // the command ends with nThen.
    void StartSettling(std::optional<ExitCode> nThen);
    void EndSettling();
    void Retry();
    void Finish(ExitCode nResult);
    // Waits until the port has sent everything, at most limit.
    bool WaitUntilSent(std::chrono::milliseconds limit);
    // The list of the first nCount files; File when one cannot be read back.
    ExitCode ListFiles(std::size_t nCount);

    CVeltrinDoc& m_doc;
    CSerialPort& m_port;
    CEventLoop& m_loop;
    CWaitClock& m_clock;
    CConsole& m_console;
    const CReceiveJob& m_job;
    CProgressDisplay m_progress;
    CCliReceiver m_receiver;
    CRetryBudget m_retries;
    std::optional<std::chrono::milliseconds> m_timeout; // without a move, fails a block
    RunPhase m_nPhase = RunPhase::Receiving;
    ExitCode m_nResult = ExitCode::Success;
    std::optional<ExitCode> m_nAfterSettling; // none: the block is asked again
    std::string m_strInterruptedAt;           // the block a Ctrl-C abandoned
    Clock::time_point m_lastMove;             // the last request or new byte of the block
    bool m_bBytesSinceMove = false;           // anything arrived since
    int m_nMoves = 0;                         // the receiver's count of moves, last seen
    Clock::time_point m_lastByte;             // the last byte received
    Clock::time_point m_settleEnd;            // settling goes on no longer than this
    Clock::time_point m_lastTake;             // when bytes were last taken from the port
    bool m_bHeard = false;                    // a byte has come from the target since the start
    bool m_bOutputHeld = false;               // the last time-out found our request still queued
    int m_nBadAnswers = 0;                    // answers with bad data, in the whole command
    Clock::time_point m_start;                // the zero of the messages' times
    std::size_t m_nFilesWritten = 0;
    bool m_bInterruptPending = false;
    bool m_bFailurePending = false;
};

CReceiveRun::CReceiveRun(CVeltrinDoc& doc, CSerialPort& port, CEventLoop& loop, CConsole& console,
                         const CReceiveJob& job, CWaitClock& clock)
    : m_doc(doc), m_port(port), m_loop(loop), m_clock(clock), m_console(console), m_job(job),
      m_progress(console.MakeProgress("receive", ROM_BLOCK_SIZE, ROM_BLOCK_SIZE)),
      m_receiver(doc, port, console, m_progress, job.bVerify), m_retries(job.nRetries),
      m_start(clock.Now()) {
    if (job.dTimeoutSeconds > 0) {
        m_timeout = std::chrono::milliseconds(std::llround(job.dTimeoutSeconds * 1000));
    }
    m_console.SetProgress(&m_progress);
    m_receiver.SetKeepBlocks(job.fnKeepBlocks);
    m_doc.SetSaveFailureHandler(
        [this](const std::filesystem::path& file, const std::string& strCause) {
            m_console.Message(PathToUtf8(file) + ": cannot write: " + strCause);
            // The files are written in order up to the first that fails.
            while (m_nFilesWritten < m_job.fileTypes.size() &&
                   m_doc.GetRomFilePath(m_job.fileTypes[m_nFilesWritten]) != file) {
                ++m_nFilesWritten;
            }
        });
}

CReceiveRun::~CReceiveRun() {
    m_console.SetProgress(nullptr);
    m_doc.SetSaveFailureHandler(nullptr);
}

ExitCode CReceiveRun::Run() {
    Retry();
    while (m_nPhase != RunPhase::Done) {
        if (const std::optional<TransferEnd> nEnd = m_receiver.TakeEnd()) {
            OnEnd(*nEnd);
            continue;
        }
        if (std::exchange(m_bFailurePending, false)) {
            OnPortFailure();
            continue;
        }
        if (std::exchange(m_bInterruptPending, false)) {
            OnInterrupt();
            continue;
        }
        const CLoopEvents events = m_clock.Wait(m_loop, GetWaitTime(m_clock.Now()));
        m_bInterruptPending = events.bInterrupted;
        m_bFailurePending = events.bSerialFailed;
        if (events.bSerialReceived) {
            m_clock.SleepUntil(m_lastTake + m_job.takeInterval);
            m_lastByte = m_lastTake = m_clock.Now();
            m_bBytesSinceMove = true;
            m_bHeard = true;
            m_receiver.OnSerialReceived();
            if (m_receiver.GetMoves() != m_nMoves) {
                m_nMoves = m_receiver.GetMoves();
                m_lastMove = m_lastByte;
                m_bBytesSinceMove = false;
            }
        }
        if (!m_bInterruptPending && !m_bFailurePending) {
            OnTimers(m_clock.Now());
        }
    }
    return m_nResult;
}

std::optional<std::chrono::milliseconds> CReceiveRun::GetWaitTime(Clock::time_point now) const {
    std::optional<Clock::time_point> deadline;
    if (m_nPhase == RunPhase::Settling) {
        deadline = std::min(m_lastByte + m_job.quietTime, m_settleEnd);
    } else if (m_receiver.IsProgressOpen() && m_timeout) {
        deadline = m_lastMove + *m_timeout;
    }
    if (m_nPhase == RunPhase::Receiving && m_receiver.IsProbingLoader()) {
        // The block's time-out counts from the request that the loader understands.
        deadline = m_lastMove + FAST_PROBE_WAIT;
    }
    if (!deadline) {
        return std::nullopt;
    }
    // Rounded up, so that the wait never ends just short of the deadline.
    return std::max(std::chrono::milliseconds::zero(),
                    std::chrono::ceil<std::chrono::milliseconds>(*deadline - now));
}

void CReceiveRun::OnTimers(Clock::time_point now) {
    if (m_nPhase == RunPhase::Settling) {
        if (!m_receiver.IsAbortUnanswered() || now >= m_lastByte + m_job.quietTime) {
            EndSettling();
        } else if (now >= m_settleEnd) {
            m_console.Message(
                m_job.strDevice + ": the line is still busy " +
                FormatSeconds(std::chrono::duration<double>(m_job.settleLimit).count()) +
                " after ABORT; not waiting longer");
            EndSettling();
        }
    } else if (m_receiver.IsProbingLoader()) {
        if (now >= m_lastMove + FAST_PROBE_WAIT) {
            m_receiver.OnFastProbeUnanswered();
            m_nMoves = m_receiver.GetMoves();
            m_lastMove = now;
        }
    } else if (m_receiver.IsProgressOpen() && m_timeout && now >= m_lastMove + *m_timeout) {
        m_receiver.FailTransfer(TransferEnd::TimedOut);
    }
}

void CReceiveRun::OnEnd(TransferEnd nEnd) {
    switch (nEnd) {
    case TransferEnd::Completed:
        Finish(m_job.bListFiles ? ListFiles(m_job.fileTypes.size()) : ExitCode::Success);
        SayTimeTaken();
        return;
    case TransferEnd::FileNotWritten:
        ListFiles(m_nFilesWritten);
        m_console.Message(
            std::to_string(m_nFilesWritten) + " of " +
            CountText(static_cast<long long>(m_job.fileTypes.size()), "file", "files") +
            " written");
        Finish(ExitCode::File);
        return;
    case TransferEnd::Cancelled:
        // OnInterrupt cancelled and goes on from there.
        return;
    case TransferEnd::PortFailed:
        OnPortFailure();
        return;
    case TransferEnd::TargetAborted:
        m_console.Message(m_job.strDevice + ": the target machine abandoned " +
                          DescribeBlock(m_receiver.GetRequestedCode()) +
                          " (it sent ABORT: ESC pressed at the PC-8801?); no file written");
        Finish(ExitCode::Transfer);
        return;
    case TransferEnd::AbortAnswered:
        // The target was held up and answered our "ABORT" only now: it lost
        // the request that came meanwhile, and listens again.
        Retry();
        return;
    case TransferEnd::BadData:
    case TransferEnd::BadCheckSum:
    case TransferEnd::TimedOut:
    case TransferEnd::WrongBlock:
    case TransferEnd::ReceptionsDiffer:
        OnFailure(nEnd);
        return;
    }
}

std::string CReceiveRun::DescribeFailure(TransferEnd nEnd, const CLinkDiagnosis& answer) const {
    const std::string strCause = DescribeAnswerFault(answer, m_job.nBaud);
    switch (nEnd) {
    case TransferEnd::BadData:
        return "bad data (a line that does not belong to the block)" +
               (answer.nVerdict == LinkVerdict::Garbled ? ": " + strCause : "");
    case TransferEnd::BadCheckSum:
        return "bad checksum";
    case TransferEnd::TimedOut:
        if (m_bOutputHeld) {
            // The tty driver takes XOFF and XON out of what it hands us, so
            // the byte itself is never seen.
            return "no answer for " + FormatSeconds(m_job.dTimeoutSeconds) +
                   ", and the request has not gone out: our output is held by an XOFF from the "
                   "line (or noise that reads as one), with no XON after it";
        }
        return (m_bBytesSinceMove || answer.observation.nBytes > 0
                    ? "no new byte of the block for "
                    : "no answer from the target machine for ") +
               FormatSeconds(m_job.dTimeoutSeconds) + (strCause.empty() ? "" : ": " + strCause);
    case TransferEnd::WrongBlock:
        return "the answer came as " + DescribeBlock(m_receiver.GetBlockCode());
    case TransferEnd::ReceptionsDiffer:
        return "the receptions differ (" + std::to_string(m_receiver.GetDifferingBytes()) + " of " +
               std::to_string(ROM_BLOCK_SIZE) + " bytes from the last)";
    default:
        return {};
    }
}

void CReceiveRun::SayTimeTaken() {
    const int nStored = m_receiver.GetStoredBlocks();
    if (nStored == 0) {
        return; // every block was held: nothing went over the line
    }
    const int nHeld = m_receiver.GetHeldBlocks();
    m_console.Message(
        "received " + CountText(nStored, "block", "blocks") + " in " +
        FormatDuration(std::chrono::duration<double>(m_clock.Now() - m_start).count()) +
        (nHeld > 0 ? "; " + CountText(nHeld, "block was", "blocks were") + " kept from before"
                   : ""));
}

std::string CReceiveRun::GetTimeStamp() const {
    return FormatDuration(std::chrono::duration<double>(m_clock.Now() - m_start).count()) + " ";
}

void CReceiveRun::OnFailure(TransferEnd nEnd) {
    // Whole answers that were refused came to their end: no "ABORT" went out.
    const bool bAborted = nEnd != TransferEnd::WrongBlock && nEnd != TransferEnd::ReceptionsDiffer;
    // Bytes still queued at a time-out, on a line that worked: the request
    // never reached the machine. (On a pseudo-terminal they also stay while
    // the far end reads nothing; a UART sends them whatever is connected.)
    // (A pseudo-terminal keeps them while its far end reads nothing: there
    // they tell of a silent peer, not of a hold.)
    m_bOutputHeld = nEnd == TransferEnd::TimedOut && m_receiver.IsRequestUnsent() &&
                    !ReadModemLines(m_port.m_hComm).bPseudoTerminal;
    // Read before the "ABORT" goes out: an echo of it is no answer either.
    const CLinkDiagnosis answer = m_receiver.DiagnoseAnswer();
    const bool bAnswerFault = (nEnd == TransferEnd::BadData || nEnd == TransferEnd::TimedOut) &&
                              answer.nVerdict != LinkVerdict::Ok && !m_bOutputHeld;
    // Bad data: what came is not the loader's text, or a block came damaged.
    const bool bBadData = nEnd == TransferEnd::BadCheckSum ||
                          (bAnswerFault && answer.nVerdict == LinkVerdict::Garbled &&
                           answer.nGarbleCause != GarbleCause::OwnRequestEchoed);
    m_nBadAnswers += bBadData ? 1 : 0;
    if (bAborted) {
        // A byte damaged on the line into XOFF holds our output, and no XON will
        // follow: the "ABORT" and the next request would wait forever.
        ReleaseOutputHold(m_port);
    }
    const RomBlockCode nCode = m_receiver.GetRequestedCode();
    if (nEnd == TransferEnd::TimedOut && !m_bHeard &&
        !m_bOutputHeld) { // no byte ever: a retry would not help
        m_console.Message(
            DescribeSilentLine(m_port, nCode, m_job.strDevice, m_job.nBaud, m_job.dTimeoutSeconds) +
            "No file written.");
        StartSettling(ExitCode::NoAnswer);
        return;
    }
    std::string strText = GetTimeStamp() + m_job.strDevice + ": " + DescribeBlock(nCode) + ": " +
                          DescribeFailure(nEnd, answer);
    if (bBadData && m_job.nBaud > SAFE_BAUD && m_nBadAnswers >= BAD_ANSWERS_BEFORE_SPEED_ADVICE) {
        strText += "; bad data again and again at " + std::to_string(m_job.nBaud) +
                   " bit/s: set both sides to " + std::to_string(SAFE_BAUD) +
                   " (the machine's RS-232C setting, and --baud " + std::to_string(SAFE_BAUD) +
                   " here)";
    }
    const ExitCode nGiveUpCode = m_bOutputHeld  ? ExitCode::NoAnswer
                                 : bAnswerFault ? GetAnswerCode(answer)
                                                : ExitCode::Transfer;
    if (const std::optional<int> nRetry = m_retries.Spend(nCode)) {
        m_console.Message(strText + "; requesting it again (retry " + std::to_string(*nRetry) +
                          " of " + std::to_string(m_retries.GetRetriesPerBlock()) + ")");
        if (bAborted) {
            StartSettling(std::nullopt);
        } else {
            Retry();
        }
        return;
    }
    const int nSpent = m_retries.GetSpent(nCode);
    m_console.Message(
        strText + (nSpent > 0 ? "; gave up after " + CountText(nSpent, "retry", "retries") : "") +
        "; no file written");
    if (bAborted) {
        StartSettling(nGiveUpCode);
    } else {
        Finish(nGiveUpCode);
    }
}

void CReceiveRun::StartSettling(std::optional<ExitCode> nThen) {
    m_nPhase = RunPhase::Settling;
    m_nAfterSettling = nThen;
    m_lastByte = m_clock.Now();
    m_settleEnd = m_lastByte + m_job.settleLimit;
}

void CReceiveRun::EndSettling() {
    m_nPhase = RunPhase::Receiving;
    if (m_nAfterSettling) {
        Finish(*m_nAfterSettling);
    } else {
        Retry();
    }
}

void CReceiveRun::Retry() {
    // Noise read as XOFF may have held our output since the last failure.
    ReleaseOutputHold(m_port);
    m_receiver.Receive(m_job.fileTypes);
    m_nMoves = m_receiver.GetMoves();
    m_lastMove = m_clock.Now();
    m_bBytesSinceMove = false;
}

void CReceiveRun::Finish(ExitCode nResult) {
    m_nPhase = RunPhase::Done;
    m_nResult = nResult;
    // An "ABORT" may still wait in the queue, and closing the port drops it.
    const bool bSent = WaitUntilSent(ABORT_SEND_LIMIT);
    if (!m_strInterruptedAt.empty()) {
        m_console.Message("interrupted at " + m_strInterruptedAt +
                          (bSent ? "; ABORT sent"
                                 : "; ABORT could not be sent (the line holds our output: XOFF "
                                   "from the PC-8801?)") +
                          "; no file written");
    }
}

bool CReceiveRun::WaitUntilSent(std::chrono::milliseconds limit) {
    const Clock::time_point deadline = m_clock.Now() + limit;
    while (m_port.GetSendCount() > 0) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - m_clock.Now());
        if (left <= std::chrono::milliseconds::zero()) {
            return false;
        }
        const CLoopEvents events = m_clock.Wait(m_loop, std::min(left, SEND_POLL_INTERVAL));
        if (events.bInterrupted || events.bSerialFailed) {
            return m_port.GetSendCount() <= 0;
        }
    }
    return true;
}

void CReceiveRun::OnInterrupt() {
    if (m_nPhase == RunPhase::Settling) {
        // "ABORT" is out already; a Ctrl-C while waiting for the target ends at once.
        if (m_strInterruptedAt.empty()) {
            m_console.Message("interrupted; no file written");
        }
        Finish(ExitCode::Interrupted);
        return;
    }
    // The PC-8801 may hold our output with XOFF: the "ABORT" must get past it.
    ReleaseOutputHold(m_port);
    m_receiver.OnReceiveCancel();
    m_receiver.TakeEnd();
    m_strInterruptedAt = DescribeBlock(m_receiver.GetRequestedCode());
    StartSettling(ExitCode::Interrupted);
}

void CReceiveRun::OnPortFailure() {
    m_receiver.OnSerialFailed();
    // The last bytes taken from the port may have completed the transfer.
    const std::optional<TransferEnd> nEnd = m_receiver.TakeEnd();
    if (nEnd == TransferEnd::Completed || nEnd == TransferEnd::FileNotWritten) {
        OnEnd(*nEnd);
        return;
    }
    const std::string strCause = m_port.GetFailure().strText;
    m_console.Message((strCause.empty() ? m_job.strDevice + ": the line failed" : strCause) +
                      "; no file written");
    m_nPhase = RunPhase::Done;
    m_nResult = ExitCode::Device;
}

ExitCode CReceiveRun::ListFiles(std::size_t nCount) {
    ExitCode nResult = ExitCode::Success;
    for (std::size_t i = 0; i < nCount && i < m_job.fileTypes.size(); ++i) {
        const std::filesystem::path path = m_doc.GetRomFilePath(m_job.fileTypes[i]);
        CFileDigest digest;
        std::string strCause;
        if (ReadFileDigest(path, digest, strCause)) {
            m_console.Out() << FormatDigestLine(path, digest) << "\n";
        } else {
            m_console.Message(PathToUtf8(path) + ": cannot read back: " + strCause);
            nResult = ExitCode::File;
        }
    }
    m_console.Out().flush();
    return nResult;
}

} // namespace

ExitCode RunReceive(CVeltrinDoc& doc, CSerialPort& port, CEventLoop& loop, CConsole& console,
                    const CReceiveJob& job, CWaitClock& clock) {
    CReceiveRun run(doc, port, loop, console, job, clock);
    return run.Run();
}
