#pragma once
// The desktop application's view, free of any toolkit: it opens the port at
// start, decides which commands run and runs them, routes the port's
// notifications (to the check that has the line, else to the receive),
// watches a receive's silence, finds out which loader answers, says what
// came when a receive fails, keeps the status text, and decides when the
// progress, link check and identification windows open and close. Both
// forms' CVeltrinView derive from it and implement CDesktopForm, through
// which alone it reaches the screen.

#include "desktop/DesktopForm.h"
#include "desktop/LoaderChoice.h"
#include "desktop/ReceiveDiagnosis.h"
#include "desktop/SilenceWatch.h"
#include "dump/LineExchange.h"
#include "dump/LinkCheck.h"
#include "rom/KnownRomTable.h"
#include "serial/StartPort.h"
#include "transfer/TransferController.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CViewJournal;

class CVeltrinPresenter : public CTransferController {
public:
    // serialPort, doc and form must outlive the presenter; form is only
    // stored here, not called.
    CVeltrinPresenter(CVeltrinDoc& doc, CSerialPort& serialPort, CDesktopForm& form);
    ~CVeltrinPresenter() override;

    CVeltrinDoc& GetDocument() const { return m_doc; }
    CSerialPort& GetSerialPort() const { return m_serialPort; }
    CDesktopForm& GetForm() const { return m_form; }
    // The speed the port was opened at.
    int GetLineBitRate() const { return m_nLineBitRate; }

    // Opens the port: the device given, if any, else the one the user picks
    // in the settings dialog, asking again until it opens. False when the
    // user declined; the application then ends.
    bool OpenPortAtStart();
    // The device to open at start without asking, at nBitsPerSecond.
    void SetStartDevice(std::string strDevice, int nBitsPerSecond = 9600) {
        m_strStartDevice = std::move(strDevice);
        m_nStartBitRate = nBitsPerSecond;
    }
    bool IsPortOpen() const { return m_serialPort.m_hComm != -1; }
    // The settings dialog again while the line is free: the port is opened
    // anew on the choice, asking again after a failure; a cancel leaves the
    // line as it was.
    void OnCommSettings();
    // Devices listed after the four COM ports, in order.
    void SetOtherPorts(std::vector<CPortChoice> ports) { m_otherPorts = std::move(ports); }

    // The commands that use the line or the blocks run exactly while the line
    // is free, those that use the line only while a port is open; every
    // other command always.
    bool IsCommandEnabled(int nId) const;
    // Runs command nId (the four above); each checks IsCommandEnabled
    // first: a key or a queued trigger may reach it after the line was taken.
    void OnCommand(int nId);
    // The steps at the machine, OK to send the loader, then the next steps
    // and the offer of the link check.
    void OnSendProgram();
    void OnReceiveRom();
    // The link check on the open line with a window to cancel it, then its verdict.
    void OnCheckLink();
    // The identification window for the blocks held, in place of one open.
    void OnIdentifyDump();
    // The File menu's choice of the folder the images, the journal and the
    // folder's lock move to; the blocks of the old folder stay in its journal.
    void OnChooseOutputFolder();

    // The block journal of the output folder: opened once the port is open
    // and again for each folder chosen, the title naming the folder; finished
    // at the end of the run, the folder let go. Each form's destructor
    // finishes it while the form can still say what the finish met.
    void OpenJournal();
    void FinishJournal();
    // The journal of the output folder once opened, else null.
    const CViewJournal* GetJournal() const { return m_pJournal.get(); }
    // The folder the images go to, named in full.
    std::filesystem::path GetOutputFolder() const;

    // The receive of the chosen types; it hides the controller's own so that
    // every receive the desktop starts writes its images as FinishTransfer does.
    void ReceiveRom(const std::vector<RomFileType>& fileTypes);

    // Asked with the types the user chose, before their receive starts:
    // false when the gate takes the receive over (it calls ReceiveRom itself
    // later, or never).
    void SetReceiveGate(std::function<bool(const std::vector<RomFileType>&)> fnGate) {
        m_fnReceiveGate = std::move(fnGate);
    }
    // Told after each block a receive stores.
    void SetBlockStoredHandler(std::function<void()> fnOnStored) {
        m_fnOnBlockStored = std::move(fnOnStored);
    }

    // Gives the open line to exchange (a check) until it is over: the port's
    // notifications and the exchange timer go to it, and the commands that
    // use the line wait; fnOnOver runs once it is over. Call only while the
    // line is free; exchange must live until fnOnOver.
    void StartLineExchange(CLineExchange& exchange, std::function<void()> fnOnOver);
    bool IsLineExchangeRunning() const { return m_pExchange != nullptr; }
    // Cancels the running exchange, if any; fnOnOver still runs.
    void CancelLineExchange();

    // The link check while it runs, else null.
    CLinkCheck* GetLinkCheck() const { return m_pLinkCheck.get(); }
    // How the command's check waits and reads the modem lines; tests shorten
    // the time-out and read made-up lines.
    void SetLinkCheckSettings(CLinkCheckSettings settings) {
        m_linkCheckSettings = std::move(settings);
    }

    // The loader texts the send offers, the standard one first; when there
    // are two, the user chooses. GetLoaderChoices() by default.
    void SetLoaderTexts(std::vector<std::string_view> texts) { m_loaderTexts = std::move(texts); }

    // The table of known dumps the identification reads; the built-in one by
    // default. An identification window open on the old table is closed.
    void SetKnownRoms(CKnownRomTable table);

    // With --trace: why the line trace stopped, empty while it is whole (as
    // CLineTraceWriter::GetFailure). A failure is said once and the work goes
    // on; the end of a receive then says that the trace is incomplete.
    void SetTraceFailureSource(std::function<std::string()> fnGetFailure) {
        m_fnGetTraceFailure = std::move(fnGetFailure);
    }

    // The clock of a receive's silence and of the checks' waits; tests replace it.
    void SetClock(std::function<CSilenceWatch::Clock::time_point()> clock) {
        m_clock = std::move(clock);
    }
    // The wait the silence timer was started with, while it runs.
    std::optional<std::chrono::milliseconds> GetSilenceTimerWait() const {
        return m_silenceTimerWait;
    }

    // What a long piece of work says in the status bar while it runs; empty
    // when it is over.
    void SetActivityText(std::string strText);
    // The status bar's text at rest: the running work, else the no-answer
    // hint, else the loader the last receive found, else empty for the idle text.
    std::string GetStatusText() const;

    // What the form was posted or what its timers said, dispatched here.
    void OnPortReceived();
    void OnPortFailed();
    // The cancel of a progress or link check window: of the check that has
    // the line, if one has it, else of the receive.
    void OnCancelRequested();
    // The progress window's offer after a silence: the receive is ended as
    // a cancel ends it, with an "ABORT", and the link check runs.
    void OnCheckLineAfterSilence();
    void OnTimer(DesktopTimer nTimer);
    // The main window closes: a receive or a check that has the line is
    // ended with an "ABORT", which the port's close then lets drain, so that
    // the machine is ready for the next run; nothing more is asked or said.
    void OnMainWindowClosing();
    bool IsClosing() const { return m_bClosing; }

protected:
    void StoreReceivedBlock() override;
    // Every chosen image is tried, each failure said; the completion message,
    // naming the folder and the files, only when all were written.
    void FinishTransfer() override;

    // The receive controller's hooks.
    void ShowProgress(int nTotalBytes) override;
    void SetProgress(int nBytes, int nPercent) override;
    void HideProgress() override;
    void ShowMessage(const std::string& strText) override;
    // The failure's fixed text and a line naming what came in answer.
    void ShowFailure(TransferEnd nEnd) override;
    void Invalidate() override;
    void Beep() override;
    // A completed receive is identified once its message has been shown.
    void OnTransferEnded(TransferEnd nEnd) override;
    // The loader probe and the watch on each request's answer.
    bool RequestNextBlock() override;
    void OnLoaderFound(LoaderKind nKind) override;
    void OnBytesReceived(const ByteVector& bytes) override;

private:
    // Another run holds the output folder: said, with the offer of another.
    bool IsOutputFolderHeldElsewhere();
    // The output folder may take the chosen images: else it is said, and false.
    bool CheckReceiveFolder(const std::vector<RomFileType>& fileTypes);

    // The trace's failure, said the first time it is seen.
    void SayTraceFailure();

    // The text to send: the standard one, or the user's choice between two.
    std::string_view ChooseLoaderText();
    // The device was lost: the port is let go, and the user may choose another at once.
    void OnPortLost();
    // The settings dialog until a port opens or the user cancels; true when one opened.
    bool ChoosePort();
    std::vector<std::string> GetOtherPortLabels() const;
    // The figures line of the running receive at nBytes received in this run.
    void ShowReceiveFigures(int nBytes);
    // After each event of the running exchange: its timer set again, or its end.
    void OnLineExchangeEvent();
    // The window goes and the verdict shows.
    void OnLinkCheckOver();
    // The silence of a running receive: the hint shown when the line has
    // said nothing for a while, gone when bytes come or the receive ends.
    void OnSilenceTimer();
    void ArmSilenceTimer();
    void StopSilenceTimer();
    // The wait for the fast loader runs exactly while the first request of a
    // receive is unanswered (the probe is on by default).
    void ArmLoaderProbe();
    void StopLoaderProbe();
    void OnLoaderProbeTimer();

    CVeltrinDoc& m_doc;
    CSerialPort& m_serialPort;
    CDesktopForm& m_form;
    std::string m_strStartDevice;
    int m_nStartBitRate = 9600;
    std::vector<CPortChoice> m_otherPorts;
    int m_nLineBitRate = 9600;
    int m_nProgressTotal = 0; // the open receive progress's 100 % mark
    int m_nKeptBytes = 0;     // of the running receive's types, held at its start
    CSilenceWatch::Clock::time_point m_receiveStart;
    bool m_bClosing = false;
    CLineExchange* m_pExchange = nullptr; // the exchange that has the line, if any
    std::function<void()> m_fnOnExchangeOver;
    CLinkCheckSettings m_linkCheckSettings;
    std::unique_ptr<CLinkCheck> m_pLinkCheck;
    std::function<bool(const std::vector<RomFileType>&)> m_fnReceiveGate;
    std::function<void()> m_fnOnBlockStored;
    std::function<CSilenceWatch::Clock::time_point()> m_clock = &CSilenceWatch::Clock::now;
    CSilenceWatch m_silenceWatch;
    std::optional<std::chrono::milliseconds> m_silenceTimerWait; // while the timer runs
    std::string m_strActivity;
    CKnownRomTable m_knownRoms = LoadBuiltInKnownRoms();
    std::vector<RomFileType> m_receiveTypes; // the running receive's, written at its end
    std::unique_ptr<CViewJournal> m_pJournal;
    std::vector<std::string_view> m_loaderTexts = GetLoaderChoices();
    bool m_bLoaderProbeTimer = false; // the probe's timer runs
    std::string m_strLoaderFound;     // what the probe found, said until the next receive
    CReceiveAnswerWatch m_answerWatch;
    std::function<std::string()> m_fnGetTraceFailure;
    bool m_bTraceFailureSaid = false;
};
