#pragma once
// Before a receive trusts the blocks kept in its output folder, it asks the
// machine for a kept block of each area they cover and compares the first
// lines of each answer: blocks of two machines must never end up in one set
// of image files. Each area costs a fraction of a second, not a block's time.
//
// The check is an exchange that its front end drives: it tells the check
// when the port has bytes or failed, when the user cancels, and calls
// OnTimer once GetWakeTime has come. The check never waits itself.

#include "dump/KeptBlock.h"
#include "dump/LineExchange.h"
#include "rom/RomCatalog.h"
#include "serial/SerialPort.h"
#include "transfer/LineProtocol.h"

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

// The data lines of each block compared: 256 of its 8192 bytes.
inline constexpr int MACHINE_CHECK_DATA_LINES = 16;
inline constexpr int MACHINE_CHECK_BYTES =
    MACHINE_CHECK_DATA_LINES * static_cast<int>(DATA_LINE_BYTES);

using MachineCheckClock = std::chrono::steady_clock;

struct CMachineCheckSettings {
    int nRetries = 3; // further requests of a block after a failed answer
    // A block that gets no answer at all within the time-out ends the check
    // at once: asking a silent line again only makes the user wait longer.
    bool bNoRetryUnanswered = false;
    // Time without a new byte of the block that fails the answer; 0: none.
    double dTimeoutSeconds = 10.0;
    // After the PC's "ABORT": the quiet that shows the machine has stopped,
    // and the longest the check waits for its answer.
    std::chrono::milliseconds quietTime{100};
    std::chrono::milliseconds settleLimit{2000};
};

// Why an answer to a block's request failed.
enum class BlockAnswerFault {
    WrongBlock,  // the answer came under another block's code
    NoAnswer,    // no byte of the block within the time-out
    OutputHeld,  // no answer, and the request never left: an XOFF holds our output
    BadCheckSum, // the checksum line did not match
    BadData,     // a line the protocol does not allow
};

struct CBlockAnswerFailure {
    BlockAnswerFault nFault = BlockAnswerFault::NoAnswer;
    RomBlockCode nAnsweredCode = NO_BLOCK_CODE; // WrongBlock: the code it came under
};

enum class MachineCheckEnd {
    SameMachine,   // every kept block checked matches the machine's
    BlockDiffers,  // the machine's block is not the kept copy: another machine
    TargetAborted, // the machine sent "ABORT" (ESC pressed on it)
    Failed,        // the last allowed answer failed as failure says
    Cancelled,     // the user cancelled; "ABORT" went out
    PortFailed,    // the serial port stopped; its GetFailure says why
};

struct CMachineCheckResult {
    MachineCheckEnd nEnd = MachineCheckEnd::SameMachine;
    RomBlockCode nCode = NO_BLOCK_CODE; // the block being checked, unless SameMachine
    CBlockAnswerFailure failure;        // Failed
};

struct CMachineCheckProgress {
    bool bOpen = false; // an answer is being received
    RomBlockCode nCode = NO_BLOCK_CODE;
    int nBlock = 0;  // which kept block, from 0
    int nBlocks = 0; // how many are checked
    int nBytes = 0;  // bytes of the compared lines in so far
    int nTotalBytes = MACHINE_CHECK_BYTES;
};

// What the check tells its front end as it goes, for it to word.
class CMachineCheckListener {
public:
    virtual ~CMachineCheckListener() = default;
    virtual void OnProgress(const CMachineCheckProgress& progress) = 0;
    // An answer to nCode failed and the block is requested again: retry
    // nRetry (from 1) of nRetries.
    virtual void OnRetry(RomBlockCode nCode, const CBlockAnswerFailure& failure, int nRetry,
                         int nRetries) = 0;
};

class CMachineCheck : public CLineExchange {
public:
    // kept: the smallest kept block of each area, whose bytes must outlive
    // the check; listener may be null.
    CMachineCheck(CSerialPort& port, std::vector<CKeptBlock> kept,
                  const CMachineCheckSettings& settings, CMachineCheckListener* pListener);
    ~CMachineCheck() override;
    CMachineCheck(const CMachineCheck&) = delete;
    CMachineCheck& operator=(const CMachineCheck&) = delete;

    // Requests the first block; with no blocks it is over at once.
    void Start(MachineCheckClock::time_point now) override;
    // The port has bytes.
    void OnSerialReceived(MachineCheckClock::time_point now) override;
    // GetWakeTime has come (an earlier call does no harm).
    void OnTimer(MachineCheckClock::time_point now) override;
    // When the check needs OnTimer if nothing arrives; nothing when it waits
    // only for bytes (no time-out) or is over.
    std::optional<MachineCheckClock::time_point> GetWakeTime() const override;
    // The user's cancel: sends "ABORT" unless one is out unanswered already.
    void Cancel() override;
    // The port reported that it stopped.
    void OnSerialFailed() override;

    bool IsOver() const override;
    const CMachineCheckResult& GetResult() const; // once over
    const CMachineCheckProgress& GetProgress() const;

private:
    class CReceiver;
    enum class Phase { Idle, Receiving, Settling, Over };

    void StartBlock(MachineCheckClock::time_point now);
    // After each event: the time-out, then the answer's end or its first lines.
    void Advance(MachineCheckClock::time_point now);
    void OnAnswerEnded(MachineCheckClock::time_point now);
    // Waits for the machine's answer to our "ABORT", then goes on with next.
    void Settle(MachineCheckClock::time_point now, std::optional<CMachineCheckResult> next);
    void EndSettling(MachineCheckClock::time_point now);
    void NextBlock(MachineCheckClock::time_point now);
    void End(const CMachineCheckResult& result);
    void SetProgress(bool bOpen, int nBytes);

    CSerialPort& m_port;
    std::vector<CKeptBlock> m_kept;
    CMachineCheckSettings m_settings;
    CMachineCheckListener* m_pListener;
    std::unique_ptr<CReceiver> m_pReceiver;
    std::optional<MachineCheckClock::duration> m_timeout;
    Phase m_nPhase = Phase::Idle;
    std::size_t m_nBlock = 0; // index into m_kept
    int m_nAttempt = 0;       // of the current block, from 0
    bool m_bRetrying = false; // settling before the block's next request
    int m_nMoves = 0;         // the receiver's moves at the last look
    MachineCheckClock::time_point m_lastMove;
    MachineCheckClock::time_point m_lastActivity; // settling: the last byte
    MachineCheckClock::time_point m_settleEnd;
    // Settling: the result to end with afterwards; none goes on (next block or retry).
    std::optional<CMachineCheckResult> m_afterSettling;
    CMachineCheckResult m_result;
    CMachineCheckProgress m_progress;
};
