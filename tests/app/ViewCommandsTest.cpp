// The view's commands and start-up: opening the port (asking again until it
// opens), the two transfer commands and their enabling, the messages of a
// transfer's end and of a lost device, and a check that has the line.

#include "MessageBoxCatcher.h"
#include "ModalDriver.h"
#include "ViewRig.h"
#include "desktop/ReceiveProgressDlg.h"
#include "dump/LinkCheck.h"
#include "loader/LoaderProgram.h"
#include "res/Resource.h"
#include "res/StringTable.h"
#include "serial/CommSettingsDlg.h"
#include "serial/SerialLine.h"
#include "tests/support/ProtocolText.h"
#include "tests/support/TransferFailureCases.h"

#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QListWidget>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

// The two commands as the main window holds them.
struct CCommands {
    explicit CCommands(CVeltrinView& view) { view.SetTransferCommands(&m_send, &m_receive); }
    bool BothEnabled() const { return m_send.isEnabled() && m_receive.isEnabled(); }
    bool BothDisabled() const { return !m_send.isEnabled() && !m_receive.isEnabled(); }
    QAction m_send;
    QAction m_receive;
};

void ClickDlgButton(CDialog& dlg, int nId) {
    QTest::mouseClick(dlg.GetDlgItem(nId), Qt::LeftButton);
}

// The send's question whether to send the fast loader instead of the standard one.
QString LoaderChoiceText() {
    return QString::fromStdString(LoadResString(IDS_SEND_FAST_LOADER));
}

} // namespace

class CViewCommandsTest : public QObject {
    Q_OBJECT
private slots:
    void StartUpAsksAgainUntilThePortOpens() {
        CViewRig rig;
        CMessageBoxCatcher messages;
        rig.m_port.ScriptOpens({false, true});
        WhenModal<CCommSettingsDlg>([](CCommSettingsDlg& first) {
            WhenModal<CCommSettingsDlg>([](CCommSettingsDlg& dlg) {
                // A fresh dialog: the first one's choice is not remembered.
                QCOMPARE(dlg.GetDlgItem<QComboBox>(IDC_PORT)->currentText(), "COM1");
                QCOMPARE(dlg.GetDlgItem<QComboBox>(IDC_BAUD_RATE)->currentText(), "9600");
                dlg.GetDlgItem<QComboBox>(IDC_PORT)->setCurrentIndex(2);
                dlg.GetDlgItem<QComboBox>(IDC_BAUD_RATE)->setCurrentIndex(4);
                ClickDlgButton(dlg, IDOK);
            });
            first.GetDlgItem<QComboBox>(IDC_PORT)->setCurrentIndex(1);
            ClickDlgButton(first, IDOK);
        });
        QVERIFY(rig.m_view.OnInitialUpdate());

        QCOMPARE(messages.m_texts, QStringList({"指定されたポートは使えまへんがな(;_;)\n"
                                                "/dev/ttyS1: No such file or directory"}));
        QCOMPARE(messages.m_titles, QStringList({"Veltrin"}));
        QCOMPARE(rig.m_port.m_opens.size(), 2u);
        QCOMPARE(rig.m_port.m_opens[0].nPort, 2);
        QCOMPARE(rig.m_port.m_opens[0].baudRate, BAUD_9600);
        const CScriptedSerialPort::COpenCall& open = rig.m_port.m_opens[1];
        QCOMPARE(open.nPort, 3);
        QCOMPARE(open.baudRate, BAUD_19200);
        QCOMPARE(open.dataBits, DATABITS_7);
        QCOMPARE(open.stopBits, STOPBITS_10);
        QCOMPARE(open.parity, PARITY_NONE);
        QVERIFY(open.bXonXoff);
    }

    // The dialog's speed texts and the port's speed table are kept apart:
    // each row must open the line at the speed its text names.
    void EverySpeedRowOpensTheSpeedItNames() {
        int nRows = 0;
        for (int nRow = 0; nRow == 0 || nRow < nRows; ++nRow) {
            CViewRig rig;
            rig.m_port.ScriptOpens({true});
            std::string strText;
            WhenModal<CCommSettingsDlg>([&](CCommSettingsDlg& dlg) {
                QComboBox* pSpeeds = dlg.GetDlgItem<QComboBox>(IDC_BAUD_RATE);
                nRows = pSpeeds->count();
                pSpeeds->setCurrentIndex(nRow);
                strText = pSpeeds->currentText().toStdString();
                ClickDlgButton(dlg, IDOK);
            });
            QVERIFY(rig.m_view.OnInitialUpdate());
            QCOMPARE(rig.m_port.m_opens.size(), 1u);
            QCOMPARE(rig.m_port.m_opens[0].baudRate, GetBaudFlag(std::stoi(strText)).value_or(0));
        }
        QCOMPARE(nRows, static_cast<int>(std::size(LINE_SPEEDS)));
    }

    void CancelAtStartEndsWithoutAMessage() {
        CViewRig rig;
        CMessageBoxCatcher messages;
        WhenModal<CDialog>([](CDialog& dlg) { ClickDlgButton(dlg, IDCANCEL); });
        QVERIFY(!rig.m_view.OnInitialUpdate());
        QVERIFY(messages.m_texts.isEmpty());
        QVERIFY(rig.m_port.m_opens.empty());
    }

    void OtherDevicesAreOpenedByTheirPath() {
        CViewRig rig;
        rig.m_port.ScriptOpens({true});
        rig.m_view.SetOtherPorts({{"ttyUSB0", "/dev/ttyUSB0"}, {"ttyACM0", "/dev/ttyACM0"}});
        WhenModal<CDialog>([](CDialog& dlg) {
            auto* pPort = dlg.GetDlgItem<QComboBox>(IDC_PORT);
            QCOMPARE(pPort->itemText(5), "ttyACM0");
            pPort->setCurrentIndex(5);
            ClickDlgButton(dlg, IDOK);
        });
        QVERIFY(rig.m_view.OnInitialUpdate());
        QCOMPARE(rig.m_port.m_opens.size(), 1u);
        QCOMPARE(rig.m_port.m_opens[0].strDevice, "/dev/ttyACM0");
        QCOMPARE(rig.m_port.m_opens[0].baudRate, BAUD_9600);
    }

    void StartDeviceOpensWithoutAsking() {
        CViewRig rig;
        CMessageBoxCatcher messages;
        rig.m_port.ScriptOpens({true});
        rig.m_view.SetStartDevice("/dev/pts/7");
        QVERIFY(rig.m_view.OnInitialUpdate());
        QVERIFY(messages.m_texts.isEmpty());
        QCOMPARE(rig.m_port.m_opens.size(), 1u);
        QCOMPARE(rig.m_port.m_opens[0].strDevice, "/dev/pts/7");
        QCOMPARE(rig.m_port.m_opens[0].dataBits, DATABITS_7);
        QVERIFY(rig.m_port.m_opens[0].bXonXoff);
    }

    void AStartDeviceThatFailsIsReportedThenAsked() {
        CViewRig rig;
        CMessageBoxCatcher messages;
        rig.m_port.ScriptOpens({false, true});
        rig.m_view.SetStartDevice("/dev/gone");
        WhenModal<CDialog>([](CDialog& dlg) { ClickDlgButton(dlg, IDOK); });
        QVERIFY(rig.m_view.OnInitialUpdate());
        QCOMPARE(messages.m_texts, QStringList({"指定されたポートは使えまへんがな(;_;)\n"
                                                "/dev/gone: No such file or directory"}));
        QCOMPARE(rig.m_port.m_opens.at(1).nPort, 1);
    }

    void CommandsAreDisabledExactlyWhileAReceiveRuns() {
        CViewRig rig;
        rig.OpenLine();
        CCommands commands(rig.m_view);
        QVERIFY(commands.BothEnabled());

        rig.m_view.ReceiveRom({0});
        QVERIFY(rig.m_view.GetProgressDlg() != nullptr);
        QVERIFY(rig.m_view.GetProgressDlg()->isVisible());
        QVERIFY(commands.BothDisabled());
        rig.m_port.Arrive("ABORT\r\n"); // the target gives up
        QTRY_VERIFY(rig.m_view.GetProgressDlg() == nullptr);
        QVERIFY(commands.BothEnabled());

        rig.m_view.ReceiveRom({0});
        QVERIFY(commands.BothDisabled());
        QTest::keyClick(rig.m_view.GetProgressDlg(), Qt::Key_Escape); // the user cancels
        QTRY_VERIFY(rig.m_view.GetProgressDlg() == nullptr);
        QVERIFY(commands.BothEnabled());
    }

    // A check has the line to itself: the port's bytes and failure go to it,
    // not to the receive (no message of a transfer), its timer ends it, and the
    // transfer commands wait until it is over.
    void ALineExchangeHasTheLineUntilItIsOver() {
        CViewRig rig;
        rig.OpenLine();
        CCommands commands(rig.m_view);
        CMessageBoxCatcher messages;
        CLinkCheckSettings settings;
        settings.dTimeoutSeconds = 0.2;
        settings.readModemLines = [](int) { return CModemLineReading{}; };

        CLinkCheck silent(rig.m_port, settings);
        int nOver = 0;
        rig.m_view.StartLineExchange(silent, [&] { ++nOver; });
        QCOMPARE(rig.m_port.TakeSent(), "ROM:0000\r\n");
        QVERIFY(rig.m_view.IsLineExchangeRunning());
        QVERIFY(commands.BothDisabled());
        QTRY_COMPARE(nOver, 1); // woken by its timer: nothing came
        QCOMPARE(silent.GetResult().diagnosis.nVerdict, LinkVerdict::NoAnswer);
        QVERIFY(commands.BothEnabled());

        CLinkCheck garbled(rig.m_port, settings);
        rig.m_view.StartLineExchange(garbled, [&] { ++nOver; });
        rig.m_port.Arrive("\x9e\x7f garbage\r\n");
        QTRY_VERIFY(garbled.GetObservation().nBytes > 0);
        bool bAsked = false;
        WhenModal<CCommSettingsDlg>([&](CCommSettingsDlg& dlg) {
            bAsked = true;
            dlg.reject();
        });
        rig.m_port.Fail("/dev/ttyUSB0: the device has been unplugged");
        QTRY_COMPARE(nOver, 2);
        QCOMPARE(garbled.GetResult().nEnd, LinkCheckEnd::PortFailed);
        QVERIFY(messages.m_texts.isEmpty());
        QTRY_VERIFY(bAsked);              // another port is offered at once
        QVERIFY(commands.BothDisabled()); // none was chosen
    }

    void ACancelledLineExchangeEndsAtOnce() {
        CViewRig rig;
        rig.OpenLine();
        CLinkCheckSettings settings;
        settings.dTimeoutSeconds = 0; // it would wait for ever
        CLinkCheck check(rig.m_port, settings);
        bool bOver = false;
        rig.m_view.StartLineExchange(check, [&] { bOver = true; });
        rig.m_view.CancelLineExchange();
        QVERIFY(bOver);
        QCOMPARE(check.GetResult().nEnd, LinkCheckEnd::Cancelled);
        QCOMPARE(rig.m_port.TakeSent(), "ROM:0000\r\nABORT\r\n");
        QVERIFY(!rig.m_view.IsLineExchangeRunning());
    }

    void ReceiveCommandRequestsWhatTheSelectionNeeds() {
        CViewRig rig;
        rig.OpenLine();
        CCommands commands(rig.m_view);
        WhenModal<CDialog>([](CDialog& dlg) {
            auto* pKinds = dlg.GetDlgItem<QListWidget>(IDC_KIND_LIST);
            pKinds->setCurrentRow(1); // "P88SR": "PC88.ROM" and "PC88.FNT"
            auto* pFiles = dlg.GetDlgItem<QListWidget>(IDC_FILE_LIST);
            pFiles->item(0)->setSelected(false);
            ClickDlgButton(dlg, IDOK);
        });
        commands.m_receive.trigger();
        QCOMPARE(rig.m_port.TakeSent(), std::string("ROM:0700\r\n"));
        QVERIFY(commands.BothDisabled());
        QCOMPARE(rig.m_view.GetPendingBlocks(), std::set<RomBlockCode>({0x0700}));
    }

    void ReceiveCommandCancelledDoesNothing() {
        CViewRig rig;
        rig.OpenLine();
        CCommands commands(rig.m_view);
        WhenModal<CDialog>([](CDialog& dlg) { ClickDlgButton(dlg, IDCANCEL); });
        commands.m_receive.trigger();
        QVERIFY(rig.m_port.TakeSent().empty());
        QVERIFY(rig.m_view.GetProgressDlg() == nullptr);
        QVERIFY(commands.BothEnabled());
    }

    void CompletedReceiveWritesTheFilesAndSaysSo() {
        CViewRig rig;
        rig.OpenLine();
        CMessageBoxCatcher messages;
        rig.m_view.ReceiveRom({10, 14}); // "PC88.FNT" and "PC-8801.FON" need block 0x0700
        rig.m_port.Arrive(BlockText(0x0700));
        const QString strDir = QString::fromStdString(rig.m_dir.Path().string());
        QTRY_COMPARE(messages.m_texts,
                     QStringList({"ROMの読み込みが完了したでおさる\n" + strDir +
                                  " に書き出したでおさる:\n  PC88.FNT\n  PC-8801.FON"}));
        QVERIFY(rig.m_view.GetProgressDlg() == nullptr);
        QCOMPARE(std::filesystem::file_size(rig.m_dir.Path() / "PC88.FNT"), 6144u);
        QCOMPARE(std::filesystem::file_size(rig.m_dir.Path() / "PC-8801.FON"), 4096u);
    }

    // A file that cannot be written is named with its cause; the files after
    // it are still written, and no completion follows the failure.
    void AFileThatCannotBeWrittenIsNamed() {
        CViewRig rig;
        rig.OpenLine();
        CMessageBoxCatcher messages;
        const std::filesystem::path readOnly = rig.m_dir.Path() / "PC88.FNT";
        { std::ofstream(readOnly) << "old"; }
        std::filesystem::permissions(readOnly, std::filesystem::perms::owner_read);
        rig.m_view.ReceiveRom({10, 14});
        rig.m_port.Arrive(BlockText(0x0700));
        QTRY_COMPARE(messages.m_texts.size(), 2);
        QVERIFY(messages.m_texts[0].startsWith(QString::fromStdString(readOnly.string()) + "\n"));
        QVERIFY(messages.m_texts[0].size() > static_cast<qsizetype>(readOnly.string().size()) + 1);
        QCOMPARE(messages.m_texts[1],
                 "書き出せなかったイメージ: PC88.FNT\n"
                 "受信したブロックは、Veltrinを終了するまでメモリに残っているでおさる\n" +
                     QString::fromStdString(rig.m_dir.Path().string()) +
                     " に書き出したでおさる:\n  PC-8801.FON");
        QCOMPARE(std::filesystem::file_size(readOnly), 3u);
        QCOMPARE(std::filesystem::file_size(rig.m_dir.Path() / "PC-8801.FON"), 4096u);
    }

    void FailuresOfATransferAreShown_data() {
        QTest::addColumn<QString>("strAnswer");
        QTest::addColumn<QString>("strMessage");
        for (const CTransferFailureCase& c : GetTransferFailureCases()) {
            QTest::newRow(c.pszName)
                << QString::fromStdString(c.strAnswer) << QString::fromUtf8(c.pszMessage);
        }
    }
    void FailuresOfATransferAreShown() {
        QFETCH(QString, strAnswer);
        QFETCH(QString, strMessage);
        CViewRig rig;
        rig.OpenLine();
        CCommands commands(rig.m_view);
        CMessageBoxCatcher messages;
        rig.m_view.ReceiveRom({10});
        rig.m_port.TakeSent();
        rig.m_port.Arrive(strAnswer.toStdString());
        QTRY_COMPARE(messages.m_texts, QStringList({strMessage}));
        QCOMPARE(rig.m_port.TakeSent(), std::string("ABORT\r\n"));
        QVERIFY(rig.m_view.GetProgressDlg() == nullptr);
        QVERIFY(commands.BothEnabled());
        QVERIFY(!std::filesystem::exists(rig.m_dir.Path() / "PC88.FNT"));
    }

    void ALostDeviceIsReported() {
        CViewRig rig;
        rig.OpenLine();
        CCommands commands(rig.m_view);
        CMessageBoxCatcher messages;
        rig.m_view.ReceiveRom({0});
        // Another port is offered at once: the user picks COM2, which opens.
        rig.m_port.ScriptOpens({true});
        WhenModal<CCommSettingsDlg>([](CCommSettingsDlg& dlg) {
            dlg.GetDlgItem<QComboBox>(IDC_PORT)->setCurrentIndex(1);
            dlg.accept();
        });
        rig.m_port.Fail("/dev/ttyUSB0: the device has been unplugged");
        QTRY_COMPARE(messages.m_texts.size(), 1);
        QVERIFY(messages.m_texts[0].contains("/dev/ttyUSB0: the device has been unplugged"));
        QVERIFY(messages.m_texts[0].startsWith(QString::fromUtf8(PORT_FAILED_MESSAGE)));
        QVERIFY(rig.m_view.GetProgressDlg() == nullptr);
        QTRY_COMPARE(rig.m_port.m_opens.size(), std::size_t{2});
        QCOMPARE(rig.m_port.m_opens.back().nPort, 2);
        QVERIFY(commands.BothEnabled());
    }

    // The File menu's command opens the system's folder dialog at the folder
    // in use; the one chosen takes the title and the images.
    void TheFolderCommandChoosesTheFolderTheTitleNames() {
        CViewRig rig;
        QAction chooseFolder;
        rig.m_view.SetChooseFolderCommand(&chooseFolder);
        rig.m_view.OpenJournal();
        const QString strOld = QString::fromStdString(rig.m_dir.Path().string());
        QCOMPARE(rig.m_view.window()->windowTitle(), strOld + " - Veltrin");
        CTempDir chosen;
        const QString strChosen = QString::fromStdString(chosen.Path().string());
        QString strOpenedAt;
        WhenModal([&](QDialog& dlg) {
            auto* pFileDialog = qobject_cast<QFileDialog*>(&dlg);
            QVERIFY(pFileDialog != nullptr);
            strOpenedAt = pFileDialog->directory().absolutePath();
            pFileDialog->setDirectory(strChosen);
            pFileDialog->selectFile(strChosen);
            dlg.accept();
        });
        chooseFolder.trigger();
        QCOMPARE(strOpenedAt, strOld);
        QCOMPARE(rig.m_view.window()->windowTitle(), strChosen + " - Veltrin");
        QCOMPARE(rig.m_doc.GetOutputDirectory(), chosen.Path());
        rig.m_view.FinishJournal();
    }

    void SendProgramQueuesTheChosenLoaderTextUpToItsEnd_data() {
        QTest::addColumn<bool>("bFast");
        QTest::newRow("No: the standard loader") << false;
        QTest::newRow("Yes: the fast loader") << true;
    }
    void SendProgramQueuesTheChosenLoaderTextUpToItsEnd() {
        QFETCH(bool, bFast);
        CViewRig rig;
        rig.OpenLine();
        CCommands commands(rig.m_view);
        CMessageBoxCatcher messages; // OK to the steps, the default No to the check
        messages.m_nLoaderAnswer = bFast ? QMessageBox::Yes : QMessageBox::No;
        commands.m_send.trigger(); // the scripted port sends at once: the dialog ends itself
        const std::string strSent = rig.m_port.TakeSent();
        const std::string_view text = bFast ? GetFastLoaderText() : GetLoaderText();
        QCOMPARE(strSent,
                 std::string(text.substr(0, static_cast<std::size_t>(GetLoaderSendLength(text)))));
        QVERIFY(strSent.ends_with("\r\nBEEP\r\n"));
        QCOMPARE(messages.m_texts.size(), 3);
        QCOMPARE(messages.m_texts[0], LoaderChoiceText());
        QVERIFY(
            messages.m_texts[1].startsWith(QString::fromUtf8("PC-8801で次のようにするでおさる")));
        QVERIFY(messages.m_texts[2].startsWith(QString::fromUtf8("プログラムを送ったでおさる")));
        QVERIFY(rig.m_view.GetLinkCheckDlg() == nullptr);

        commands.m_send.trigger(); // a second command sends the whole text again
        QCOMPARE(rig.m_port.TakeSent(), strSent);
    }

    void CancelAtTheSendsStepsSendsNothing() {
        CViewRig rig;
        CCommands commands(rig.m_view);
        // The fast loader chosen, then Cancel at the steps.
        WhenModal<QMessageBox>([](QMessageBox& choice) {
            QCOMPARE(choice.text(), LoaderChoiceText());
            QCOMPARE(choice.defaultButton(), choice.button(QMessageBox::No));
            choice.button(QMessageBox::Yes)->click();
            WhenModal<QMessageBox>([](QMessageBox& box) {
                QCOMPARE(box.standardButtons(), QMessageBox::Ok | QMessageBox::Cancel);
                box.button(QMessageBox::Cancel)->click();
            });
        });
        commands.m_send.trigger();
        QCOMPARE(rig.m_port.TakeSent(), std::string());
    }
};

QTEST_MAIN(CViewCommandsTest)
#include "ViewCommandsTest.moc"
