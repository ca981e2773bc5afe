/*
 * Runs the comparison of kept blocks with the connected machine and words its course and outcome
 * on the console. CheckSameMachine builds a CMachineCheck over the port, with a CCheckWording as
 * its listener, and RunLineExchange drives it to an end. While it runs, the listener turns its
 * callbacks into progress display calls and retry messages. Afterwards an end other than
 * SameMachine goes through ReportCheck, which prints one message and picks the exit code.
 */
#include "cli/MachineCheck.h"

#include "cli/CliReceiver.h"
#include "cli/ExchangeLoop.h"
#include "cli/SendQueue.h"

#include <algorithm>

namespace {

// The limit given to WaitUntilSent for getting the last queued bytes out, so that a held line
// cannot keep the command waiting for long.
constexpr std::chrono::milliseconds ABORT_SEND_LIMIT{1000};

// The blocks' names in the order kept, with ", " before each but the first; empty when nothing is
// kept.
std::string DescribeBlocks(const std::vector<CKeptBlock>& kept) {
    std::string strText;
    for (const CKeptBlock& block : kept) {
        strText += (strText.empty() ? "" : ", ") + DescribeBlock(block.nCode);
    }
    return strText;
}

// Shared by the retry messages and the final failure message, so both word a fault alike. The
// return after the switch covers a value outside the listed ones.
std::string DescribeFailure(const CBlockAnswerFailure& failure) {
    switch (failure.nFault) {
    case BlockAnswerFault::WrongBlock:
        return "the answer came as " + DescribeBlock(failure.nAnsweredCode);
    case BlockAnswerFault::OutputHeld:
        return "no answer from the target machine, but the request had not left: our output is "
               "held (an XOFF came, or noise that reads as one)";
    case BlockAnswerFault::NoAnswer:
        return "no answer from the target machine";
    case BlockAnswerFault::BadCheckSum:
        return "bad checksum";
    case BlockAnswerFault::BadData:
        return "bad data";
    }
    return "bad data";
}

// The check's progress on the console's display, and its retries as messages.
class CCheckWording : public CMachineCheckListener {
public:
    // Keeps references to all four arguments, strDevice included, so they must outlive this
    // object. The start time is taken here, so it should be built just before the check runs.
    CCheckWording(CConsole& console, CProgressDisplay& progress, const std::string& strDevice,
                  CWaitClock& clock)
        : m_console(console), m_progress(progress), m_strDevice(strDevice), m_clock(clock),
          m_start(clock.Now()) {}

    void OnProgress(const CMachineCheckProgress& progress) override {
        if (!progress.bOpen) {
            // Forgetting that the display was shown makes the next open report call Start again,
            // with its own total, instead of updating a hidden display.
            m_progress.Hide();
            m_bShown = false;
        } else if (!m_bShown) {
            m_progress.Start(progress.nTotalBytes, ProgressClock::now());
            m_bShown = true;
        } else {
            m_progress.Update(progress.nBytes, ProgressClock::now());
        }
    }
    // Gives the time since the start, the device, the block, the fault and the count, ending for
    // example in "requesting it again (retry 1 of 3)".
    void OnRetry(RomBlockCode nCode, const CBlockAnswerFailure& failure, int nRetry,
                 int nRetries) override {
        // Timed as the receive's retry messages are, from the check's start.
        m_console.Message(
            FormatDuration(std::chrono::duration<double>(m_clock.Now() - m_start).count()) + " " +
            m_strDevice + ": " + DescribeBlock(nCode) + ": " + DescribeFailure(failure) +
            "; requesting it again (retry " + std::to_string(nRetry) + " of " +
            std::to_string(nRetries) + ")");
    }

private:
    CConsole& m_console;
    CProgressDisplay& m_progress;
    const std::string& m_strDevice;
    CWaitClock& m_clock;
    CWaitClock::Clock::time_point m_start;
    bool m_bShown = false;
};

// The message and exit code of a check that did not find the same machine.
ExitCode ReportCheck(const CMachineCheckResult& result, CSerialPort& port, CEventLoop& loop,
                     CConsole& console, const std::string& strDevice,
                     const std::filesystem::path& journal) {
    const std::string strBlock = DescribeBlock(result.nCode);
    switch (result.nEnd) {
    case MachineCheckEnd::Cancelled:
        console.Message("interrupted while checking " + strBlock + "; ABORT sent; no file written");
        // The ABORT may still be queued here, so it gets time to leave before the caller goes on.
        // CheckSameMachine skips its own wait for this result.
        WaitUntilSent(port, loop, ABORT_SEND_LIMIT);
        return ExitCode::Interrupted;
    case MachineCheckEnd::PortFailed: {
        // The port's own text is used when there is one; otherwise the message is made from the
        // device name.
        const std::string strCause = port.GetFailure().strText;
        console.Message((strCause.empty() ? strDevice + ": the line failed" : strCause) +
                        "; no file written");
        return ExitCode::Device;
    }
    case MachineCheckEnd::TargetAborted:
        console.Message(strDevice + ": the target machine abandoned " + strBlock +
                        " (it sent ABORT); no file written");
        return ExitCode::Transfer;
    case MachineCheckEnd::Failed:
        console.Message(strDevice + ": " + strBlock + ": " + DescribeFailure(result.failure) +
                        "; no file written");
        return ExitCode::Transfer;
    case MachineCheckEnd::BlockDiffers:
    // Listed to complete the switch. The caller does not pass SameMachine; if it did, the message
    // about a differing block would be printed.
    case MachineCheckEnd::SameMachine:
        break;
    }
    console.Message(journal.string() + ": " + strBlock + " from " + strDevice +
                    " differs from the copy kept there: the folder holds another machine's "
                    "dump. Use another --out folder, or add --fresh to drop the kept blocks and "
                    "start afresh; no file written");
    return ExitCode::Transfer;
}

} // namespace

std::optional<ExitCode> CheckSameMachine(CSerialPort& port, CEventLoop& loop, CConsole& console,
                                         const CReceiveJob& job,
                                         const std::vector<CKeptBlock>& kept,
                                         const std::filesystem::path& journal, CWaitClock& clock) {
    console.Message("checking that " + job.strDevice + " is the machine of " + journal.string() +
                    ": comparing the first lines of " + DescribeBlocks(kept));
    // The step equals the total.
    CProgressDisplay progress =
        console.MakeProgress("check", MACHINE_CHECK_BYTES, MACHINE_CHECK_BYTES);
    console.SetProgress(&progress);
    CMachineCheckSettings settings;
    settings.nRetries = job.nRetries;
    settings.dTimeoutSeconds = job.dTimeoutSeconds;
    settings.quietTime = job.quietTime;
    settings.settleLimit = job.settleLimit;
    CCheckWording wording(console, progress, job.strDevice, clock);
    CMachineCheck check(port, kept, settings, &wording);
    // Returns once the exchange is over, so GetResult is read only after this call. The listener,
    // the settings and the progress display must live until then.
    RunLineExchange(check, loop, clock, std::chrono::microseconds::zero());
    std::optional<ExitCode> nResult;
    if (check.GetResult().nEnd != MachineCheckEnd::SameMachine) {
        nResult = ReportCheck(check.GetResult(), port, loop, console, job.strDevice, journal);
    }
    // An empty nResult also differs from Interrupted, so a successful check waits here too, before
    // the caller uses the line again.
    if (nResult != ExitCode::Interrupted) {
        WaitUntilSent(port, loop, ABORT_SEND_LIMIT);
    }
    // The display is a local of this function, so the console must let go of it before the return.
    console.SetProgress(nullptr);
    return nResult;
}
