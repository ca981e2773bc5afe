#pragma once
// A controller over a fake port and a document writing into a temporary
// directory, with every hook recorded.

#include "rom/VeltrinDoc.h"
#include "tests/support/ProtocolText.h"
#include "tests/support/ScriptedSerialPort.h"
#include "tests/support/TempDir.h"
#include "transfer/ReceiveStates.h"
#include "transfer/TransferController.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

class CRecordingController : public CTransferController {
public:
    using CTransferController::CTransferController;

    std::vector<int> m_progressTotals; // one per ShowProgress
    std::vector<int> m_percents;       // one per SetProgress
    int m_nHides = 0;
    std::vector<std::string> m_messages;
    int m_nInvalidations = 0;
    int m_nBeeps = 0;
    std::vector<TransferEnd> m_ends;

protected:
    void ShowProgress(int nTotalBytes) override { m_progressTotals.push_back(nTotalBytes); }
    void SetProgress(int, int nPercent) override { m_percents.push_back(nPercent); }
    void HideProgress() override { ++m_nHides; }
    void ShowMessage(const std::string& strText) override { m_messages.push_back(strText); }
    void Invalidate() override { ++m_nInvalidations; }
    void Beep() override { ++m_nBeeps; }
    void OnTransferEnded(TransferEnd nEnd) override { m_ends.push_back(nEnd); }
};

enum class StateKind { Idle, Header, Data, CheckSum, Other };

inline StateKind KindOf(const CReceiveState& state) {
    if (dynamic_cast<const CIdleState*>(&state)) {
        return StateKind::Idle;
    }
    if (dynamic_cast<const CHeaderState*>(&state)) {
        return StateKind::Header;
    }
    if (dynamic_cast<const CDataState*>(&state)) {
        return StateKind::Data;
    }
    if (dynamic_cast<const CCheckSumState*>(&state)) {
        return StateKind::CheckSum;
    }
    return StateKind::Other;
}

// The codes of the "ROM:XXXX" lines in text, in order.
inline std::vector<RomBlockCode> RequestedCodes(std::string_view text) {
    std::vector<RomBlockCode> codes;
    for (std::size_t pos = text.find("ROM:"); pos != std::string_view::npos;
         pos = text.find("ROM:", pos + 1)) {
        const std::string digits(text.substr(pos + 4, 4));
        codes.push_back(static_cast<RomBlockCode>(std::strtol(digits.c_str(), nullptr, 16)));
    }
    return codes;
}

// One controller with the document, port and directory it works on.
class CTransferRig {
public:
    CTransferRig() {
        m_doc.SetOutputDirectory(m_dir.Path());
        m_doc.SetSaveFailureHandler([this](const std::filesystem::path& file, const std::string&) {
            m_failedFiles.push_back(file.filename().string());
        });
    }
    CTransferRig(const CTransferRig&) = delete;
    CTransferRig& operator=(const CTransferRig&) = delete;

    // Hands bytes to the controller as one burst.
    void Feed(std::string_view bytes) {
        m_port.QueueBurst(bytes);
        m_ctl.OnSerialReceived();
    }

    // Answers every request with the block's pattern, until no request is
    // left unanswered. Returns the requested codes in order.
    std::vector<RomBlockCode> AnswerRequests() {
        std::vector<RomBlockCode> requested;
        for (std::vector<RomBlockCode> codes = RequestedCodes(m_port.TakeSent()); !codes.empty();
             codes = RequestedCodes(m_port.TakeSent())) {
            for (const RomBlockCode code : codes) {
                requested.push_back(code);
                Feed(BlockText(code));
            }
        }
        return requested;
    }

    StateKind CurrentState() const { return KindOf(m_ctl.GetReceiveState()); }

    CTempDir m_dir;
    CVeltrinDoc m_doc;
    CScriptedSerialPort m_port;
    CRecordingController m_ctl{m_doc, m_port};
    std::vector<std::string> m_failedFiles; // names of the files reported as not written
};
