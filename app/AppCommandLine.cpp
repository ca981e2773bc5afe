#include "app/AppCommandLine.h"

#include "res/QtTranslation.h"

#include "VeltrinVersion.h"

#include <QCoreApplication>

CAppCommandLine::CAppCommandLine()
    : m_helpOption(m_parser.addHelpOption()), m_versionOption(m_parser.addVersionOption()),
      m_deviceOption(QStringLiteral("device"),
                     QStringLiteral("Open the serial device PATH at start instead of asking."),
                     QStringLiteral("PATH")),
      m_baudOption(QStringLiteral("baud"),
                   QStringLiteral("Open the device given with --device at BAUD bit/s (1200, 2400, "
                                  "4800, 9600 or 19200; 9600 unless given)."),
                   QStringLiteral("BAUD")),
      m_simulateOption(QStringLiteral("simulate"),
                       QStringLiteral("Run a virtual PC-8801 in the program and offer its line "
                                      "after the serial ports.")),
      m_documentsOption(QStringLiteral("documents"),
                        QStringLiteral("Write the images and keep the blocks in the user's "
                                       "documents folder instead of the current directory.")),
      m_traceOption(QStringLiteral("trace"),
                    QStringLiteral("Write every byte of the line, both ways, with times into FILE "
                                   "(- for standard output)."),
                    QStringLiteral("FILE")),
      m_knownOption(QStringLiteral("known"),
                    QStringLiteral("Add the known dumps listed in FILE to the built-in table the "
                                   "received ROMs are identified with (may be given more than "
                                   "once)."),
                    QStringLiteral("FILE")),
      m_langOption(QStringLiteral("lang"),
                   QStringLiteral("Use LANG, ja (Japanese) or en (English), instead of the user's "
                                  "language."),
                   QStringLiteral("LANG")) {
    m_parser.setApplicationDescription(
        QStringLiteral("Copies the ROMs of a PC-8801 over a serial line into emulator image "
                       "files in the current directory (or the documents folder)."));
    for (const QCommandLineOption* pOption :
         {&m_deviceOption, &m_baudOption, &m_simulateOption, &m_documentsOption, &m_traceOption,
          &m_knownOption, &m_langOption}) {
        m_parser.addOption(*pOption);
    }
}

void SetAppIdentity() {
    QCoreApplication::setApplicationName(QStringLiteral("Veltrin"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VELTRIN_VERSION_TEXT));
}

void AnswerInfoOptions(int& argc, char** argv) {
    const QCoreApplication core(argc, argv);
    SetAppIdentity();
    InstallQtTranslation(UiLanguage::English); // the command line's words are English
    CAppCommandLine commandLine;
    if (!commandLine.m_parser.parse(QCoreApplication::arguments())) {
        return;
    }
    if (commandLine.m_parser.isSet(commandLine.m_helpOption)) {
        commandLine.m_parser.showHelp(); // exits
    }
    if (commandLine.m_parser.isSet(commandLine.m_versionOption)) {
        commandLine.m_parser.showVersion(); // exits
    }
}
