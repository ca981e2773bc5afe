// The application's start-up as a whole: the command line, Cancel at start
// ending the application, a start device that cannot be opened, the line
// trace, the language --lang chooses.

#include "MessageBoxCatcher.h"
#include "ModalDriver.h"
#include "app/MainFrame.h"
#include "app/VeltrinApp.h"
#include "desktop/VeltrinView.h"
#include "loader/LoaderProgram.h"
#include "res/QtTranslation.h"
#include "res/Resource.h"
#include "serial/CommSettingsDlg.h"
#include "sim/target/PseudoTerminal.h"
#include "sim/target/VirtualTarget.h"
#include "tests/support/ProtocolText.h"
#include "tests/support/TempDir.h"
#include "transfer/LineTrace.h"
#include "transfer/TransferController.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>

#include <unistd.h>

namespace {

int CountVisibleWindows() {
    const QWidgetList windows = QApplication::topLevelWidgets();
    return static_cast<int>(
        std::count_if(windows.begin(), windows.end(), [](QWidget* p) { return p->isVisible(); }));
}

// What has arrived on the master of a pseudo-terminal so far.
std::string ReadMaster(const CPseudoTerminal& pty) {
    char buffer[4096];
    const ssize_t nRead = ::read(pty.GetMaster(), buffer, sizeof(buffer));
    return nRead > 0 ? std::string(buffer, static_cast<std::size_t>(nRead)) : std::string();
}

std::string ReadTextFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What is written on the standard error while it lives.
class CStderrCapture {
public:
    CStderrCapture() : m_pFile(std::tmpfile()), m_nSaved(::dup(STDERR_FILENO)) {
        std::fflush(stderr);
        ::dup2(::fileno(m_pFile), STDERR_FILENO);
    }
    ~CStderrCapture() {
        Restore();
        std::fclose(m_pFile);
    }
    CStderrCapture(const CStderrCapture&) = delete;
    CStderrCapture& operator=(const CStderrCapture&) = delete;

    std::string Take() {
        Restore();
        std::rewind(m_pFile);
        std::string strText;
        for (int c = std::fgetc(m_pFile); c != EOF; c = std::fgetc(m_pFile)) {
            strText += static_cast<char>(c);
        }
        return strText;
    }

private:
    void Restore() {
        if (m_nSaved >= 0) {
            std::fflush(stderr);
            ::dup2(m_nSaved, STDERR_FILENO);
            ::close(m_nSaved);
            m_nSaved = -1;
        }
    }

    std::FILE* m_pFile;
    int m_nSaved;
};

// The current directory is a fresh one while it lives: the program writes its images there.
class CInTempDir {
public:
    CInTempDir() : m_strSaved(QDir::currentPath()) {
        QDir::setCurrent(QString::fromStdString(m_dir.Path().string()));
    }
    ~CInTempDir() { QDir::setCurrent(m_strSaved); }
    CInTempDir(const CInTempDir&) = delete;
    CInTempDir& operator=(const CInTempDir&) = delete;
    const std::filesystem::path& Path() const { return m_dir.Path(); }

private:
    CTempDir m_dir;
    QString m_strSaved;
};

// The language the other tests expect comes back when it goes.
class CJapaneseAfterwards {
public:
    CJapaneseAfterwards() = default;
    ~CJapaneseAfterwards() {
        SetResLanguage(UiLanguage::Japanese);
        InstallQtTranslation(UiLanguage::Japanese);
    }
    CJapaneseAfterwards(const CJapaneseAfterwards&) = delete;
    CJapaneseAfterwards& operator=(const CJapaneseAfterwards&) = delete;
};

void CancelTheSettings() {
    WhenModal<CCommSettingsDlg>(
        [](CCommSettingsDlg& dlg) { QTest::mouseClick(dlg.GetDlgItem(IDCANCEL), Qt::LeftButton); });
}

} // namespace

class CAppStartupTest : public QObject {
    Q_OBJECT
public:
    explicit CAppStartupTest(CVeltrinApp& app) : m_app(app) {}

private slots:
    // Each case runs in a fresh current directory, the folder of its journal,
    // and ends its run there: a fault in ending shows in the case that made it.
    void init() { m_pDir = std::make_unique<CInTempDir>(); }
    void cleanup() {
        CMessageBoxCatcher messages;
        m_app.ExitInstance();
        QCOMPARE(messages.m_texts, QStringList());
        QCOMPARE(CountVisibleWindows(), 0);
        m_pDir.reset();
    }

    void CancelAtStartEndsWithoutAMessageOrAWindow() {
        CMessageBoxCatcher messages;
        CancelTheSettings();
        QVERIFY(!m_app.InitInstance({"veltrin"}));
        QCOMPARE(m_app.GetExitCode(), 0);
        QVERIFY(messages.m_texts.isEmpty());
        QCOMPARE(CountVisibleWindows(), 0);
    }

    void AStartDeviceThatCannotBeOpenedIsNamedThenTheUserIsAsked() {
        CMessageBoxCatcher messages;
        CancelTheSettings();
        QVERIFY(!m_app.InitInstance({"veltrin", "--device", "/nonexistent/ttyX"}));
        QCOMPARE(messages.m_texts.size(), 1);
        QVERIFY(messages.m_texts[0].startsWith("指定されたポートは使えまへんがな(;_;)\n"));
        QVERIFY(messages.m_texts[0].contains("/nonexistent/ttyX"));
        QCOMPARE(CountVisibleWindows(), 0);
    }

    void ArgumentsItDoesNotKnowAreAUsageError_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("a file name") << QStringList{"veltrin", "N88.ROM"};
        QTest::newRow("an unknown option") << QStringList{"veltrin", "--speed=9600"};
        QTest::newRow("a speed not offered") << QStringList{"veltrin", "--baud", "9601"};
        QTest::newRow("baud without a value") << QStringList{"veltrin", "--baud"};
        QTest::newRow("device without a path") << QStringList{"veltrin", "--device"};
        QTest::newRow("a language it does not speak") << QStringList{"veltrin", "--lang", "de"};
        QTest::newRow("a locale name for a language") << QStringList{"veltrin", "--lang=ja_JP"};
        QTest::newRow("lang without a value") << QStringList{"veltrin", "--lang"};
    }
    void ArgumentsItDoesNotKnowAreAUsageError() {
        QFETCH(QStringList, arguments);
        QVERIFY(!m_app.InitInstance(arguments));
        QCOMPARE(m_app.GetExitCode(), 2);
        QCOMPARE(CountVisibleWindows(), 0);
    }

    // A table of known dumps that cannot be used ends the start as a usage
    // error, before any port is opened or asked for.
    void AKnownTableThatCannotBeUsedIsAUsageError_data() {
        QTest::addColumn<QString>("strContent"); // empty: no such file
        QTest::addColumn<bool>("bFolder");
        QTest::newRow("no such file") << QString() << false;
        QTest::newRow("a folder") << QString() << true;
        QTest::newRow("a line that is not a row") << QStringLiteral("alpha\tAlpha PC\n") << false;
    }
    void AKnownTableThatCannotBeUsedIsAUsageError() {
        QFETCH(QString, strContent);
        QFETCH(bool, bFolder);
        CTempDir dir;
        const std::filesystem::path known = dir.Path() / "known.tsv";
        if (bFolder) {
            std::filesystem::create_directory(known);
        } else if (!strContent.isEmpty()) {
            std::ofstream(known) << strContent.toStdString();
        }
        CMessageBoxCatcher messages;
        QVERIFY(!m_app.InitInstance({"veltrin", "--known", QString::fromStdString(known.string()),
                                     "--device", "/dev/null"}));
        QCOMPARE(m_app.GetExitCode(), 2);
        QVERIFY(messages.m_texts.isEmpty());
        QCOMPARE(CountVisibleWindows(), 0);
    }

    // With a real port on a pseudo-terminal: the window shows, the loader
    // text goes out, and a line that goes away is reported.
    void StartsOnTheGivenDeviceAndReportsItsLoss() {
        CPseudoTerminal pty;
        std::string strError;
        QVERIFY2(pty.Open(strError), strError.c_str());
        const QString strSlave = QString::fromStdString(pty.GetSlavePath());
        CMessageBoxCatcher messages;
        QVERIFY(m_app.InitInstance({"veltrin", "--device", strSlave}));
        CMainFrame* pFrame = m_app.GetMainWnd();
        QVERIFY(pFrame->isVisible());
        // The title names the output folder, the current one by default.
        QCOMPARE(pFrame->windowTitle(),
                 QString::fromStdString(std::filesystem::current_path().string()) + " - Veltrin");
        QVERIFY(messages.m_texts.isEmpty());

        pFrame->GetCommand(ID_SEND_PROGRAM)->trigger(); // ends once the text has gone out
        const std::string_view text = GetLoaderText();
        const auto nLength = static_cast<std::size_t>(GetLoaderSendLength(text));
        std::string strReceived;
        QVERIFY(QTest::qWaitFor([&] {
            strReceived += ReadMaster(pty);
            return strReceived.size() >= nLength;
        }));
        QCOMPARE(strReceived, std::string(text.substr(0, nLength)));
        // The guide around the send: the choice of loader (the catcher's No keeps
        // the standard one), its steps, then what comes next.
        QCOMPARE(messages.m_texts.size(), 3);
        QVERIFY(
            messages.m_texts[0].startsWith(QString::fromUtf8("速いローダーを送るでおさるか？")));
        QVERIFY(
            messages.m_texts[1].startsWith(QString::fromUtf8("PC-8801で次のようにするでおさる")));
        QVERIFY(messages.m_texts[2].startsWith(QString::fromUtf8("プログラムを送ったでおさる")));
        messages.m_texts.clear();

        CancelTheSettings(); // the offer of another port, declined
        pty.Close();         // the cable is pulled
        QTRY_COMPARE(messages.m_texts.size(), 1);
        QVERIFY(messages.m_texts[0].startsWith(QString::fromUtf8(PORT_FAILED_MESSAGE)));
        QVERIFY(messages.m_texts[0].contains(strSlave));
        QTRY_VERIFY(!pFrame->GetCommand(ID_RECEIVE_ROM)->isEnabled());
        QVERIFY(pFrame->GetCommand(ID_COMM_SETTINGS)->isEnabled());
    }

    // --lang sets the words of the program's own windows, of Qt's buttons and
    // of the core's messages; the next start may choose the other language.
    void LangChoosesTheLanguageOfEveryText_data() {
        QTest::addColumn<QString>("strLang");
        QTest::addColumn<QString>("strFileMenu");
        QTest::addColumn<QString>("strIdle");
        QTest::addColumn<QString>("strYes");
        QTest::addColumn<QString>("strPortLost");
        QTest::newRow("English") << "en"
                                 << "&File"
                                 << "Ready"
                                 << "&Yes"
                                 << "Error: the port can no longer be used.\n";
        QTest::newRow("Japanese") << "ja"
                                  << "ファイル(&F)"
                                  << "ﾚﾃﾞｨ"
                                  << "はい(&Y)"
                                  << "エラー：ポートが使えなくなったでおさる\n";
    }
    void LangChoosesTheLanguageOfEveryText() {
        QFETCH(QString, strLang);
        QFETCH(QString, strFileMenu);
        QFETCH(QString, strIdle);
        QFETCH(QString, strYes);
        QFETCH(QString, strPortLost);
        CPseudoTerminal pty;
        std::string strError;
        QVERIFY2(pty.Open(strError), strError.c_str());
        CMessageBoxCatcher messages;
        const CJapaneseAfterwards japaneseAfterwards;
        QVERIFY(m_app.InitInstance({"veltrin", "--lang", strLang, "--device",
                                    QString::fromStdString(pty.GetSlavePath())}));
        CMainFrame* pFrame = m_app.GetMainWnd();
        QCOMPARE(pFrame->menuBar()->actions().front()->text(), strFileMenu);
        QStringList statusTexts;
        for (const QLabel* pLabel : pFrame->statusBar()->findChildren<QLabel*>()) {
            statusTexts.append(pLabel->text());
        }
        QVERIFY2(statusTexts.contains(strIdle), qPrintable(statusTexts.join(',')));
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "&Yes"), strYes);

        CancelTheSettings(); // the offer of another port, declined
        pty.Close();         // the cable is pulled
        QTRY_COMPARE(messages.m_texts.size(), 1);
        QVERIFY2(messages.m_texts[0].startsWith(strPortLost), qPrintable(messages.m_texts[0]));
    }

    // The PC's side of a receive on a pseudo-terminal, the test playing the
    // PC-8801: the trace holds the request and every line of the block.
    void TraceHoldsTheRequestAndTheBlock() {
        CPseudoTerminal pty;
        std::string strError;
        QVERIFY2(pty.Open(strError), strError.c_str());
        const CInTempDir& dir = *m_pDir;
        const std::filesystem::path trace = dir.Path() / "line.trace";
        CMessageBoxCatcher messages;
        QVERIFY(
            m_app.InitInstance({"veltrin", "--device", QString::fromStdString(pty.GetSlavePath()),
                                "--trace", QString::fromStdString(trace.string())}));
        auto* pView = static_cast<CVeltrinView*>(m_app.GetMainWnd()->centralWidget());

        constexpr RomBlockCode FONT_BLOCK = 0x0700;
        pView->ReceiveRom({10}); // "PC88.FNT": one block
        // The fast request goes unanswered, as the standard loader leaves it.
        const std::string strRequest = "FAST:0700\r\n" + HeaderLine(FONT_BLOCK);
        std::string strReceived;
        QVERIFY(QTest::qWaitFor([&] {
            strReceived += ReadMaster(pty);
            return strReceived.size() >= strRequest.size();
        }));
        QCOMPARE(strReceived, strRequest);
        const std::string strAnswer = BlockText(FONT_BLOCK);
        // The terminal takes the block in parts as the program reads them.
        std::size_t nWritten = 0;
        QVERIFY(QTest::qWaitFor([&] {
            const ssize_t n =
                ::write(pty.GetMaster(), strAnswer.data() + nWritten, strAnswer.size() - nWritten);
            nWritten += n > 0 ? static_cast<std::size_t>(n) : 0;
            return nWritten == strAnswer.size();
        }));
        QTRY_COMPARE(messages.m_texts,
                     QStringList{QString::fromUtf8(TRANSFER_COMPLETE_MESSAGE) + "\n" +
                                 QString::fromStdString(std::filesystem::current_path().string()) +
                                 " に書き出したでおさる:\n  PC88.FNT"});

        std::vector<CTraceBurst> bursts;
        std::size_t nCutLine = 0;
        QVERIFY2(ParseLineTrace(ReadTextFile(trace), bursts, nCutLine, strError), strError.c_str());
        QCOMPARE(nCutLine, 0u);
        std::string strSent;
        std::string strTraced;
        for (const CTraceBurst& burst : bursts) {
            (burst.nDirection == TraceDirection::Sent ? strSent : strTraced)
                .append(burst.bytes.begin(), burst.bytes.end());
        }
        QCOMPARE(strSent, strRequest);
        QCOMPARE(strTraced, strAnswer);
    }

    void ARefusedDeviceLeavesNoTrace() {
        const CInTempDir& dir = *m_pDir;
        const std::filesystem::path trace = dir.Path() / "line.trace";
        CMessageBoxCatcher messages;
        CancelTheSettings();
        QVERIFY(!m_app.InitInstance({"veltrin", "--device", "/nonexistent/ttyX", "--trace",
                                     QString::fromStdString(trace.string())}));
        QCOMPARE(messages.m_texts.size(), 1);
        QVERIFY(!std::filesystem::exists(trace));
    }

    void ATraceThatCannotBeWrittenIsAUsageErrorNamingItsFile_data() {
        QTest::addColumn<QString>("subPath");
        QTest::addColumn<QString>("cause");
        QTest::newRow("in a missing folder") << "missing/line.trace"
                                             << "No such file or directory";
        QTest::newRow("a folder") << "."
                                  << "Is a directory";
    }
    void ATraceThatCannotBeWrittenIsAUsageErrorNamingItsFile() {
        QFETCH(QString, subPath);
        QFETCH(QString, cause);
        CPseudoTerminal pty;
        std::string strError;
        QVERIFY2(pty.Open(strError), strError.c_str());
        CTempDir dir;
        const QString strTrace = QString::fromStdString(dir.Path().string()) + "/" + subPath;
        CMessageBoxCatcher messages;
        CStderrCapture stderrText;
        QVERIFY(
            !m_app.InitInstance({"veltrin", "--device", QString::fromStdString(pty.GetSlavePath()),
                                 "--trace", strTrace}));
        const QString strMessage = QString::fromStdString(stderrText.Take());
        QCOMPARE(m_app.GetExitCode(), 2);
        QVERIFY2(strMessage.startsWith("veltrin: ") && strMessage.contains(strTrace) &&
                     strMessage.contains(cause),
                 qPrintable(strMessage));
        QVERIFY(messages.m_texts.isEmpty());
        QCOMPARE(CountVisibleWindows(), 0);
    }

    // The trace empties its file: never the kept blocks or an image file of
    // the folder the images go to, whatever name reaches them.
    void ATraceOverTheJournalOrAnImageIsRefusedAndLeavesItAlone_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("what");
        QTest::newRow("the journal") << ".veltrin-blocks"
                                     << "the file of the blocks kept";
        QTest::newRow("an image") << "N88.ROM"
                                  << "the image file N88.ROM";
        QTest::newRow("an image by a longer name") << "sub/../DISK.ROM"
                                                   << "the image file DISK.ROM";
    }
    void ATraceOverTheJournalOrAnImageIsRefusedAndLeavesItAlone() {
        QFETCH(QString, name);
        QFETCH(QString, what);
        const CInTempDir& dir = *m_pDir;
        std::filesystem::create_directory(dir.Path() / "sub");
        const std::filesystem::path target =
            std::filesystem::weakly_canonical(dir.Path() / name.toStdString());
        std::ofstream(target, std::ios::binary) << "kept";
        CStderrCapture stderrText;
        QVERIFY(!m_app.InitInstance({"veltrin", "--device", "/nonexistent/ttyX", "--trace", name}));
        const QString strMessage = QString::fromStdString(stderrText.Take());
        QCOMPARE(m_app.GetExitCode(), 2);
        QVERIFY2(strMessage.startsWith("veltrin: --trace " + name) && strMessage.contains(what),
                 qPrintable(strMessage));
        QCOMPARE(ReadTextFile(target), std::string("kept"));
        QCOMPARE(CountVisibleWindows(), 0);
    }

    void SimulateOffersTheVirtualLineLast() {
        QString strLast;
        WhenModal<CCommSettingsDlg>([&](CCommSettingsDlg& dlg) {
            auto* pPorts = dlg.GetDlgItem<QComboBox>(IDC_PORT);
            strLast = pPorts->itemText(pPorts->count() - 1);
            pPorts->setCurrentIndex(pPorts->count() - 1);
            QTest::mouseClick(dlg.GetDlgItem(IDOK), Qt::LeftButton);
        });
        QVERIFY(m_app.InitInstance({"veltrin", "--simulate"}));
        QVERIFY(m_app.GetVirtualTarget() != nullptr);
        const QString strLine = QString::fromStdString(m_app.GetVirtualTarget()->GetLinePath());
        QCOMPARE(strLast, "仮想PC-8801 (" + strLine + ")");
        QVERIFY(m_app.GetMainWnd()->isVisible());
    }

private:
    CVeltrinApp& m_app;
    std::unique_ptr<CInTempDir> m_pDir;
};

int main(int argc, char** argv) {
    CVeltrinApp app(argc, argv);
    CAppStartupTest test(app);
    return QTest::qExec(&test, argc, argv);
}

#include "AppStartupTest.moc"
