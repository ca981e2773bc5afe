// The application's start-up as a whole: the command line, Cancel at start
// ending the application, a start device that cannot be opened.

#include "MessageBoxCatcher.h"
#include "ModalDriver.h"
#include "app/MainFrame.h"
#include "app/VeltrinApp.h"
#include "loader/LoaderProgram.h"
#include "res/Resource.h"
#include "serial/CommSettingsDlg.h"
#include "sim/target/PseudoTerminal.h"
#include "sim/target/VirtualTarget.h"
#include "tests/support/TempDir.h"
#include "transfer/TransferController.h"

#include <QAction>
#include <QComboBox>
#include <QTest>

#include <algorithm>
#include <filesystem>
#include <fstream>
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
        QTest::newRow("an unknown option") << QStringList{"veltrin", "--baud=9600"};
        QTest::newRow("device without a path") << QStringList{"veltrin", "--device"};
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
        QCOMPARE(pFrame->windowTitle(), "Veltrin");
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

        pty.Close(); // the cable is pulled
        QTRY_COMPARE(messages.m_texts.size(), 1);
        QVERIFY(messages.m_texts[0].startsWith(QString::fromUtf8(PORT_FAILED_MESSAGE)));
        QVERIFY(messages.m_texts[0].contains(strSlave));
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
};

int main(int argc, char** argv) {
    CVeltrinApp app(argc, argv);
    CAppStartupTest test(app);
    return QTest::qExec(&test, argc, argv);
}

#include "AppStartupTest.moc"
