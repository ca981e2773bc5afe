#include "app/VeltrinAppWin32.h"

#include "app/MainFrameWin32.h"
#include "desktop/StartOptions.h"
#include "desktop/VeltrinViewWin32.h"
#include "res/DesktopLanguage.h"
#include "rom/Utf8Path.h"
#include "rom/VeltrinDoc.h"
#include "serial/SerialPortList.h"
#include "serial/StartPort.h"
#include "transfer/LineTrace.h"
#include "transfer/TracingSerialPort.h"
#include "win32/WinText.h"

#include "VeltrinVersion.h"

#include <commctrl.h>
#include <shlobj.h>

#include <optional>

namespace {

// Exit codes: a feature this system lacks or a window that cannot be made; a
// command line that cannot be used, a --trace file that cannot be written among it.
constexpr int EXIT_FAILED = 1;
constexpr int EXIT_USAGE = 2;

constexpr const char* USAGE_TEXT =
    "Usage: veltrin [--device COMn] [--baud BAUD] [--documents] [--trace FILE]\n"
    "               [--known FILE]... [--lang ja|en] [--help] [--version]\n"
    "Copies the ROMs of a PC-8801 over a serial line into emulator image files in the current "
    "directory (or the documents folder).\n\n"
    "  --device COMn  Open the serial port COMn at start instead of asking.\n"
    "  --baud BAUD    Open it at BAUD bit/s (1200, 2400, 4800, 9600 or 19200; 9600 unless\n"
    "                 given).\n"
    "  --documents    Write the images and keep the blocks in the user's documents folder\n"
    "                 instead of the current directory.\n"
    "  --trace FILE   Write every burst sent and received to FILE.\n"
    "  --known FILE   Add the known dumps listed in FILE to the built-in table the received\n"
    "                 ROMs are identified with (may be given more than once).\n"
    "  --lang LANG    Use LANG, ja (Japanese) or en (English), instead of the user's language.\n"
    "  --help         Show this text.\n"
    "  --version      Show the version.\n";

constexpr const char* SIMULATE_REFUSED =
    "--simulate is not available on Windows: the virtual PC-8801 runs on Linux only. "
    "Connect a real PC-8801 and give its port with --device COMn.";

// Text for the user outside any window: to the standard stream when the
// program has one (started from a console or with redirection), else in a
// message box.
void Tell(DWORD nStream, const std::string& strText) {
    HANDLE hStream = GetStdHandle(nStream);
    DWORD nWritten = 0;
    if (hStream != nullptr && hStream != INVALID_HANDLE_VALUE &&
        WriteFile(hStream, strText.data(), static_cast<DWORD>(strText.size()), &nWritten,
                  nullptr)) {
        return;
    }
    MessageBoxW(nullptr, ToWide(strText).c_str(), L"Veltrin",
                static_cast<UINT>(
                    MB_OK | (nStream == STD_ERROR_HANDLE ? MB_ICONERROR : MB_ICONINFORMATION)));
}

// The command line's options; the help and the version are asked instead of a start.
struct COptions : CStartOptions {
    std::optional<UiLanguage> language;
    bool bHelp = false;
    bool bVersion = false;
};

// The options, or nothing after telling what is wrong.
std::optional<COptions> ParseOptions(const std::vector<std::wstring>& arguments) {
    COptions options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string strArg = ToUtf8(arguments[i]);
        std::optional<std::string> value;
        const std::size_t nEquals = strArg.find('=');
        if (strArg.starts_with("--") && nEquals != std::string::npos) {
            value = strArg.substr(nEquals + 1);
            strArg.resize(nEquals);
        }
        const bool bTakesValue = strArg == "--device" || strArg == "--baud" ||
                                 strArg == "--trace" || strArg == "--known" || strArg == "--lang";
        if (bTakesValue && !value.has_value()) {
            if (i + 1 >= arguments.size()) {
                Tell(STD_ERROR_HANDLE,
                     "veltrin: Missing value after '" + strArg + "'.\n\n" + USAGE_TEXT);
                return std::nullopt;
            }
            value = ToUtf8(arguments[++i]);
        }
        if (strArg == "--device") {
            options.strDevice = *value;
        } else if (strArg == "--baud") {
            std::string strError;
            if (!ParseStartBaud(*value, options.nBaud, strError)) {
                Tell(STD_ERROR_HANDLE, "veltrin: " + strError + "\n");
                return std::nullopt;
            }
        } else if (strArg == "--trace") {
            options.strTraceFile = *value;
        } else if (strArg == "--known") {
            options.knownFiles.push_back(*value);
        } else if (strArg == "--lang") {
            options.language = ParseLanguageOption(*value);
            if (!options.language) {
                Tell(STD_ERROR_HANDLE, "veltrin: --lang: '" + *value + "' is neither ja nor en\n");
                return std::nullopt;
            }
        } else if (strArg == "--documents" && !value) {
            options.bDocuments = true;
        } else if (strArg == "--simulate" && !value) {
            options.bSimulate = true;
        } else if ((strArg == "--help" || strArg == "-h") && !value) {
            options.bHelp = true;
        } else if ((strArg == "--version" || strArg == "-v") && !value) {
            options.bVersion = true;
        } else {
            const char* pszWhat =
                strArg.starts_with("-") ? "Unknown option '" : "unexpected argument '";
            Tell(STD_ERROR_HANDLE,
                 std::string("veltrin: ") + pszWhat + strArg + "'\n\n" + USAGE_TEXT);
            return std::nullopt;
        }
    }
    return options;
}

// The user's documents folder as the shell names it; empty when it has none.
std::filesystem::path GetDocumentsFolder() {
    std::filesystem::path dir;
    PWSTR pszPath = nullptr;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Documents, 0, nullptr, &pszPath))) {
        dir = pszPath;
    }
    CoTaskMemFree(pszPath);
    return dir;
}

} // namespace

CVeltrinApp::CVeltrinApp(std::unique_ptr<CSerialPort> pSerialPort)
    : m_pSerialPort(std::move(pSerialPort)) {
    const INITCOMMONCONTROLSEX controls{
        sizeof(INITCOMMONCONTROLSEX), ICC_BAR_CLASSES | ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
}

CVeltrinApp::~CVeltrinApp() {
    // The window before the view, the view (which closes the port) before the port.
    m_pMainWnd.reset();
    m_pView.reset();
    m_pSerialPort.reset();
}

bool CVeltrinApp::InitInstance(const std::vector<std::wstring>& arguments) {
    const std::optional<COptions> options = ParseOptions(arguments);
    if (!options.has_value()) {
        m_nExitCode = EXIT_USAGE;
        return false;
    }
    if (options->bHelp) {
        Tell(STD_OUTPUT_HANDLE, USAGE_TEXT);
        return false;
    }
    if (options->bVersion) {
        Tell(STD_OUTPUT_HANDLE, std::string("Veltrin ") + VELTRIN_VERSION_TEXT + "\n");
        return false;
    }
    if (options->language) {
        SetResLanguage(*options->language);
    }
    if (options->bSimulate) {
        Tell(STD_ERROR_HANDLE, std::string("veltrin: ") + SIMULATE_REFUSED + "\n");
        m_nExitCode = EXIT_FAILED;
        return false;
    }

    CKnownRomTable knownRoms;
    std::string strError;
    if (!LoadStartKnownRoms(*options, knownRoms, strError)) {
        Tell(STD_ERROR_HANDLE, "veltrin: " + strError + "\n");
        m_nExitCode = EXIT_USAGE;
        return false;
    }

    m_pDocument = std::make_unique<CVeltrinDoc>();
    m_pDocument->SetOutputDirectory(GetStartOutputFolder(*options, GetDocumentsFolder()));
    strError = CheckTraceTarget(*options, m_pDocument->GetOutputDirectory());
    if (!strError.empty()) {
        Tell(STD_ERROR_HANDLE, "veltrin: " + strError + "\n");
        m_nExitCode = EXIT_USAGE;
        return false;
    }
    if (!m_pSerialPort) {
        auto pPort = std::make_unique<CTracingSerialPort>();
        m_pTracingPort = pPort.get();
        m_pSerialPort = std::move(pPort);
    }
    m_pView = std::make_unique<CVeltrinView>(*m_pDocument, *m_pSerialPort);
    m_pView->SetKnownRoms(std::move(knownRoms));
    m_pMainWnd = std::make_unique<CMainFrame>();
    if (!m_pMainWnd->Create(*m_pView)) {
        Tell(STD_ERROR_HANDLE, "veltrin: the main window could not be created: " +
                                   GetWin32ErrorText(GetLastError()) + "\n");
        m_nExitCode = EXIT_FAILED;
        return false;
    }
    m_pView->SetOtherPorts(ListOtherPorts(ListSerialPorts()));
    m_pView->SetStartDevice(options->strDevice, options->nBaud);

    // The user who declines to choose a port has ended the application.
    if (!m_pView->OnInitialUpdate()) {
        return false;
    }
    // Only now: a device that was refused must not have emptied the trace file.
    if (!options->strTraceFile.empty() && !OpenTrace(options->strTraceFile)) {
        m_nExitCode = EXIT_USAGE;
        return false;
    }
    // Blocks kept in the folder by an earlier run are said and drawn from the start.
    m_pView->OpenJournal();
    ShowWindow(m_pMainWnd->GetSafeHwnd(), SW_SHOW);
    UpdateWindow(m_pMainWnd->GetSafeHwnd());
    return true;
}

bool CVeltrinApp::OpenTrace(const std::string& strFile) {
    m_pTrace = std::make_unique<CLineTraceWriter>();
    std::string strError;
    if (!m_pTrace->Open(PathFromUtf8(strFile), strError)) {
        Tell(STD_ERROR_HANDLE, "veltrin: " + strError + "\n");
        return false;
    }
    // A port handed in from outside (tests) is not traced; the file is still made.
    if (m_pTracingPort != nullptr) {
        m_pTracingPort->SetTrace(m_pTrace.get());
    }
    m_pView->SetTraceFailureSource([pTrace = m_pTrace.get()] { return pTrace->GetFailure(); });
    return true;
}

int CVeltrinApp::Run() {
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        // The modeless dialogs take their own keys (Esc, Enter, Tab).
        HWND hProgress = m_pView->GetProgressHwnd();
        if (hProgress != nullptr && IsDialogMessageW(hProgress, &msg)) {
            continue;
        }
        HWND hLinkCheck = m_pView->GetLinkCheckHwnd();
        if (hLinkCheck != nullptr && IsDialogMessageW(hLinkCheck, &msg)) {
            continue;
        }
        // So does the modeless identification window.
        HWND hIdentify = m_pView->GetIdentifyHwnd();
        if (hIdentify != nullptr && IsDialogMessageW(hIdentify, &msg)) {
            continue;
        }
        if (TranslateAcceleratorW(m_pMainWnd->GetSafeHwnd(), m_pMainWnd->GetAccelerators(), &msg)) {
            continue;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
        if (msg.message == WM_KEYUP || msg.message == WM_SYSKEYUP) {
            m_pMainWnd->OnUpdateIndicators();
        }
    }
    // The end of the run: the journal compacted; a failure is still said.
    m_pView->FinishJournal();
    return static_cast<int>(msg.wParam);
}
