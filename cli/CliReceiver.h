#pragma once
// The receive controller of the CLI. Its hooks draw the progress line and
// note how each transfer ended, for the receive command's loop to act on; it
// adds what scripted dumps need beyond the GUI: every refused answer ends the
// transfer, so that the command can count it against the block's retries,
// and, with verification, every block is received until two receptions agree.

#include "cli/Console.h"
#include "cli/ProgressDisplay.h"
#include "dump/LinkDiagnosis.h"
#include "transfer/TransferController.h"

#include <functional>
#include <optional>

// "block 0703 (KANJI1)": how messages name a block.
std::string DescribeBlock(RomBlockCode nCode);

class CCliReceiver : public CTransferController {
public:
    CCliReceiver(CVeltrinDoc& doc, CSerialPort& serialPort, CConsole& console,
                 CProgressDisplay& progress, bool bVerify);

    // Starts (or, after a failure, starts again) the receive of the chosen
    // files; blocks already in the document are not requested.
    void Receive(const std::vector<RomFileType>& fileTypes);
    // How the transfer started by the last Receive ended, once; nothing
    // while it runs.
    std::optional<TransferEnd> TakeEnd();
    // Counts each step forward: a request sent, or a byte added to the block.
    // An empty data line or noise moves nothing.
    int GetMoves() const { return m_nMoves; }
    // After ReceptionsDiffer: the bytes in which the last reception differs
    // from the one before it.
    int GetDifferingBytes() const { return m_nDifferingBytes; }
    // Blocks stored since the first Receive, and those the document held already then.
    int GetStoredBlocks() const { return m_nStoredBlocks; }
    int GetHeldBlocks() const { return m_nHeldBlocks; }
    // Called after each request (the block before it stored): where the
    // receive command keeps the blocks stored so far.
    void SetKeepBlocks(std::function<void()> fnKeepBlocks) {
        m_fnKeepBlocks = std::move(fnKeepBlocks);
    }

    // What came in answer to the last request (and the "ABORT" after it, if
    // any), read as the link check reads the answer to its own.
    CLinkDiagnosis DiagnoseAnswer() const;
    // The request last sent has not gone out whole: the count still unsent
    // covers it.
    bool IsRequestUnsent();

    bool RequestNextBlock() override;
    void AbortTransfer() override;
    std::optional<TransferEnd> CheckReceivedBlock() override;
    void StoreReceivedBlock() override;
    // A machine held up past the time-out sends them after the next request.
    bool SkipsRestOfAbandonedBlock() const override;

protected:
    void ShowProgress(int nTotalBytes) override;
    void SetProgress(int nBytes, int nPercent) override;
    void HideProgress() override;
    // The receive command reports every end itself, naming the device and the block.
    void ShowMessage(const std::string& strText) override;
    // There is no block map to redraw.
    void Invalidate() override;
    void Beep() override;
    void OnTransferEnded(TransferEnd nEnd) override;
    // Said once: which loader runs, as the first request found out.
    void OnLoaderFound(LoaderKind nKind) override;
    void OnBytesReceived(const ByteVector& bytes) override;
    // The command decides, counting retries.
    bool AskAgainAfterRefusal(TransferEnd nWhy) override;

private:
    // The one count the progress line shows: the bytes of every reception
    // kept since the first Receive (verification copies included) and of the
    // block under way.
    int GetProgressBytes();

    const CVeltrinDoc& m_doc;
    CSerialPort& m_port;
    CConsole& m_console;
    CProgressDisplay& m_progress;
    bool m_bVerify;
    std::optional<TransferEnd> m_nEnd;
    std::vector<ByteVector> m_copies; // verification: the receptions of one block so far
    RomBlockCode m_nCopiesCode = NO_BLOCK_CODE;
    int m_nDifferingBytes = 0;
    // Receptions kept since the first Receive, and the blocks held before it,
    // so that a resumed dump shows its progress over the whole.
    int m_nKeptBytes = 0;
    int m_nShownBytes = 0; // GetProgressBytes when last shown
    int m_nMoves = 0;
    int m_nStoredBlocks = 0;
    int m_nHeldBlocks = 0;
    bool m_bReceived = false; // Receive has run
    std::function<void()> m_fnKeepBlocks;
    std::optional<CLinkExchange> m_answer; // to the last request
    int m_nRequestSendCount = 0;           // unsent bytes once the last request was queued
};
