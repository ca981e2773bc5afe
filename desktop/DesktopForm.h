#pragma once
// What the presenter asks of a desktop form: each form (Qt, Win32) draws and
// asks the user, and hands back what the user did; it decides nothing. The
// presenter calls these on the GUI thread only.

#include "rom/RomFileSet.h"
#include "serial/StartPort.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

class CKnownRomTable;
class CSerialPort;
class CVeltrinDoc;

// The answer of a Yes/No question.
enum class DesktopAnswer { Yes, No };

// A message box's look: a plain message, or a warning about lost work.
enum class MessageTone { Plain, Warning };

// The timers a form runs for the presenter; each fires once, and the form
// then calls CVeltrinPresenter::OnTimer.
enum class DesktopTimer {
    Exchange,    // the wake time of the check that has the line
    Silence,     // the next look at a receive's silence
    LoaderProbe, // the end of the wait for the fast loader's answer to a receive's first request
};

class CDesktopForm {
public:
    virtual ~CDesktopForm() = default;

    // A modal box with the application's title and an OK button, owned by the
    // main window while it shows, else standing alone (at start and at the end).
    virtual void ShowMessageBox(const std::string& strText, MessageTone nTone) = 0;
    // A modal Yes/No question, owned as ShowMessageBox's; Enter gives nDefault.
    virtual DesktopAnswer AskQuestion(const std::string& strText, DesktopAnswer nDefault) = 0;
    // A modal box with OK and Cancel, owned as ShowMessageBox's; true on OK.
    virtual bool AskOkCancel(const std::string& strText) = 0;

    // The communication settings dialog with otherPorts after "COM1" ...
    // "COM4", fresh each time; nothing when the user cancels.
    virtual std::optional<CCommChoice>
    RunCommSettings(const std::vector<std::string>& otherPorts) = 0;
    // The system's folder dialog, opening at current: the folder chosen, else nothing.
    virtual std::optional<std::filesystem::path>
    ChooseFolder(const std::filesystem::path& current) = 0;
    // The ROM selection dialog: the types chosen on OK, else nothing.
    virtual std::optional<std::vector<RomFileType>> RunRomSelect() = 0;
    // The modal progress of nTotalBytes queued on port: true once all went
    // out, false when the user cancelled.
    virtual bool RunSendProgress(CSerialPort& port, int nTotalBytes) = 0;

    // The modeless progress of a receive or a check; its cancel is posted to
    // the form, which then calls CVeltrinPresenter::OnCancelRequested.
    virtual void OpenReceiveProgress() = 0;
    // The bar at nBytes of nTotalBytes, in whole per cent.
    virtual void UpdateReceiveProgress(int nBytes, int nTotalBytes) = 0;
    // The line under the bar: the figures of a receive, or what a check does.
    virtual void ShowReceiveFigures(const std::string& strText) = 0;
    // The line above the bar, in place of the receive's own.
    virtual void ShowReceiveHeading(const std::string& strText) = 0;
    virtual void CloseReceiveProgress() = 0;
    // The progress window's line on a receive's silence, with the offer of
    // the link check beside it (posted to the form, which then calls
    // CVeltrinPresenter::OnCheckLineAfterSilence); empty: neither shows.
    virtual void ShowReceiveSilence(const std::string& strText) = 0;

    // The modeless window while a link check has the line; its cancel goes as
    // the progress dialog's does.
    virtual void OpenLinkCheck() = 0;
    virtual void CloseLinkCheck() = 0;

    // The modeless identification of doc's blocks against table, in place of
    // one open; both outlive the window.
    virtual void OpenIdentify(const CVeltrinDoc& doc, const CKnownRomTable& table) = 0;
    virtual void CloseIdentify() = 0;

    // One-shot timers; starting one that runs starts it again.
    virtual void StartTimer(DesktopTimer nTimer, std::chrono::milliseconds wait) = 0;
    virtual void StopTimer(DesktopTimer nTimer) = 0;

    // The enabled commands may have changed: the form asks IsCommandEnabled.
    virtual void UpdateCommands() = 0;
    // The status bar's text at rest (after a menu prompt too); empty: the idle text.
    virtual void ShowStatus(const std::string& strText) = 0;
    // The main window's title.
    virtual void ShowTitle(const std::string& strTitle) = 0;
    // The block map is to be drawn again.
    virtual void RedrawMap() = 0;
    virtual void SoundBeep() = 0;
};
