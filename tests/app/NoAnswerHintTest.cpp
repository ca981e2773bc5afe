// The hint in the main window's status bar when a receive hears nothing:
// shown after the silence, not while bytes flow, gone when bytes come or the
// receive ends; no timer outside a receive. The view's clock is the test's,
// and the silence timer is made to fire at once where the test says.

#include "app/MainFrame.h"
#include "desktop/ReceiveProgressDlg.h"
#include "desktop/VeltrinView.h"
#include "res/Resource.h"
#include "rom/VeltrinDoc.h"
#include "tests/support/ProtocolText.h"
#include "tests/support/ScriptedSerialPort.h"
#include "tests/support/TempDir.h"

#include <QLabel>
#include <QSignalSpy>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTest>

using namespace std::chrono_literals;

namespace {

using Clock = CSilenceWatch::Clock;

constexpr RomFileType N88_ROM = 0;
constexpr RomBlockCode N88_FIRST_BLOCK = 0x0000;

// Written out: an empty or changed hint must fail here.
QString NoAnswerText() {
    return QStringLiteral(
        u"応答なしでおさる。速度とローダーを確かめ、回線のチェックをするでおさる");
}

// The hint of a line that stopped part-way through the block.
QString StalledText() {
    return QStringLiteral(u"ローダーの行が途中で止まったでおさる。PC-8801の画面を見るでおさる");
}

// The main window with the view over a scripted port, on the test's clock.
struct CFramedViewRig {
    CFramedViewRig() {
        m_doc.SetOutputDirectory(m_dir.Path());
        m_pView = new CVeltrinView(m_doc, m_port);
        m_frame.setCentralWidget(m_pView);
        m_pView->SetClock([this] { return m_now; });
        m_pView->SetLoaderProbe(false); // the scripts answer "ROM:" requests
        m_port.ScriptOpens({true});
        m_pView->SetStartDevice("/dev/ttyTEST");
        m_pView->OpenPortAtStart();
        m_frame.show();
    }
    QString StatusText() const { return m_frame.statusBar()->currentMessage(); }
    QTimer& Timer() const { return m_pView->GetSilenceTimer(); }
    // The silence timer fires now, at the test clock's time.
    void FireTimer() const {
        QSignalSpy fired(&Timer(), &QTimer::timeout);
        Timer().start(0);
        QTRY_COMPARE(fired.count(), 1);
    }
    // Bytes from the line, handled by the view.
    void Arrive(const std::string& strBytes) {
        m_port.Arrive(strBytes);
        QCoreApplication::sendPostedEvents(m_pView, WM_SERIAL_RECEIVED);
    }

    Clock::time_point m_now = Clock::time_point() + 1h;
    CTempDir m_dir;
    CVeltrinDoc m_doc;
    CScriptedSerialPort m_port;
    CMainFrame m_frame; // owns the view, which lets the port go first
    CVeltrinView* m_pView = nullptr;
};

} // namespace

class CNoAnswerHintTest : public QObject {
    Q_OBJECT
private slots:
    void TheHintShowsAfterTheSilenceAndGoesWhenBytesCome() {
        CFramedViewRig rig;
        QVERIFY(!rig.Timer().isActive()); // nothing to watch before a receive
        rig.m_pView->ReceiveRom({N88_ROM});
        QVERIFY(rig.Timer().isActive());
        QCOMPARE(rig.Timer().intervalAsDuration(), NO_ANSWER_DELAY);

        rig.m_now += NO_ANSWER_DELAY - 1s;
        rig.FireTimer(); // early: armed again for the rest
        QVERIFY(rig.StatusText().isEmpty());
        QCOMPARE(rig.Timer().intervalAsDuration(), 1s);

        rig.m_now += 1s;
        rig.FireTimer();
        QCOMPARE(rig.StatusText(), NoAnswerText());
        QVERIFY(!rig.Timer().isActive()); // no polling while it shows
        // Nothing closed: the receive still waits.
        QVERIFY(rig.m_pView->GetProgressDlg() != nullptr);
        QVERIFY(rig.m_pView->GetProgressDlg()->isVisible());

        rig.m_now += 1min;
        rig.Arrive(HeaderLine(N88_FIRST_BLOCK));
        QVERIFY(rig.StatusText().isEmpty());
        QCOMPARE(rig.Timer().intervalAsDuration(), NO_ANSWER_DELAY);
    }

    void NoHintWhileBytesFlow() {
        CFramedViewRig rig;
        rig.m_pView->ReceiveRom({N88_ROM});
        const ByteVector block = PatternBlock(N88_FIRST_BLOCK);
        rig.m_now += 3s;
        rig.Arrive(HeaderLine(N88_FIRST_BLOCK));
        rig.m_now += 3s;
        rig.Arrive(DataLines(block, 0, 16));
        // The timer armed at the request fires 6 s after it; the silence began at the last line.
        rig.FireTimer();
        QVERIFY(rig.StatusText().isEmpty());
        QCOMPARE(rig.Timer().intervalAsDuration(), NO_ANSWER_DELAY);

        rig.m_now += NO_ANSWER_DELAY;
        rig.FireTimer();
        QCOMPARE(rig.StatusText(), StalledText());
    }

    void EndingTheReceiveTakesTheHintAway() {
        CFramedViewRig rig;
        rig.m_pView->ReceiveRom({N88_ROM});
        rig.m_now += NO_ANSWER_DELAY;
        rig.FireTimer();
        QCOMPARE(rig.StatusText(), NoAnswerText());

        QTest::keyClick(rig.m_pView->GetProgressDlg(), Qt::Key_Escape); // the user cancels
        QTRY_VERIFY(rig.m_pView->GetProgressDlg() == nullptr);
        QVERIFY(rig.StatusText().isEmpty());
        QVERIFY(!rig.Timer().isActive());
        // A menu prompt that comes and goes does not bring it back.
        QStatusTipEvent prompt(QStringLiteral("prompt"));
        QCoreApplication::sendEvent(&rig.m_frame, &prompt);
        QStatusTipEvent noPrompt{QString()};
        QCoreApplication::sendEvent(&rig.m_frame, &noPrompt);
        QVERIFY(rig.StatusText().isEmpty());
    }

    // The progress window says so too, and its button, shown only then,
    // ends the receive with an "ABORT" before the link check takes the line.
    void TheProgressWindowOffersTheLinkCheckAfterTheSilence() {
        CFramedViewRig rig;
        rig.m_pView->ReceiveRom({N88_ROM});
        rig.m_port.TakeSent();
        QWidget* pButton = rig.m_pView->GetProgressDlg()->GetDlgItem(IDC_CHECK_LINE);
        QVERIFY(pButton != nullptr);
        QVERIFY(!pButton->isVisible());
        rig.m_now += NO_ANSWER_DELAY;
        rig.FireTimer();
        QVERIFY(pButton->isVisible());
        QCOMPARE(rig.m_pView->GetProgressDlg()->GetDlgItem<QLabel>(IDC_SILENCE)->text(),
                 QStringLiteral(u"しばらく何も届かないでおさる。回線をチェックするでおさるか？"));
        QCOMPARE(rig.StatusText(), NoAnswerText()); // the status bar's hint stays

        QTest::mouseClick(pButton, Qt::LeftButton);
        QTRY_VERIFY(rig.m_pView->GetProgressDlg() == nullptr);
        QVERIFY(rig.m_pView->GetLinkCheckDlg() != nullptr);
        QVERIFY(rig.m_pView->IsLineExchangeRunning());
        const std::string strSent = rig.m_port.TakeSent();
        QVERIFY2(strSent.starts_with("ABORT\r\n") && strSent.size() > 7, strSent.c_str());
        rig.m_pView->CancelLineExchange();
    }

    // Moving over the menu shows each item's prompt and clears it after.
    void TheHintComesBackAfterAMenuPrompt() {
        CFramedViewRig rig;
        rig.m_pView->ReceiveRom({N88_ROM});
        rig.m_now += NO_ANSWER_DELAY;
        rig.FireTimer();

        QStatusTipEvent prompt(QStringLiteral("prompt"));
        QCoreApplication::sendEvent(&rig.m_frame, &prompt);
        QCOMPARE(rig.StatusText(), "prompt");
        QStatusTipEvent noPrompt{QString()};
        QCoreApplication::sendEvent(&rig.m_frame, &noPrompt);
        QCOMPARE(rig.StatusText(), NoAnswerText());
    }
};

QTEST_MAIN(CNoAnswerHintTest)

#include "NoAnswerHintTest.moc"
