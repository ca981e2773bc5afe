#pragma once
// The PC side of a ROM receive, free of any user interface: it turns the
// chosen image files into block requests, cuts the received bytes into
// lines for the receive states, keeps every verified block in the document
// and has the image files written at the end. A front end (the GUI's view,
// the CLI) derives from it and supplies the hooks: progress display,
// messages, redraw and beep. Everything runs on the thread that drives the
// controller; the serial port's threads only notify that front end.

#include "rom/RomCatalog.h"
#include "rom/RomFileSet.h"
#include "transfer/ReceiveState.h"

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class CSerialPort;
class CVeltrinDoc;

inline constexpr const char* BAD_DATA_MESSAGE = "エラー：データが不正でおさる";
inline constexpr const char* BAD_CHECKSUM_MESSAGE = "エラー：チェックサムが不正でおさる";
inline constexpr const char* TRANSFER_COMPLETE_MESSAGE = "ROMの読み込みが完了したでおさる";
// First line of the message when the serial port stops working; the port's
// own text, naming the device and the cause, follows on the next line.
inline constexpr const char* PORT_FAILED_MESSAGE = "エラー：ポートが使えなくなったでおさる";

// The longest line that can be valid: a data line carrying a whole block.
// Bytes beyond it are not kept, so noise without CR LF cannot grow memory.
inline constexpr std::size_t MAX_LINE_LENGTH = 2 * ROM_BLOCK_SIZE;

// How a transfer ended; each receive command that starts one ends it once.
enum class TransferEnd {
    Completed,      // every block stored and every chosen file written
    FileNotWritten, // every block stored, but a chosen file could not be written
    BadData,        // a header or data line the protocol does not allow
    BadCheckSum,    // the checksum line did not match the block
    Cancelled,      // the user cancelled
    TargetAborted,  // the target machine sent "ABORT"; the pending blocks are kept
    PortFailed,     // the serial port stopped working
    // Ends that only a front end with retries meets; the GUI never does.
    TimedOut,         // no new byte of the block within the front end's time limit
    WrongBlock,       // a whole answer came under another code than the one requested
    ReceptionsDiffer, // two receptions of the block disagree (a front end that compares them)
    AbortAnswered,    // in place of a header: the target's "ABORT" answering the PC's own
};

// The fixed message of a transfer that a bad line (BadData) or checksum
// (BadCheckSum) ended.
const char* GetFailureMessage(TransferEnd nEnd);

// Which loader the target machine runs, as the first request of a run finds
// out: the fast one answers a fast request (transfer/FastLines.h), the
// standard one ignores it.
enum class LoaderKind { Unknown, Standard, Fast };
// How long a fast request goes unanswered before the standard loader is
// taken to run: the fast loader's header follows the request after at most
// the block's copy into its buffer and BASIC's turn to the next statement.
inline constexpr std::chrono::milliseconds FAST_PROBE_WAIT{1500};

// Position of the progress display: nBytes * 100 / nTotalBytes, limited to
// 0..100; 0 when there is no total.
int GetProgressPercent(int nBytes, int nTotalBytes);

class CTransferController {
public:
    CTransferController(CVeltrinDoc& doc, CSerialPort& serialPort);
    virtual ~CTransferController();
    CTransferController(const CTransferController&) = delete;
    CTransferController& operator=(const CTransferController&) = delete;

    // The transfer operations. Virtual so that a front end can extend one, for
    // example StoreReceivedBlock to receive each block twice and compare.
    virtual void SetReceiveState(std::unique_ptr<CReceiveState> pState);
    virtual int GetBlockSize();
    // Empties the block buffer, keeping room for a whole block; sum 0, no block code.
    virtual void ResetReceiveBuffer();
    virtual ByteVector& GetReceiveBuffer();
    virtual int GetCheckSum();
    virtual void AddCheckSum(int nByte);
    // Requests the smallest pending block; false, sending nothing, when none is pending.
    virtual bool RequestNextBlock();
    // Why a whole block whose checksum matched must not be stored, if it must
    // not: an answer under another code than the one requested is never stored
    // (one damaged header digit looks exactly like that, and the checksum covers
    // only the data). A front end may refuse more.
    virtual std::optional<TransferEnd> CheckReceivedBlock();
    // Keeps the buffer as block GetBlockCode() and takes the code off the pending set.
    virtual void StoreReceivedBlock();
    // Sends "ABORT" and drops the pending blocks and the chosen files; the
    // callers close the progress display and set the state.
    virtual void AbortTransfer();
    // Writes the chosen files in order up to the first that fails, then says so.
    virtual void FinishTransfer();
    virtual void OpenProgressDlg();
    virtual void CloseProgressDlg();
    virtual void UpdateProgressDlg();

    // The receive command for the types the user chose (in the selection's
    // order): requests every block they need that the document lacks, or
    // writes the files at once when it holds them all. An empty choice does
    // nothing. Call only while IsProgressOpen() is false.
    void ReceiveRom(const std::vector<RomFileType>& fileTypes);
    // The port has bytes: frames them into lines for the current state. A call
    // nested in one of its own hooks (a modal message) leaves the bytes to
    // the running call, so lines keep their order.
    void OnSerialReceived();
    // The user cancelled the running transfer: beep, "ABORT" out, blocks kept.
    void OnReceiveCancel();
    // The port reported that it stopped: takes what it had received, then
    // abandons a running transfer (blocks kept) and shows the port's cause.
    void OnSerialFailed();

    // For the receive states.
    // A header was accepted: the target serves a new request, so an "ABORT"
    // of the PC's that it has not answered yet will never be answered.
    void SetBlockCode(RomBlockCode nCode) {
        m_nBlockCode = nCode;
        m_bAbortUnanswered = false;
    }
    // The target machine abandoned the block: progress closed, idle; the
    // pending blocks stay until the next command.
    void OnTargetAbort();
    // A bad line ends the transfer (BadData or BadCheckSum; a front end's
    // TimedOut): "ABORT" out, progress closed, idle, then the failure's message.
    void FailTransfer(TransferEnd nEnd);
    // A whole answer that CheckReceivedBlock refused: the requested block is
    // asked again, or, when the front end takes that decision itself
    // (AskAgainAfterRefusal), the transfer ends with nWhy. No "ABORT": the
    // target has finished sending.
    void RefuseReceivedBlock(TransferEnd nWhy);
    // A whole block has passed its check: kept unless CheckReceivedBlock
    // refuses it, then the next block is asked for or the files are written.
    void AcceptCheckedBlock();

    // Finding out the loader. Off by default: a front end turns it on when it
    // calls OnFastProbeUnanswered once FAST_PROBE_WAIT has passed after a
    // request while IsProbingLoader() holds. The finding lasts for the run.
    void SetLoaderProbe(bool bOn) { m_bLoaderProbe = bOn; }
    // The next request finds out again: a front end whose user may have
    // started the other loader since (a new receive command) calls it.
    void ForgetLoader() { m_nLoaderKind = LoaderKind::Unknown; }
    LoaderKind GetLoaderKind() const { return m_nLoaderKind; }
    // Whether the last request went out as the fast loader's "FAST:" line.
    bool IsFastRequest() const { return m_bFastRequest; }
    // A fast request that found no loader yet is unanswered, and its transfer runs.
    bool IsProbingLoader() const { return m_bProbing && m_bProgressOpen; }
    // No answer to the fast request: the standard loader runs; the block is
    // asked for again with "ROM:", as every later one.
    void OnFastProbeUnanswered();
    // A fast header arrived: the fast loader runs (even after a fallback,
    // when its answer came late).
    void OnFastLoaderFound();

    // Whether the header state lets data lines pass while the PC's "ABORT" is
    // unanswered: the rest of the abandoned block, from a target that was held
    // up. The GUI does not (false, the default): they are bad data there.
    virtual bool SkipsRestOfAbandonedBlock() const;
    // An "ABORT" line: it answers the PC's own, if that is still unanswered.
    void NoteTargetAbortLine() { m_bAbortUnanswered = false; }

    // The progress display is open: a transfer runs exactly that long. Front
    // ends disable their transfer commands meanwhile.
    bool IsProgressOpen() const { return m_bProgressOpen; }
    // Blocks the running (or last target-aborted) transfer still waits for.
    const std::set<RomBlockCode>& GetPendingBlocks() const { return m_pendingBlocks; }
    RomBlockCode GetBlockCode() const { return m_nBlockCode; }
    // The block the last request asked for.
    RomBlockCode GetRequestedCode() const { return m_nRequestedCode; }
    // The PC has sent "ABORT" and the target has neither answered it nor sent
    // a header since. A target still sending answers after its current data
    // line; one that had finished never answers.
    bool IsAbortUnanswered() const { return m_bAbortUnanswered; }
    const CReceiveState& GetReceiveState() const { return *m_pReceiveState; }

protected:
    // What the front end supplies.
    // The progress display opens at 0 %; nTotalBytes is its 100 % mark.
    virtual void ShowProgress(int nTotalBytes) = 0;
    // nBytes received so far, nPercent from GetProgressPercent.
    virtual void SetProgress(int nBytes, int nPercent) = 0;
    virtual void HideProgress() = 0;
    // A modal message with an OK button; the receive side is idle meanwhile.
    virtual void ShowMessage(const std::string& strText) = 0;
    // A bad line or checksum ended the transfer: its message. ShowMessage of
    // the end's fixed text by default; a front end may add what it saw.
    virtual void ShowFailure(TransferEnd nEnd);
    // The block map must be redrawn: a block was stored or the pending set changed.
    virtual void Invalidate() = 0;
    virtual void Beep() = 0;
    // Told once when the probe finds the loader. Nothing by default.
    virtual void OnLoaderFound(LoaderKind nKind);
    // Told after the end's message, if any, has been shown. Nothing by default.
    virtual void OnTransferEnded(TransferEnd nEnd);
    // Every byte received, as it comes, before it is framed. Nothing by
    // default; a front end that says why an answer failed watches it here.
    virtual void OnBytesReceived(const ByteVector& bytes);
    // After a refused answer: true (the default) asks again at once; false ends
    // the transfer with nWhy, for a front end that counts its retries.
    virtual bool AskAgainAfterRefusal(TransferEnd nWhy);

private:
    void FrameBytes(const ByteVector& bytes);
    // Bytes without a line end, added to the unfinished line up to its bound.
    void AppendToLine(const std::uint8_t* pBegin, const std::uint8_t* pEnd);
    void EndLine();
    void RejectLongLine();
    // "ABORT" out, progress closed, idle.
    void AbandonTransfer();

    CVeltrinDoc& m_doc;
    CSerialPort& m_serialPort;
    std::unique_ptr<CReceiveState> m_pReceiveState;
    RomBlockCode m_nBlockCode = NO_BLOCK_CODE;
    RomBlockCode m_nRequestedCode = NO_BLOCK_CODE;
    ByteVector m_blockBuffer;
    int m_nCheckSum = 0;
    std::string m_strLine; // received bytes of the line not yet ended
    std::set<RomBlockCode> m_pendingBlocks;
    int m_nReceivedBytes = 0; // bytes of the blocks stored since the transfer began
    std::vector<RomFileType> m_fileTypes;
    int m_nTotalBytes = 0; // 100 % of the open progress display
    bool m_bProgressOpen = false;
    bool m_bLineTooLong = false; // the unfinished line passed MAX_LINE_LENGTH
    bool m_bFraming = false;     // OnSerialReceived is running
    bool m_bAbortUnanswered = false;
    bool m_bLoaderProbe = false;
    bool m_bProbing = false;
    bool m_bFastRequest = false;
    LoaderKind m_nLoaderKind = LoaderKind::Unknown;
};
