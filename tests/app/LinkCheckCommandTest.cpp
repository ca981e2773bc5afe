// The link check command of the desktop application on a scripted line: the
// dialog while it runs, the verdict shown after, its cancel, a port that
// fails meanwhile, and how it and the transfer commands exclude each other.

#include "MessageBoxCatcher.h"
#include "ModalDriver.h"
#include "ViewRig.h"
#include "desktop/LinkCheckDlg.h"
#include "res/Resource.h"
#include "serial/CommSettingsDlg.h"
#include "tests/support/LinkCheckCases.h"
#include "tests/support/ProtocolText.h"

#include <QAction>
#include <QComboBox>
#include <QPushButton>
#include <QTest>

#include <string>

namespace {

// The three commands that use the line, as the main window holds them.
struct CLineCommands {
    explicit CLineCommands(CVeltrinView& view) {
        view.SetTransferCommands(&m_send, &m_receive);
        view.SetCheckLinkCommand(&m_check);
    }
    // Send, receive, check.
    QList<bool> Enabled() const {
        return {m_send.isEnabled(), m_receive.isEnabled(), m_check.isEnabled()};
    }
    QAction m_send;
    QAction m_receive;
    QAction m_check;
};

const QList<bool> ALL_ENABLED = {true, true, true};
const QList<bool> ALL_DISABLED = {false, false, false};

// Opens the rig's port as the user who picks COM1 at 19200 bit/s.
void OpenAt19200(CViewRig& rig) {
    rig.m_port.ScriptOpens({true});
    WhenModal<CCommSettingsDlg>([](CCommSettingsDlg& dlg) {
        QComboBox* pSpeeds = dlg.GetDlgItem<QComboBox>(IDC_BAUD_RATE);
        pSpeeds->setCurrentIndex(pSpeeds->findText("19200"));
        dlg.accept();
    });
    QVERIFY(rig.m_view.OnInitialUpdate());
}

} // namespace

Q_DECLARE_METATYPE(CLinkCheckCase)

class CLinkCheckCommandTest : public QObject {
    Q_OBJECT
private slots:
    void ShowsTheVerdictOfEachAnswer_data() {
        QTest::addColumn<CLinkCheckCase>("check");
        for (const CLinkCheckCase& c : GetLinkCheckCases()) {
            QTest::newRow(c.pszName) << c;
        }
    }
    void ShowsTheVerdictOfEachAnswer() {
        QFETCH(CLinkCheckCase, check);
        CViewRig rig;
        OpenAt19200(rig);
        CLineCommands commands(rig.m_view);
        CMessageBoxCatcher messages;
        rig.m_view.SetLinkCheckSettings(ShortLinkCheck());

        commands.m_check.trigger();
        QVERIFY(rig.m_view.GetLinkCheckDlg() != nullptr);
        QVERIFY(rig.m_view.GetLinkCheckDlg()->isVisible());
        QCOMPARE(rig.m_port.TakeSent(), "ROM:0000\r\n");
        if (!check.strAnswer.empty()) {
            rig.m_port.Arrive(check.strAnswer);
        }
        if (!check.strAfterAbort.empty()) {
            std::string strSent; // the macro reads its expression once more at the end
            QTRY_COMPARE(strSent += rig.m_port.TakeSent(), "ABORT\r\n");
            rig.m_port.Arrive(check.strAfterAbort);
        }
        QTRY_COMPARE(messages.m_texts.size(), 1);
        QCOMPARE(messages.m_titles, QStringList({"Veltrin"}));
        qsizetype nAt = 0;
        for (const std::string& strPiece : check.expected) {
            const QString strExpected = QString::fromStdString(strPiece);
            const qsizetype nFound = messages.m_texts[0].indexOf(strExpected, nAt);
            QVERIFY2(nFound >= 0, qPrintable(strExpected + " in:\n" + messages.m_texts[0]));
            nAt = nFound + strExpected.size();
        }
        QVERIFY(rig.m_view.GetLinkCheckDlg() == nullptr);
        QCOMPARE(commands.Enabled(), ALL_ENABLED);
    }

    void TheCheckAndAReceiveExcludeEachOther() {
        CViewRig rig;
        rig.OpenLine();
        CLineCommands commands(rig.m_view);
        CMessageBoxCatcher messages;
        rig.m_view.SetLinkCheckSettings(ShortLinkCheck());
        QCOMPARE(commands.Enabled(), ALL_ENABLED);

        rig.m_view.ReceiveRom({0});
        rig.m_port.TakeSent();
        QCOMPARE(commands.Enabled(), ALL_DISABLED);
        commands.m_check.trigger(); // a trigger that reaches a disabled command
        QVERIFY(rig.m_view.GetLinkCheckDlg() == nullptr);
        QVERIFY(rig.m_port.TakeSent().empty());
        rig.m_port.Arrive("ABORT\r\n");
        QTRY_COMPARE(commands.Enabled(), ALL_ENABLED);

        commands.m_check.trigger();
        QVERIFY(rig.m_view.IsLineExchangeRunning());
        QCOMPARE(commands.Enabled(), ALL_DISABLED);
        QTRY_COMPARE(messages.m_texts.size(), 1); // the time-out
        QCOMPARE(commands.Enabled(), ALL_ENABLED);
    }

    void CancelEndsTheCheckWithoutAVerdict() {
        CViewRig rig;
        rig.OpenLine();
        CLineCommands commands(rig.m_view);
        CMessageBoxCatcher messages;
        CLinkCheckSettings settings = ShortLinkCheck();
        settings.dTimeoutSeconds = 0; // it would wait for ever
        rig.m_view.SetLinkCheckSettings(settings);

        commands.m_check.trigger();
        rig.m_port.Arrive(HeaderLine(0));
        QTRY_VERIFY(rig.m_view.GetLinkCheck()->GetObservation().bHeader);
        QTest::mouseClick(rig.m_view.GetLinkCheckDlg()->GetDlgItem(IDCANCEL), Qt::LeftButton);
        QTRY_VERIFY(rig.m_view.GetLinkCheckDlg() == nullptr);
        QCOMPARE(rig.m_port.TakeSent(), "ROM:0000\r\nABORT\r\n");
        QVERIFY(!rig.m_view.IsLineExchangeRunning());
        QCOMPARE(commands.Enabled(), ALL_ENABLED);
        QTest::qWait(50);
        QVERIFY(messages.m_texts.isEmpty());
    }

    void APortThatFailsIsToldWithItsCause() {
        CViewRig rig;
        rig.OpenLine();
        CLineCommands commands(rig.m_view);
        CMessageBoxCatcher messages;
        rig.m_view.SetLinkCheckSettings(ShortLinkCheck());
        commands.m_check.trigger();
        bool bAsked = false;
        WhenModal<CCommSettingsDlg>([&](CCommSettingsDlg& dlg) {
            bAsked = true;
            dlg.reject();
        });
        rig.m_port.Fail("/dev/ttyUSB0: the device has been unplugged");
        QTRY_COMPARE(messages.m_texts,
                     QStringList({QString::fromUtf8(PORT_FAILED_MESSAGE) +
                                  "\n/dev/ttyUSB0: the device has been unplugged"}));
        QVERIFY(rig.m_view.GetLinkCheckDlg() == nullptr);
        QTRY_VERIFY(bAsked);                        // another port is offered at once
        QCOMPARE(commands.Enabled(), ALL_DISABLED); // none was chosen
    }
};

QTEST_MAIN(CLinkCheckCommandTest)
#include "LinkCheckCommandTest.moc"
