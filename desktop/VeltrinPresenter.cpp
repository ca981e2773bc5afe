/*
 * Runs the desktop application's logic behind a CDesktopForm, which delivers commands, port events
 * and timers and is told what to show. The line has one user at a time: a line exchange, while
 * m_pExchange is set, or the receive inherited from CTransferController. Port events and cancels
 * go to whichever of them is running. Status text is worked out from the current state by
 * GetStatusText, so state must change before the form is told to show it.
 */
#include "desktop/VeltrinPresenter.h"

#include "desktop/LinkReportText.h"
#include "desktop/ReceiveFiguresText.h"
#include "desktop/TransferCommands.h"
#include "desktop/ViewJournal.h"
#include "loader/LoaderProgram.h"
#include "res/Resource.h"
#include "res/StringTable.h"
#include "rom/Utf8Path.h"
#include "rom/VeltrinDoc.h"

#include <set>
#include <utility>

CVeltrinPresenter::CVeltrinPresenter(CVeltrinDoc& doc, CSerialPort& serialPort, CDesktopForm& form)
    : CTransferController(doc, serialPort), m_doc(doc), m_serialPort(serialPort), m_form(form) {
    SetLoaderProbe(true);
    m_doc.SetSaveFailureHandler(
        [this](const std::filesystem::path& file, const std::string& strCause) {
            m_form.ShowMessageBox(PathToUtf8(file) + "\n" + LocalizeCoreMessage(strCause),
                                  MessageTone::Warning);
        });
}

CVeltrinPresenter::~CVeltrinPresenter() {
    m_pJournal.reset(); // a form that did not finish it; it hooks into this presenter
    // The handler captured this presenter, and the document is only referenced here, so it may
    // live longer.
    m_doc.SetSaveFailureHandler(nullptr);
}

bool CVeltrinPresenter::OpenPortAtStart() {
    if (IsPortOpen()) {
        return true;
    }
    const std::vector<std::string> otherPorts = GetOtherPortLabels();
    const auto ask = [this, &otherPorts] { return m_form.RunCommSettings(otherPorts); };
    const auto show = [this](const std::string& strText) {
        m_form.ShowMessageBox(strText, MessageTone::Plain);
    };
    // The leading :: reaches the free function that this member's name hides. The speed comes back
    // through the last argument.
    const bool bOpened = ::OpenPortAtStart(m_serialPort, m_strStartDevice, m_nStartBitRate,
                                           m_otherPorts, ask, show, &m_nLineBitRate);
    m_form.UpdateCommands(); // the line commands wait for a port
    return bOpened;
}

std::vector<std::string> CVeltrinPresenter::GetOtherPortLabels() const {
    std::vector<std::string> labels;
    for (const CPortChoice& port : m_otherPorts) {
        labels.push_back(port.strLabel);
    }
    return labels;
}

void CVeltrinPresenter::OnCommSettings() {
    if (IsCommandEnabled(ID_COMM_SETTINGS)) {
        ChoosePort();
    }
}

bool CVeltrinPresenter::ChoosePort() {
    const std::vector<std::string> otherPorts = GetOtherPortLabels();
    bool bOpened = false;
    // Asks again after each port that would not open, until one does or the user gives up. Giving
    // up at the first dialog leaves the old port as it was; after a failed choice it is already
    // closed. Both return false.
    for (;;) {
        const std::optional<CCommChoice> choice = m_form.RunCommSettings(otherPorts);
        if (!choice) {
            break;
        }
        m_serialPort.Close();
        if (OpenChosenPort(m_serialPort, *choice, m_otherPorts)) {
            // Recorded only once the port is open, since the link report and the answer texts name
            // this speed.
            m_nLineBitRate = GetChosenBitRate(*choice);
            bOpened = true;
            break;
        }
        m_form.ShowMessageBox(GetPortFailureMessage(m_serialPort), MessageTone::Plain);
    }
    m_form.UpdateCommands();
    m_form.ShowStatus(GetStatusText());
    return bOpened;
}

void CVeltrinPresenter::OnPortLost() {
    // Closed first, so that the commands and the status already show the port as gone while the
    // dialog asks for another.
    m_serialPort.Close();
    m_form.UpdateCommands();
    m_form.ShowStatus(GetStatusText());
    ChoosePort();
}

bool CVeltrinPresenter::IsCommandEnabled(int nId) const {
    return ::IsCommandEnabled(nId, *this, IsLineExchangeRunning(), IsPortOpen());
}

void CVeltrinPresenter::OnCommand(int nId) {
    switch (nId) {
    case ID_SEND_PROGRAM:
        OnSendProgram();
        break;
    case ID_RECEIVE_ROM:
        OnReceiveRom();
        break;
    case ID_CHECK_LINK:
        OnCheckLink();
        break;
    case ID_IDENTIFY_DUMP:
        OnIdentifyDump();
        break;
    case ID_CHOOSE_FOLDER:
        OnChooseOutputFolder();
        break;
    case ID_COMM_SETTINGS:
        OnCommSettings();
        break;
    default:
        break;
    }
    SayTraceFailure(); // a send's bursts, say
}

void CVeltrinPresenter::OnReceiveRom() {
    if (!IsCommandEnabled(ID_RECEIVE_ROM) || IsOutputFolderHeldElsewhere()) {
        return;
    }
    const std::optional<std::vector<RomFileType>> fileTypes = m_form.RunRomSelect();
    if (!fileTypes || !CheckReceiveFolder(*fileTypes)) {
        return;
    }
    ForgetLoader(); // the user may have started the other loader since the last receive
    // Clears the loader named in the status line, and redraws the line only if there was one.
    if (!std::exchange(m_strLoaderFound, {}).empty()) {
        m_form.ShowStatus(GetStatusText());
    }
    // The gate has the last word: when it returns false, the receive does not start from here.
    if (m_fnReceiveGate && !m_fnReceiveGate(*fileTypes)) {
        return;
    }
    ReceiveRom(*fileTypes);
}

void CVeltrinPresenter::OnCheckLink() {
    if (!IsCommandEnabled(ID_CHECK_LINK)) {
        return;
    }
    m_pLinkCheck = std::make_unique<CLinkCheck>(m_serialPort, m_linkCheckSettings);
    // Opened before the exchange starts, because the exchange may be over at once and its end
    // handler closes the dialog.
    m_form.OpenLinkCheck();
    StartLineExchange(*m_pLinkCheck, [this] { OnLinkCheckOver(); });
}

void CVeltrinPresenter::OnLinkCheckOver() {
    // Taken out of the member, so the check lives until its result is read and is gone when this
    // function returns.
    const std::unique_ptr<CLinkCheck> pCheck = std::move(m_pLinkCheck);
    m_form.CloseLinkCheck();
    CLinkReportTextContext context;
    context.nBaud = m_nLineBitRate;
    context.dTimeoutSeconds = m_linkCheckSettings.dTimeoutSeconds;
    // Still the failing port's text: OnPortFailed ends the exchange before OnPortLost closes the
    // port.
    context.strPortCause = m_serialPort.GetFailure().strText;
    const std::string strText = FormatLinkReportText(pCheck->GetResult(), context);
    if (!strText.empty()) {
        m_form.ShowMessageBox(strText, MessageTone::Plain);
    }
}

void CVeltrinPresenter::OnIdentifyDump() {
    if (!IsCommandEnabled(ID_IDENTIFY_DUMP)) {
        return;
    }
    m_form.OpenIdentify(m_doc, m_knownRoms);
}

void CVeltrinPresenter::SetKnownRoms(CKnownRomTable table) {
    m_form.CloseIdentify(); // it reads the table about to go
    m_knownRoms = std::move(table);
}

void CVeltrinPresenter::OnTransferEnded(TransferEnd nEnd) {
    if (nEnd == TransferEnd::Completed) {
        // Goes through the command, so its test that the line is free applies here too.
        OnIdentifyDump();
    }
}

void CVeltrinPresenter::StartLineExchange(CLineExchange& exchange, std::function<void()> fnOnOver) {
    // Only a pointer is kept, so the caller must keep the exchange alive until fnOnOver is called.
    // Both members are set before Start because OnLineExchangeEvent uses them, and an exchange
    // that is over at once ends within this very call.
    m_pExchange = &exchange;
    m_fnOnExchangeOver = std::move(fnOnOver);
    m_form.UpdateCommands();
    exchange.Start(m_clock());
    OnLineExchangeEvent();
}

void CVeltrinPresenter::CancelLineExchange() {
    if (m_pExchange != nullptr) {
        m_pExchange->Cancel();
        // Brings the end handler to run before this returns if the cancel has ended the exchange.
        OnLineExchangeEvent();
    }
}

void CVeltrinPresenter::OnLineExchangeEvent() {
    // To be called after every step of a running exchange; m_pExchange must not be null. While the
    // exchange goes on, the timer is set to its next wake time, or stopped if it waits for none.
    if (!m_pExchange->IsOver()) {
        if (const auto delay = GetWakeDelay(*m_pExchange, m_clock())) {
            m_form.StartTimer(DesktopTimer::Exchange, *delay);
        } else {
            m_form.StopTimer(DesktopTimer::Exchange);
        }
        return;
    }
    m_form.StopTimer(DesktopTimer::Exchange);
    // Cleared before the handler is called, and the handler is moved out of its member first.
    // Otherwise a new exchange started inside the handler would be wiped out, or would overwrite
    // the function that is still running.
    m_pExchange = nullptr;
    m_form.UpdateCommands();
    // The handler may start the next exchange or a receive.
    std::exchange(m_fnOnExchangeOver, nullptr)();
}

void CVeltrinPresenter::OnPortReceived() {
    if (m_pExchange != nullptr) {
        m_pExchange->OnSerialReceived(m_clock());
        OnLineExchangeEvent();
    } else {
        // True only if the hint was showing. No silence timer runs in that state, so it has to be
        // armed again here; in the other case the running timer is left alone.
        if (m_silenceWatch.NoteBytes(m_clock())) {
            m_form.ShowStatus(GetStatusText());
            m_form.ShowReceiveSilence({});
            ArmSilenceTimer();
        }
        OnSerialReceived();
    }
    SayTraceFailure(); // the bytes just taken in were traced
}

void CVeltrinPresenter::SayTraceFailure() {
    if (!m_fnGetTraceFailure || m_bTraceFailureSaid || m_bClosing) {
        return;
    }
    const std::string strFailure = m_fnGetTraceFailure();
    if (!strFailure.empty()) {
        // Set before the box is shown, so that events handled while it is open do not raise a
        // second one.
        m_bTraceFailureSaid = true;
        m_form.ShowMessageBox(FormatResString(IDS_TRACE_STOPPED, {strFailure}),
                              MessageTone::Warning);
    }
}

void CVeltrinPresenter::OnPortFailed() {
    if (!IsPortOpen()) {
        return; // a late notice of a port already let go
    }
    // Whoever has the line is told first, while the port still holds its failure text; only then
    // is the port closed and another one asked for.
    if (m_pExchange != nullptr) {
        m_pExchange->OnSerialFailed();
        OnLineExchangeEvent();
    } else {
        OnSerialFailed();
    }
    OnPortLost();
}

void CVeltrinPresenter::OnCancelRequested() {
    // Both the link check's dialog and the receive's report Cancel with the same message, so the
    // running exchange decides whom it is meant for.
    if (m_pExchange != nullptr) {
        CancelLineExchange();
    } else {
        OnReceiveCancel();
    }
}

void CVeltrinPresenter::OnCheckLineAfterSilence() {
    // A late click: the bytes came back, or the receive ended meanwhile.
    if (m_pExchange != nullptr || !IsProgressOpen() || !m_silenceWatch.IsHintShown()) {
        return;
    }
    // The receive has to end first, because the link check's command is disabled while progress is
    // open.
    OnReceiveCancel();
    OnCheckLink();
}

void CVeltrinPresenter::OnTimer(DesktopTimer nTimer) {
    switch (nTimer) {
    case DesktopTimer::Exchange:
        // A timer event may still arrive after the exchange has ended.
        if (m_pExchange != nullptr) {
            m_pExchange->OnTimer(m_clock());
            OnLineExchangeEvent();
        }
        break;
    case DesktopTimer::Silence:
        m_silenceTimerWait.reset(); // it fired; OnSilenceTimer starts it again if due
        OnSilenceTimer();
        break;
    case DesktopTimer::LoaderProbe:
        OnLoaderProbeTimer();
        break;
    }
    SayTraceFailure(); // the requests sent again after a wait were traced
}

void CVeltrinPresenter::OnMainWindowClosing() {
    // Set before anything is cancelled, as it keeps the beep and the trace message quiet while the
    // window goes.
    m_bClosing = true;
    if (m_pExchange != nullptr) {
        CancelLineExchange();
    }
    // The check's end may have started the receive it was for.
    if (IsProgressOpen()) {
        OnReceiveCancel();
    }
}

void CVeltrinPresenter::StoreReceivedBlock() {
    CTransferController::StoreReceivedBlock();
    // Called after the base class has done its part, so the hook runs with the block's storing
    // behind it.
    if (m_fnOnBlockStored) {
        m_fnOnBlockStored();
    }
}

void CVeltrinPresenter::ShowProgress(int nTotalBytes) {
    m_form.CloseIdentify(); // it would speak of blocks the receive is about to change
    // A resumed receive counts the blocks kept before it as done.
    std::set<RomBlockCode> keptCodes;
    // Gathered in a set, so a block that belongs to two of the chosen types is counted once.
    for (const RomFileType type : m_receiveTypes) {
        for (int i = 0; i < GetFileBlockCount(type); ++i) {
            if (m_doc.HasBlock(GetFileBlockCode(type, i))) {
                keptCodes.insert(GetFileBlockCode(type, i));
            }
        }
    }
    m_nKeptBytes = static_cast<int>(keptCodes.size()) * GetBlockSize();
    // With 3 blocks kept, a block size of 16 and 160 bytes to come, the bar starts at 48 of 208.
    m_nProgressTotal = m_nKeptBytes + nTotalBytes;
    m_receiveStart = m_clock();
    m_form.OpenReceiveProgress();
    m_form.UpdateReceiveProgress(m_nKeptBytes, m_nProgressTotal);
    ShowReceiveFigures(0);
    m_form.UpdateCommands();
    // Must come before ArmSilenceTimer, which finds nothing to wait for while the watch is not
    // running.
    m_silenceWatch.Start(m_clock());
    ArmSilenceTimer();
    ArmLoaderProbe();
}

void CVeltrinPresenter::SetProgress(int nBytes, int) {
    // nBytes counts this receive alone, so the kept bytes are added for the bar.
    m_form.UpdateReceiveProgress(m_nKeptBytes + nBytes, m_nProgressTotal);
    ShowReceiveFigures(nBytes);
}

void CVeltrinPresenter::ShowReceiveFigures(int nBytes) {
    const double dSeconds = std::chrono::duration<double>(m_clock() - m_receiveStart).count();
    // The kept bytes are passed separately from those done, since the time covers only what came
    // after ShowProgress.
    m_form.ShowReceiveFigures(FormatReceiveFigures(ComputeProgressFigures(
        m_nKeptBytes, m_nKeptBytes + nBytes, m_nProgressTotal, GetBlockSize(), dSeconds)));
}

void CVeltrinPresenter::HideProgress() {
    m_form.CloseReceiveProgress();
    m_form.UpdateCommands();
    StopSilenceTimer();
    StopLoaderProbe();
    // The status needs a redraw only if the hint was in it.
    if (m_silenceWatch.Stop()) {
        m_form.ShowStatus(GetStatusText());
    }
}

void CVeltrinPresenter::ShowMessage(const std::string& strText) {
    m_form.ShowMessageBox(LocalizeCoreMessage(strText), MessageTone::Plain);
}

void CVeltrinPresenter::Invalidate() {
    m_form.RedrawMap();
}

void CVeltrinPresenter::Beep() {
    if (m_bClosing) {
        return; // the window goes: no cancel was asked for
    }
    m_form.SoundBeep();
}

void CVeltrinPresenter::SetActivityText(std::string strText) {
    m_strActivity = std::move(strText);
    m_form.ShowStatus(GetStatusText());
}

std::string CVeltrinPresenter::GetStatusText() const {
    // The first that applies wins: a running activity, a missing port, a silent line, then the
    // loader found, which may be empty.
    if (!m_strActivity.empty()) {
        return m_strActivity;
    }
    if (!IsPortOpen()) {
        return LoadResString(IDS_PORT_LOST_CHOOSE);
    }
    if (m_silenceWatch.IsHintShown()) {
        return FormatSilenceText(m_answerWatch.Diagnose(), m_nLineBitRate);
    }
    return m_strLoaderFound;
}

void CVeltrinPresenter::OnSilenceTimer() {
    // False when the timer fired early because bytes had restarted the silence. The timer is then
    // armed for the rest; once the hint shows, arming it only stops it.
    if (m_silenceWatch.CheckHint(m_clock())) {
        m_form.ShowStatus(GetStatusText());
        m_form.ShowReceiveSilence(LoadResString(IDS_PROGRESS_SILENT));
    }
    ArmSilenceTimer();
}

void CVeltrinPresenter::ArmSilenceTimer() {
    const std::optional<CSilenceWatch::Clock::duration> wait =
        m_silenceWatch.GetNextCheck(m_clock());
    if (!wait) {
        StopSilenceTimer();
        return;
    }
    // Bytes that come meanwhile leave a running timer alone: when it fires
    // early, it is started again for the rest of the new silence.
    if (!m_silenceTimerWait) {
        // Rounded up, so the timer does not fire just short of the delay. If it starts at 0 s and
        // bytes come at 3 s, it fires at 5 s, finds the hint due at 8 s and is started again for 3
        // s.
        m_silenceTimerWait = std::chrono::ceil<std::chrono::milliseconds>(*wait);
        m_form.StartTimer(DesktopTimer::Silence, *m_silenceTimerWait);
    }
}

void CVeltrinPresenter::StopSilenceTimer() {
    // A held value also means that the timer is running, so it is cleared whenever the timer stops
    // or fires.
    if (m_silenceTimerWait) {
        m_silenceTimerWait.reset();
        m_form.StopTimer(DesktopTimer::Silence);
    }
}
