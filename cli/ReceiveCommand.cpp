#include "cli/ReceiveCommand.h"

#include "cli/AbortReplyState.h"
#include "cli/CliLine.h"
#include "cli/CliReceiver.h"
#include "cli/FileDigest.h"
#include "cli/SendQueue.h"

#include <cmath>
#include <memory>
#include <optional>
#include <ostream>
#include <thread>
#include <utility>

namespace {

using Clock = std::chrono::steady_clock;

// Time for the last "ABORT" of a cancelled receive to go out.
constexpr std::chrono::milliseconds ABORT_SEND_LIMIT{1000};

enum class FailureCause {
    BadData,
    BadCheckSum,
    Silence,
    Refused, // whole blocks that were not kept, reported as they came
};

class CReceiveRun {
public:
    CReceiveRun(CVeltrinDoc& doc, CSerialPort& port, CEventLoop& loop, CConsole& console,
                const CReceiveJob& job);
    ~CReceiveRun();
    CReceiveRun(const CReceiveRun&) = delete;
    CReceiveRun& operator=(const CReceiveRun&) = delete;

    ExitCode Run();

private:
    void OnEnd(TransferEnd nEnd);
    void OnFailure(FailureCause nCause);
    void OnInterrupt();
    void OnPortFailure();
    // A quiet line after an "ABORT" ends the settling; silence fails the block.
    void OnTimers(Clock::time_point now);
    std::optional<std::chrono::milliseconds> GetWaitTime(Clock::time_point now) const;
    // After the PC's "ABORT": waits until the target has answered it or the
    // line is quiet, so that the target listens again; then asks again, or
    // ends the command with nThen.
    void StartSettling(std::optional<ExitCode> nThen);
    void Retry();
    // The list of the first nCount files; File when one cannot be read back.
    ExitCode ListFiles(std::size_t nCount);

    CVeltrinDoc& m_doc;
    CSerialPort& m_port;
    CEventLoop& m_loop;
    CConsole& m_console;
    const CReceiveJob& m_job;
    CProgressDisplay m_progress;
    CCliReceiver m_receiver;
    std::optional<std::chrono::milliseconds> m_timeout; // silence that fails a block
    std::chrono::milliseconds m_quietTime;
    Clock::time_point m_lastActivity;  // the last byte received, or the last request
    Clock::time_point m_lastTake;      // when bytes were last taken from the port
    std::optional<ExitCode> m_nResult; // set when the command is over
    bool m_bSettling = false;
    std::optional<ExitCode> m_nAfterSettling; // none: a retry follows the settling
    bool m_bAbortReplied = false;
    bool m_bSilent = false; // the current failure is a time-out
    std::size_t m_nFilesWritten = 0;
    bool m_bInterruptPending = false;
    bool m_bFailurePending = false;
};

const char* GetCauseText(FailureCause nCause) {
    switch (nCause) {
    case FailureCause::BadData:
        return "bad data (a line that does not belong to the block)";
    case FailureCause::BadCheckSum:
        return "bad checksum";
    case FailureCause::Silence:
        return "no answer from the target machine";
    case FailureCause::Refused:
        return ""; // the receiver tells why
    }
    return "";
}

CReceiveRun::CReceiveRun(CVeltrinDoc& doc, CSerialPort& port, CEventLoop& loop, CConsole& console,
                         const CReceiveJob& job)
    : m_doc(doc), m_port(port), m_loop(loop), m_console(console), m_job(job),
      m_progress(console.MakeProgress("receive", ROM_BLOCK_SIZE, ROM_BLOCK_SIZE)),
      m_receiver(doc, port, job.strDevice, console, m_progress, job.nRetries, job.bVerify),
      m_quietTime(job.quietTime) {
    if (job.dTimeoutSeconds > 0) {
        m_timeout = std::chrono::milliseconds(std::llround(job.dTimeoutSeconds * 1000));
    }
    m_console.SetProgress(&m_progress);
    m_receiver.SetKeepBlocks(job.fnKeepBlocks);
    m_doc.SetSaveFailureHandler(
        [this](const std::filesystem::path& file, const std::string& strCause) {
            m_console.Message(file.string() + ": cannot write: " + strCause);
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
    m_receiver.Receive(m_job.fileTypes);
    m_lastActivity = Clock::now();
    while (!m_nResult) {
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
        const CLoopEvents events = m_loop.Wait(GetWaitTime(Clock::now()));
        m_bInterruptPending = events.bInterrupted;
        m_bFailurePending = events.bSerialFailed;
        if (events.bSerialReceived) {
            std::this_thread::sleep_until(m_lastTake + m_job.takeInterval);
            m_lastActivity = m_lastTake = Clock::now();
            m_receiver.OnSerialReceived();
        }
        if (!m_bInterruptPending && !m_bFailurePending) {
            OnTimers(Clock::now());
        }
    }
    // An "ABORT" may still wait in the queue, and closing the port drops it.
    WaitUntilSent(m_port, m_loop, ABORT_SEND_LIMIT);
    return *m_nResult;
}

std::optional<std::chrono::milliseconds> CReceiveRun::GetWaitTime(Clock::time_point now) const {
    std::optional<Clock::duration> limit;
    if (m_bSettling) {
        limit = m_quietTime;
    } else if (m_receiver.IsReceiving() && m_timeout) {
        limit = *m_timeout;
    }
    if (!limit) {
        return std::nullopt;
    }
    // Rounded up, so that the wait never ends just short of the deadline.
    return std::max(std::chrono::milliseconds::zero(),
                    std::chrono::ceil<std::chrono::milliseconds>(m_lastActivity + *limit - now));
}

void CReceiveRun::OnTimers(Clock::time_point now) {
    if (m_bSettling) {
        if (m_bAbortReplied || now >= m_lastActivity + m_quietTime) {
            m_bSettling = false;
            if (m_nAfterSettling) {
                m_nResult = m_nAfterSettling;
            } else {
                Retry();
            }
        }
    } else if (m_receiver.IsReceiving() && m_timeout && now >= m_lastActivity + *m_timeout) {
        m_bSilent = true;
        m_receiver.FailTransfer(TransferEnd::BadData);
    }
}

void CReceiveRun::OnEnd(TransferEnd nEnd) {
    switch (nEnd) {
    case TransferEnd::Completed:
        m_nResult = m_job.bListFiles ? ListFiles(m_job.fileTypes.size()) : ExitCode::Success;
        return;
    case TransferEnd::FileNotWritten:
        ListFiles(m_nFilesWritten);
        m_console.Message(std::to_string(m_nFilesWritten) + " of " +
                          std::to_string(m_job.fileTypes.size()) + " files written");
        m_nResult = ExitCode::File;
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
        m_nResult = ExitCode::Transfer;
        return;
    case TransferEnd::BadData:
        OnFailure(std::exchange(m_bSilent, false)    ? FailureCause::Silence
                  : !m_receiver.GetRefusal().empty() ? FailureCause::Refused
                                                     : FailureCause::BadData);
        return;
    case TransferEnd::BadCheckSum:
        OnFailure(FailureCause::BadCheckSum);
        return;
    }
}

void CReceiveRun::OnFailure(FailureCause nCause) {
    // A byte damaged on the line into XOFF holds our output, and no XON will
    // follow: the "ABORT" and the next request would wait forever.
    ReleaseOutputHold(m_port);
    const RomBlockCode nCode = m_receiver.GetRequestedCode();
    std::string strText =
        m_job.strDevice + ": " + DescribeBlock(nCode) + ": " +
        (nCause == FailureCause::Refused ? m_receiver.GetRefusal() : GetCauseText(nCause));
    if (nCause == FailureCause::Silence) {
        strText += " for " + FormatSeconds(m_job.dTimeoutSeconds);
    }
    if (nCause != FailureCause::Refused && m_receiver.SpendRetry(nCode)) {
        m_console.Message(strText + "; requesting it again (retry " +
                          std::to_string(m_receiver.GetRetriesSpent(nCode)) + " of " +
                          std::to_string(m_job.nRetries) + ")");
        StartSettling(std::nullopt);
        return;
    }
    const int nSpent = m_receiver.GetRetriesSpent(nCode);
    m_console.Message(strText +
                      (nSpent > 0 ? "; gave up after " + std::to_string(nSpent) + " retries" : "") +
                      "; no file written");
    // Refused blocks came whole: no "ABORT" went out.
    if (nCause == FailureCause::Refused) {
        m_nResult = ExitCode::Transfer;
    } else {
        StartSettling(ExitCode::Transfer);
    }
}

void CReceiveRun::StartSettling(std::optional<ExitCode> nThen) {
    m_bSettling = true;
    m_nAfterSettling = nThen;
    m_bAbortReplied = false;
    m_receiver.SetReceiveState(std::make_unique<CAbortReplyState>(m_receiver, m_bAbortReplied));
    m_lastActivity = Clock::now();
}

void CReceiveRun::Retry() {
    m_receiver.Receive(m_job.fileTypes);
    m_lastActivity = Clock::now();
}

void CReceiveRun::OnInterrupt() {
    if (m_bSettling) {
        // "ABORT" is out already; a Ctrl-C while waiting for the target ends at once.
        m_console.Message("interrupted; no file written");
        m_nResult = ExitCode::Interrupted;
        return;
    }
    m_receiver.OnReceiveCancel();
    m_receiver.TakeEnd();
    m_console.Message("interrupted at " + DescribeBlock(m_receiver.GetRequestedCode()) +
                      "; ABORT sent; no file written");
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
            m_console.Message(path.string() + ": cannot read back: " + strCause);
            nResult = ExitCode::File;
        }
    }
    m_console.Out().flush();
    return nResult;
}

} // namespace

std::chrono::milliseconds GetQuietTime(int nBaud) {
    // A data line is 32 digits and CR LF; a character is 9 bits on the wire.
    constexpr long long LINE_BITS = 34 * 9;
    constexpr long long BASIC_MS = 250;
    return std::chrono::milliseconds(BASIC_MS + 2 * LINE_BITS * 1000 / std::max(nBaud, 1));
}

ExitCode RunReceive(CVeltrinDoc& doc, CSerialPort& port, CEventLoop& loop, CConsole& console,
                    const CReceiveJob& job) {
    CReceiveRun run(doc, port, loop, console, job);
    return run.Run();
}
