#pragma once
// The desktop application's command line as Qt's parser reads it: the
// options and their help, in one place for the start-up and for --help and
// --version, which are answered before any display is needed.

#include <QCommandLineOption>
#include <QCommandLineParser>

struct CAppCommandLine {
    CAppCommandLine();

    QCommandLineParser m_parser;
    QCommandLineOption m_helpOption;
    QCommandLineOption m_versionOption;
    QCommandLineOption m_deviceOption;
    QCommandLineOption m_baudOption;
    QCommandLineOption m_simulateOption;
    QCommandLineOption m_documentsOption;
    QCommandLineOption m_traceOption;
    QCommandLineOption m_knownOption;
    QCommandLineOption m_langOption;
};

// The application's name and version as Qt reports them, for any kind of
// QCoreApplication.
void SetAppIdentity();

// With --help or --version in argv: prints the answer and ends the process
// with status 0. A QCoreApplication reads argv here, so no display is needed.
// Otherwise returns, leaving every other option and error to the start-up.
void AnswerInfoOptions(int& argc, char** argv);
