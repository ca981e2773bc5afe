// The two progress dialogs: the program send polls the port's unsent count
// and ends by itself; the receive dialog only reports Cancel to the view.

#include "ModalDriver.h"
#include "ViewRig.h"
#include "desktop/ReceiveProgressDlg.h"
#include "loader/SendProgressDlg.h"
#include "res/Resource.h"
#include "serial/SerialFlags.h"
#include "serial/SerialPort.h"
#include "tests/serial/ScriptedSerialDevice.h"

#include <QProgressBar>
#include <QPushButton>
#include <QTest>

namespace {

// A port whose count of unsent bytes the test sets.
class CQueuePort : public CSerialPort {
public:
    int GetSendCount() override {
        ++m_nPolls;
        return m_nUnsent;
    }
    void ClearSendBuffer() override {
        m_nUnsent = 0;
        ++m_nClears;
    }
    int m_nUnsent = 0;
    int m_nPolls = 0;
    int m_nClears = 0;
};

// Counts the cancel events that reach a view.
class CCancelCounter : public QObject {
public:
    bool eventFilter(QObject*, QEvent* pEvent) override {
        if (pEvent->type() == WM_RECEIVE_CANCEL) {
            ++m_nCancels;
            return true;
        }
        return false;
    }
    int m_nCancels = 0;
};

QProgressBar* Bar(QDialog& dlg) {
    return static_cast<CDialog&>(dlg).GetDlgItem<QProgressBar>(IDC_PROGRESS);
}

} // namespace

class CProgressDlgTest : public QObject {
    Q_OBJECT
private slots:
    void SendBarShowsWholePerCentGoneOut_data() {
        QTest::addColumn<int>("nTotal");
        QTest::addColumn<int>("nUnsent");
        QTest::addColumn<int>("nPercent");
        QTest::newRow("1000 of 2793 still queued") << 2793 << 1000 << 64;
        QTest::newRow("nothing gone yet") << 2793 << 2793 << 0;
        QTest::newRow("one chunk gone") << 2793 << 2777 << 0;
        QTest::newRow("more queued than the text") << 2793 << 4000 << 0;
        QTest::newRow("last chunk in flight") << 2793 << 16 << 99;
    }
    void SendBarShowsWholePerCentGoneOut() {
        QFETCH(int, nTotal);
        QFETCH(int, nUnsent);
        QFETCH(int, nPercent);
        CQueuePort port;
        port.m_nUnsent = nUnsent;
        CSendProgressDlg dlg(nullptr);
        dlg.m_pPort = &port;
        dlg.m_nTotalBytes = nTotal;
        WhenModal([&](QDialog& d) {
            QVERIFY(QTest::qWaitFor([&] { return port.m_nPolls > 0; }));
            QCOMPARE(Bar(d)->value(), nPercent);
            d.reject();
        });
        dlg.DoModal();
    }

    void SendEndsWithOkWhenTheQueueHasEmptied() {
        CQueuePort port;
        port.m_nUnsent = 2793;
        CSendProgressDlg dlg(nullptr);
        dlg.m_pPort = &port;
        dlg.m_nTotalBytes = 2793;
        WhenModal([&](QDialog&) { port.m_nUnsent = 0; });
        QCOMPARE(dlg.DoModal(), IDOK);
        QCOMPARE(dlg.GetDlgItem<QProgressBar>(IDC_PROGRESS)->value(), 100);
        QCOMPARE(port.m_nClears, 0);
    }

    // A UART's driver takes the whole text at once (the line model of
    // ScriptedSerialDevice.h; a pty has no such queue): the bar must follow
    // what the line has carried, and the dialog end only once all has.
    void SendBarFollowsTheLineNotTheDriver() {
        CScriptedSerialDevice device;
        device.ModelLine();
        device.HoldAfter(1793); // the PC-8801 holds XOFF with 1000 bytes to go
        CSerialPort port(device);
        QVERIFY(
            port.OpenDevice("/dev/ttyFAKE", BAUD_9600, DATABITS_7, STOPBITS_10, PARITY_NONE, true));
        const std::string strText(2793, 'A');
        port.Send(strText.data(), static_cast<int>(strText.size()));
        CSendProgressDlg dlg(nullptr);
        dlg.m_pPort = &port;
        dlg.m_nTotalBytes = 2793;
        WhenModal([&](QDialog& d) {
            QVERIFY(QTest::qWaitFor([&] { return Bar(d)->value() == 64; }));
            device.Release();
        });
        QCOMPARE(dlg.DoModal(), IDOK);
        QCOMPARE(Bar(dlg)->value(), 100);
        QCOMPARE(device.OutputQueue(), std::size_t{0});
        QCOMPARE(device.Wire().size(), strText.size());
    }

    void SendCancelDropsTheRestOfTheQueue() {
        CQueuePort port;
        port.m_nUnsent = 1000; // a stalled line: the count does not fall
        CSendProgressDlg dlg(nullptr);
        dlg.m_pPort = &port;
        dlg.m_nTotalBytes = 2793;
        WhenModal([](QDialog& d) {
            QVERIFY(QTest::qWaitFor([&] { return Bar(d)->value() == 64; }));
            QTest::mouseClick(static_cast<CDialog&>(d).GetDlgItem(IDCANCEL), Qt::LeftButton);
        });
        QCOMPARE(dlg.DoModal(), IDCANCEL);
        QCOMPARE(port.m_nClears, 1);
        QCOMPARE(port.GetSendCount(), 0);
    }

    void ReceiveBarFollowsTheBytes_data() {
        QTest::addColumn<int>("nTotal");
        QTest::addColumn<int>("nBytes");
        QTest::addColumn<int>("nPercent");
        QTest::newRow("first kanji block of 16") << 131072 << 8192 << 6;
        QTest::newRow("start") << 368640 << 0 << 0;
        QTest::newRow("all 45 blocks") << 368640 << 368640 << 100;
        QTest::newRow("past the mark is held at 100") << 8192 << 9000 << 100;
    }
    void ReceiveBarFollowsTheBytes() {
        QFETCH(int, nTotal);
        QFETCH(int, nBytes);
        QFETCH(int, nPercent);
        CViewRig rig;
        CReceiveProgressDlg dlg(&rig.m_view);
        dlg.m_nTotalBytes = nTotal;
        dlg.SetProgress(nBytes);
        QCOMPARE(dlg.GetDlgItem<QProgressBar>(IDC_PROGRESS)->value(), nPercent);
    }

    void ReceiveCancelIsPostedAndTheDialogStays_data() {
        QTest::addColumn<QString>("strHow");
        QTest::newRow("ちうし") << "button";
        QTest::newRow("Esc") << "Esc";
        QTest::newRow("close box") << "close";
    }
    void ReceiveCancelIsPostedAndTheDialogStays() {
        QFETCH(QString, strHow);
        CViewRig rig;
        CCancelCounter counter;
        rig.m_view.installEventFilter(&counter);
        CReceiveProgressDlg dlg(&rig.m_view);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        if (strHow == "button") {
            QTest::mouseClick(dlg.GetDlgItem(IDCANCEL), Qt::LeftButton);
        } else if (strHow == "Esc") {
            QTest::keyClick(&dlg, Qt::Key_Escape);
        } else {
            dlg.close();
        }
        QCOMPARE(counter.m_nCancels, 0); // posted, not sent
        QVERIFY(dlg.isVisible());
        QTRY_COMPARE(counter.m_nCancels, 1);
        QVERIFY(dlg.isVisible());
    }
};

QTEST_MAIN(CProgressDlgTest)
#include "ProgressDlgTest.moc"
