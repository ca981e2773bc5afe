#pragma once
// The receive controller of the CLI. Its hooks draw the progress line and
// note how each transfer ended, for the receive command's loop to act on; it
// adds what scripted dumps need beyond the GUI: a budget of retries per block
// and, with verification, every block received until two receptions agree.

#include "cli/Console.h"
#include "cli/ProgressDisplay.h"
#include "transfer/TransferController.h"

#include <functional>
#include <map>
#include <optional>

// "block 0703 (KANJI1)": how messages name a block.
std::string DescribeBlock(RomBlockCode nCode);

class CCliReceiver : public CTransferController {
public:
    // strDevice names the line in messages.
    CCliReceiver(CVeltrinDoc& doc, CSerialPort& serialPort, std::string strDevice,
                 CConsole& console, CProgressDisplay& progress, int nRetries, bool bVerify);

    // Starts (or, after a failure, starts again) the receive of the chosen
    // files; blocks already in the document are not requested.
    void Receive(const std::vector<RomFileType>& fileTypes);
    // How the transfer started by the last Receive ended, once; nothing
    // while it runs.
    std::optional<TransferEnd> TakeEnd();
    // The block the last request asked for: the one a failure is charged to.
    RomBlockCode GetRequestedCode() const { return m_nRequestedCode; }
    // Takes one retry of the block's budget; false when none is left.
    bool SpendRetry(RomBlockCode nCode);
    int GetRetriesSpent(RomBlockCode nCode) const;
    // Why the transfer ended on a whole block that was not kept, when out of
    // retries for it; empty otherwise.
    const std::string& GetRefusal() const { return m_strRefusal; }
    // Called after each request (the block before it stored) and at the end:
    // where the receive command keeps the blocks stored so far.
    void SetKeepBlocks(std::function<void()> fnKeepBlocks) {
        m_fnKeepBlocks = std::move(fnKeepBlocks);
    }

    bool RequestNextBlock() override;
    void StoreReceivedBlock() override;
    void FinishTransfer() override;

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

private:
    // A block is kept only under the code that was asked for: a header damaged
    // on the line into another valid code would otherwise store the bytes over
    // another block, and no checksum would tell. The request goes out again.
    void RefuseBlock(const std::string& strWhy);
    // With verification the block is stored once two of its receptions agree
    // byte for byte; each reception that agrees with none before it spends a retry.
    void VerifyReceivedBlock();

    std::string m_strDevice;
    CConsole& m_console;
    CProgressDisplay& m_progress;
    int m_nRetries;
    bool m_bVerify;
    std::optional<TransferEnd> m_nEnd;
    RomBlockCode m_nRequestedCode = NO_BLOCK_CODE;
    std::map<RomBlockCode, int> m_retriesSpent;
    std::vector<ByteVector> m_copies; // verification: the receptions of one block so far
    RomBlockCode m_nCopiesCode = NO_BLOCK_CODE;
    std::string m_strRefusal; // out of retries on a block not kept: why
    std::function<void()> m_fnKeepBlocks;
    int m_nDoneBytes = 0; // receptions kept since the first Receive, verification copies included
};
