#include "app/VeltrinApp.h"

#include "app/AboutDlg.h"
#include "app/AppCommandLine.h"
#include "app/MainFrame.h"
#include "desktop/StartOptions.h"
#include "desktop/VeltrinView.h"
#include "res/DesktopLanguage.h"
#include "res/QtTranslation.h"
#include "res/Resource.h"
#include "res/StringTable.h"
#include "rom/Utf8Path.h"
#include "rom/VeltrinDoc.h"
#include "serial/SerialPortList.h"
#include "serial/StartPort.h"
#include "sim/target/VirtualTarget.h"
#include "transfer/LineTrace.h"
#include "transfer/TracingSerialPort.h"

#include <QAction>
#include <QFile>
#include <QStandardPaths>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Exit codes: the virtual PC-8801 could not start; a command line that
// cannot be used, a --trace file that cannot be written among it.
constexpr int EXIT_FAILED = 1;
constexpr int EXIT_USAGE = 2;

} // namespace

CVeltrinApp::CVeltrinApp(int& argc, char** argv) : QApplication(argc, argv) {
    SetAppIdentity();
    connect(this, &QCoreApplication::aboutToQuit, this, &CVeltrinApp::ExitInstance);
}

CVeltrinApp::~CVeltrinApp() = default;

void CVeltrinApp::ExitInstance() {
    if (m_pView != nullptr) {
        if (m_pMainWnd) {
            // A receive or a check is ended with "ABORT" while the line is still there.
            m_pView->OnMainWindowClosing();
        }
        m_pView->FinishJournal();
    }
    // The view (the main window's) before the port and the document it uses.
    m_pView = nullptr;
    m_pMainWnd.reset();
    m_pSerialPort.reset();
    m_pTrace.reset();
    m_pTarget.reset();
    m_pDocument.reset();
}

bool CVeltrinApp::InitInstance(const QStringList& arguments) {
    ExitInstance();                            // whatever an earlier start-up made
    InstallQtTranslation(UiLanguage::English); // the command line's words are English

    CAppCommandLine commandLine;
    QCommandLineParser& parser = commandLine.m_parser;
    if (!parser.parse(arguments) || !parser.positionalArguments().isEmpty()) {
        const QString strError = parser.positionalArguments().isEmpty()
                                     ? parser.errorText()
                                     : QStringLiteral("unexpected argument '%1'")
                                           .arg(parser.positionalArguments().front());
        std::fprintf(stderr, "veltrin: %s\n\n%s", qPrintable(strError),
                     qPrintable(parser.helpText()));
        m_nExitCode = EXIT_USAGE;
        return false;
    }
    if (parser.isSet(commandLine.m_helpOption)) {
        parser.showHelp(); // exits
    }
    if (parser.isSet(commandLine.m_versionOption)) {
        parser.showVersion(); // exits
    }
    if (parser.isSet(commandLine.m_langOption)) {
        const std::optional<UiLanguage> language =
            ParseLanguageOption(parser.value(commandLine.m_langOption).toStdString());
        if (!language) {
            std::fprintf(stderr, "veltrin: --lang: '%s' is neither ja nor en\n",
                         qPrintable(parser.value(commandLine.m_langOption)));
            m_nExitCode = EXIT_USAGE;
            return false;
        }
        SetResLanguage(*language);
    }
    InstallQtTranslation(GetResLanguage());

    CStartOptions options;
    options.strDevice = parser.value(commandLine.m_deviceOption).toStdString();
    std::string strError;
    if (parser.isSet(commandLine.m_baudOption) &&
        !ParseStartBaud(parser.value(commandLine.m_baudOption).toStdString(), options.nBaud,
                        strError)) {
        std::fprintf(stderr, "veltrin: %s\n", strError.c_str());
        m_nExitCode = EXIT_USAGE;
        return false;
    }
    options.strTraceFile = parser.value(commandLine.m_traceOption).toStdString();
    for (const QString& strFile : parser.values(commandLine.m_knownOption)) {
        options.knownFiles.push_back(strFile.toStdString());
    }
    options.bSimulate = parser.isSet(commandLine.m_simulateOption);
    options.bDocuments = parser.isSet(commandLine.m_documentsOption);
    CKnownRomTable knownRoms;
    if (!LoadStartKnownRoms(options, knownRoms, strError)) {
        std::fprintf(stderr, "veltrin: %s\n", strError.c_str());
        m_nExitCode = EXIT_USAGE;
        return false;
    }

    m_pDocument = std::make_unique<CVeltrinDoc>();
    m_pDocument->SetOutputDirectory(GetStartOutputFolder(
        options,
        QFile::encodeName(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
            .toStdString()));
    strError = CheckTraceTarget(options, m_pDocument->GetOutputDirectory());
    if (!strError.empty()) {
        std::fprintf(stderr, "veltrin: %s\n", strError.c_str());
        m_nExitCode = EXIT_USAGE;
        return false;
    }
    std::vector<CPortChoice> otherPorts = ListOtherPorts(ListSerialPorts());
    if (options.bSimulate) {
        if (!StartVirtualTarget()) {
            return false;
        }
        const QString strLine = QString::fromStdString(m_pTarget->GetLinePath());
        otherPorts.push_back(
            {QString::fromUtf8(LoadResString(IDS_VIRTUAL_TARGET)).arg(strLine).toStdString(),
             m_pTarget->GetLinePath()});
    }
    m_pSerialPort = std::make_unique<CTracingSerialPort>();
    m_pMainWnd = std::make_unique<CMainFrame>();
    m_pView = new CVeltrinView(*m_pDocument, *m_pSerialPort);
    m_pMainWnd->setCentralWidget(m_pView);
    m_pView->SetTransferCommands(m_pMainWnd->GetCommand(ID_SEND_PROGRAM),
                                 m_pMainWnd->GetCommand(ID_RECEIVE_ROM));
    m_pView->SetKnownRoms(std::move(knownRoms));
    m_pView->SetIdentifyCommand(m_pMainWnd->GetCommand(ID_IDENTIFY_DUMP));
    m_pView->SetCheckLinkCommand(m_pMainWnd->GetCommand(ID_CHECK_LINK));
    m_pView->SetChooseFolderCommand(m_pMainWnd->GetCommand(ID_CHOOSE_FOLDER));
    m_pView->SetCommSettingsCommand(m_pMainWnd->GetCommand(ID_COMM_SETTINGS));
    connect(m_pMainWnd->GetCommand(ID_APP_ABOUT), &QAction::triggered, this,
            &CVeltrinApp::OnAppAbout);
    m_pView->SetOtherPorts(std::move(otherPorts));
    m_pView->SetStartDevice(options.strDevice, options.nBaud);

    // The user who declines to choose a port has ended the application.
    if (!m_pView->OnInitialUpdate()) {
        return false;
    }
    // Only now: a device that was refused must not have emptied the trace file.
    if (!options.strTraceFile.empty() && !OpenTrace(options.strTraceFile)) {
        return false;
    }
    // Blocks kept in the folder by an earlier run are said and drawn from the start.
    m_pView->OpenJournal();
    m_pMainWnd->resize(640, 480);
    m_pMainWnd->show();
    return true;
}

bool CVeltrinApp::StartVirtualTarget() {
    CVirtualTargetOptions options;
    // The machine's side of the line as the view opens the PC's side; nobody
    // sits at its keyboard, so it runs the loader by itself.
    options.line.bSevenBits = true;
    options.line.bXonXoff = true;
    options.bRunAfterTakeIn = true;
    m_pTarget = std::make_unique<CVirtualTarget>();
    std::string strError;
    if (!m_pTarget->Start(options, strError)) {
        std::fprintf(stderr, "veltrin: the virtual PC-8801 could not start: %s\n",
                     strError.c_str());
        m_nExitCode = EXIT_FAILED;
        return false;
    }
    return true;
}

bool CVeltrinApp::OpenTrace(const std::string& strFile) {
    m_pTrace = std::make_unique<CLineTraceWriter>();
    std::string strError;
    if (!m_pTrace->Open(PathFromUtf8(strFile), strError)) {
        std::fprintf(stderr, "veltrin: %s\n", strError.c_str());
        m_nExitCode = EXIT_USAGE;
        return false;
    }
    m_pSerialPort->SetTrace(m_pTrace.get());
    m_pView->SetTraceFailureSource([pTrace = m_pTrace.get()] { return pTrace->GetFailure(); });
    return true;
}

void CVeltrinApp::OnAppAbout() {
    CAboutDlg dlg(m_pMainWnd.get());
    dlg.DoModal();
}
