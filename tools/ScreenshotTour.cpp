// Runs the program through its windows on a real X server and saves a
// screenshot of each for people to look at: the start-up message and the
// settings dialog, the main window, the program send, the ROM selection, the
// main window in the middle of a receive, the completion message, the
// identification with the machine named, the MAME set written, the
// identification of a bad dump, the About box, the link check's verdict on a
// good line, the main window of a receive that hears nothing (on a scripted
// line where no loader answers), the link check running on that line and its
// verdict, and a second start in the same folder: the message about the
// blocks kept there and the map showing them. Xvfb has no window manager, so
// each window's caption is drawn above its picture.
//
//   veltrin_screenshots OUTDIR [--lang ja|en]

#include "app/AboutDlg.h"
#include "app/MainFrame.h"
#include "app/VeltrinApp.h"
#include "desktop/IdentifyDlg.h"
#include "desktop/LinkCheckDlg.h"
#include "desktop/ReceiveProgressDlg.h"
#include "desktop/VeltrinView.h"
#include "loader/SendProgressDlg.h"
#include "res/DesktopLanguage.h"
#include "res/Resource.h"
#include "res/StringTable.h"
#include "rom/RomSelectDlg.h"
#include "rom/VeltrinDoc.h"
#include "serial/CommSettingsDlg.h"
#include "sim/target/VirtualTarget.h"
#include "tests/app/ModalDriver.h"
#include "tests/support/MachineTable.h"
#include "tests/support/ScriptedSerialPort.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QStatusBar>

#include <chrono>
#include <cstdio>
#include <filesystem>

namespace {

QString g_strOutDir;
bool g_bFailed = false;

// Saves the screen's pixels under the windows given, the first one's caption
// drawn above them.
void Shoot(const QString& strName, const QList<QWidget*>& windows) {
    QRect rc;
    for (QWidget* pWindow : windows) {
        if (!QTest::qWaitForWindowExposed(pWindow)) {
            std::fprintf(stderr, "veltrin_screenshots: %s never showed\n", qPrintable(strName));
        }
        pWindow->repaint();
        rc |= pWindow->frameGeometry();
    }
    QGuiApplication::sync();
    const QString strFile = QDir(g_strOutDir).filePath(strName + QStringLiteral(".png"));
    const int nResult = QProcess::execute(
        QStringLiteral("import"),
        {"-window", "root", "-crop",
         QStringLiteral("%1x%2+%3+%4").arg(rc.width()).arg(rc.height()).arg(rc.x()).arg(rc.y()),
         "+repage", strFile});
    const QImage shot(strFile);
    if (nResult != 0 || shot.isNull()) {
        std::fprintf(stderr, "veltrin_screenshots: import could not save %s\n",
                     qPrintable(strFile));
        g_bFailed = true;
        return;
    }
    const int nBar = windows.front()->fontMetrics().height() + 10;
    QImage framed(shot.width() + 2, shot.height() + nBar + 1, QImage::Format_RGB32);
    framed.fill(QColor(60, 90, 150));
    QPainter painter(&framed);
    painter.drawImage(1, nBar, shot);
    painter.setPen(Qt::white);
    painter.setFont(windows.front()->font());
    painter.drawText(QRect(8, 0, framed.width() - 16, nBar), Qt::AlignVCenter,
                     windows.front()->windowTitle());
    painter.end();
    framed.save(strFile);
    std::printf("%s\n", qPrintable(strFile));
}

void Fail(const char* pszWhat) {
    std::fprintf(stderr, "veltrin_screenshots: %s\n", pszWhat);
    g_bFailed = true;
}

} // namespace

int main(int argc, char** argv) {
    CVeltrinApp app(argc, argv);
    const QStringList arguments = CVeltrinApp::arguments();
    const bool bLanguageGiven = arguments.size() == 4 && arguments[2] == QStringLiteral("--lang");
    if (arguments.size() != 2 && !bLanguageGiven) {
        std::fprintf(stderr, "usage: veltrin_screenshots OUTDIR [--lang ja|en]\n");
        return 2;
    }
    g_strOutDir = arguments[1];
    // Each start of the program takes the language, as its own start-up would.
    SetResLanguage(GetUserLanguage());
    const QStringList language = bLanguageGiven ? arguments.mid(2) : QStringList();
    QDir().mkpath(g_strOutDir);

    // A start on a port that is not there, declined after the message.
    WhenModal<QMessageBox>([](QMessageBox& box) {
        Shoot(QStringLiteral("1-port-unusable"), {&box});
        box.accept();
    });
    WhenModal<CCommSettingsDlg>([](CCommSettingsDlg& dlg) { dlg.reject(); });
    app.InitInstance(QStringList{"veltrin", "--device", "/dev/veltrin-no-such-port"} + language);

    // The start the tour goes on with: the virtual PC-8801's line, last in the list.
    WhenModal<CCommSettingsDlg>([](CCommSettingsDlg& dlg) {
        auto* pPorts = dlg.GetDlgItem<QComboBox>(IDC_PORT);
        pPorts->setCurrentIndex(pPorts->count() - 1);
        Shoot(QStringLiteral("2-comm-settings"), {&dlg});
        dlg.accept();
    });
    if (!app.InitInstance(QStringList{"veltrin", "--simulate"} + language)) {
        Fail("the program did not start on the virtual PC-8801");
        return 1;
    }
    CMainFrame* pFrame = app.GetMainWnd();
    auto* pView = static_cast<CVeltrinView*>(pFrame->centralWidget());
    pFrame->resize(720, 520);
    Shoot(QStringLiteral("3-main-window"), {pFrame});

    // The send's guide: the choice of loader (the standard one), its steps,
    // the send, what comes after it (No: the check comes later in the tour).
    WhenModal<QMessageBox>([](QMessageBox& choice) {
        Shoot(QStringLiteral("4-send-loader-choice"), {&choice});
        choice.button(QMessageBox::No)->click();
        WhenModal<QMessageBox>([](QMessageBox& steps) {
            Shoot(QStringLiteral("4-send-steps"), {&steps});
            steps.button(QMessageBox::Ok)->click();
            WhenModal<CSendProgressDlg>(
                [](CSendProgressDlg& dlg) { Shoot(QStringLiteral("4-program-send"), {&dlg}); });
            WhenModal<QMessageBox>([](QMessageBox& next) {
                Shoot(QStringLiteral("4-send-next-steps"), {&next});
                next.button(QMessageBox::No)->click();
            });
        });
    });
    pFrame->GetCommand(ID_SEND_PROGRAM)->trigger(); // returns once the text has gone out
    const bool bLoaderWaits = app.GetVirtualTarget()->WaitForStatus(
        [](const CVirtualTargetStatus& status) {
            return status.strScreen.find("Waiting...") != std::string::npos;
        },
        std::chrono::minutes(2));
    if (!bLoaderWaits) {
        Fail("the loader did not start on the virtual PC-8801");
        return 1;
    }

    WhenModal<CRomSelectDlg>([](CRomSelectDlg& dlg) {
        auto* pKinds = dlg.GetDlgItem<QListWidget>(IDC_KIND_LIST);
        pKinds->setCurrentRow(1); // "P88SR"
        Shoot(QStringLiteral("5-rom-select"), {&dlg});
        dlg.GetDlgItem<QPushButton>(IDOK)->click();
    });
    pFrame->GetCommand(ID_RECEIVE_ROM)->trigger();
    if (pView->GetProgressDlg() == nullptr) {
        Fail("the receive did not start");
        return 1;
    }
    const std::size_t nBlocks = pView->GetPendingBlocks().size();
    const bool bHalfway =
        QTest::qWaitFor([&] { return pView->GetPendingBlocks().size() <= nBlocks / 2; }, 600000);
    if (!bHalfway || pView->GetProgressDlg() == nullptr) {
        Fail("the receive ended before half of its blocks had come");
        return 1;
    }
    Shoot(QStringLiteral("6-receiving"), {pFrame, pView->GetProgressDlg()});

    bool bCompleted = false;
    WhenModal<QMessageBox>([&](QMessageBox& box) {
        Shoot(QStringLiteral("7-receive-complete"), {&box});
        bCompleted = true;
        box.accept();
    });
    if (!QTest::qWaitFor([&] { return bCompleted; }, 600000)) {
        Fail("the receive did not complete");
    }

    // The identification opens after the completion message. With a table
    // that lists the virtual PC-8801's own ROMs it names the machine.
    if (!QTest::qWaitFor([&] { return pView->GetIdentifyDlg() != nullptr; }, 10000)) {
        Fail("no identification after the receive");
        return 1;
    }
    pView->SetKnownRoms(MakeMachineTable(app.GetVirtualTarget()->GetRoms()));
    pFrame->GetCommand(ID_IDENTIFY_DUMP)->trigger();
    CIdentifyDlg* pIdentify = pView->GetIdentifyDlg();
    Shoot(QStringLiteral("8-identify"), {pIdentify});

    pIdentify->m_fnAskFolder = [](QWidget*, const QString&) {
        const QString strDir = QDir(g_strOutDir).filePath(QStringLiteral("mame"));
        QDir().mkpath(strDir);
        return std::filesystem::path(strDir.toStdString());
    };
    WhenModal<QMessageBox>([](QMessageBox& box) {
        Shoot(QStringLiteral("9-mame-set"), {&box});
        box.accept();
    });
    pIdentify->GetDlgItem<QPushButton>(IDC_WRITE_MAME)->click();

    // A bad dump, staged in the blocks held: the fourth ROM's bank 2 a copy
    // of bank 0, and a machine without the level 2 kanji ROM.
    CVeltrinDoc& doc = pView->GetDocument();
    doc.StoreBlock(0x0400, ByteVector(doc.GetBlock(2, 0)));
    for (std::uint8_t i = 0; i < GetAreaBlockCount(8); ++i) {
        doc.StoreBlock(MakeBlockCode(8, i), ByteVector(ROM_BLOCK_SIZE, 0xFF));
    }
    pFrame->GetCommand(ID_IDENTIFY_DUMP)->trigger();
    Shoot(QStringLiteral("10-identify-warnings"), {pView->GetIdentifyDlg()});
    pView->GetIdentifyDlg()->accept();

    WhenModal<CAboutDlg>([](CAboutDlg& dlg) {
        Shoot(QStringLiteral("11-about"), {&dlg});
        dlg.accept();
    });
    pFrame->GetCommand(ID_APP_ABOUT)->trigger();

    // The link check on the virtual PC-8801, whose loader waits for the next request.
    bool bChecked = false;
    WhenModal<QMessageBox>([&](QMessageBox& box) {
        Shoot(QStringLiteral("12-link-check-good"), {&box});
        bChecked = true;
        box.accept();
    });
    pFrame->GetCommand(ID_CHECK_LINK)->trigger();
    if (!QTest::qWaitFor([&] { return bChecked; }, 30000)) {
        Fail("the link check on the virtual PC-8801 gave no verdict");
    }

    // A receive on a line where nothing answers, as with a wrong speed or no
    // loader running: the status bar's hint after the silence.
    pFrame->hide();
    CVeltrinDoc silentDoc;
    CScriptedSerialPort silentPort;
    CMainFrame silentFrame; // owns its view, which goes before the port
    auto* pSilentView = new CVeltrinView(silentDoc, silentPort);
    silentFrame.setCentralWidget(pSilentView);
    pSilentView->SetTransferCommands(silentFrame.GetCommand(ID_SEND_PROGRAM),
                                     silentFrame.GetCommand(ID_RECEIVE_ROM));
    silentFrame.resize(640, 480); // the program's own size: the hint must fit it
    silentPort.ScriptOpens({true});
    pSilentView->SetStartDevice("/dev/ttyS0");
    pSilentView->OpenPortAtStart();
    silentFrame.show();
    pSilentView->ReceiveRom({1}); // "N80.ROM"
    // The progress window's offer of the link check comes with the status bar's hint.
    const bool bHinted = QTest::qWaitFor(
        [&] {
            return pSilentView->GetProgressDlg() != nullptr &&
                   pSilentView->GetProgressDlg()->GetDlgItem(IDC_CHECK_LINE)->isVisible();
        },
        30000);
    if (!bHinted || silentFrame.statusBar()->currentMessage() !=
                        QString::fromUtf8(LoadResString(IDS_NO_ANSWER))) {
        Fail("the silent receive gave no hint");
        return 1;
    }
    Shoot(QStringLiteral("13-no-answer"), {&silentFrame, pSilentView->GetProgressDlg()});

    // The link check on the same line, after the user gave the receive up:
    // the dialog for its 10 s, then the verdict. The scripted port has no
    // modem lines to read; the tour shows those of a cable with none wired.
    QTest::keyClick(pSilentView->GetProgressDlg(), Qt::Key_Escape);
    if (!QTest::qWaitFor([&] { return pSilentView->GetProgressDlg() == nullptr; }, 5000)) {
        Fail("the silent receive did not end on cancel");
        return 1;
    }
    CLinkCheckSettings silentCheck;
    silentCheck.readModemLines = [](int) {
        return CModemLineReading{CModemLines{false, false, false, true, true}, false, {}};
    };
    pSilentView->SetLinkCheckSettings(silentCheck);
    pSilentView->SetCheckLinkCommand(silentFrame.GetCommand(ID_CHECK_LINK));
    bool bSilentChecked = false;
    WhenModal<QMessageBox>([&](QMessageBox& box) {
        Shoot(QStringLiteral("15-link-check-silent"), {&box});
        bSilentChecked = true;
        box.accept();
    });
    silentFrame.GetCommand(ID_CHECK_LINK)->trigger();
    if (pSilentView->GetLinkCheckDlg() == nullptr) {
        Fail("the link check did not start");
        return 1;
    }
    Shoot(QStringLiteral("14-link-check-running"), {&silentFrame, pSilentView->GetLinkCheckDlg()});
    if (!QTest::qWaitFor([&] { return bSilentChecked; }, 30000)) {
        Fail("the link check on the silent line gave no verdict");
    }
    silentFrame.hide();

    // The program started again in the folder of the dump: its blocks are kept there.
    WhenModal<CCommSettingsDlg>([](CCommSettingsDlg& dlg) {
        auto* pPorts = dlg.GetDlgItem<QComboBox>(IDC_PORT);
        pPorts->setCurrentIndex(pPorts->count() - 1);
        dlg.accept();
    });
    bool bKeptSaid = false;
    WhenModal<QMessageBox>([&](QMessageBox& box) {
        Shoot(QStringLiteral("16-blocks-kept"), {&box});
        bKeptSaid = true;
        box.accept();
    });
    if (!app.InitInstance(QStringList{"veltrin", "--simulate"} + language) || !bKeptSaid) {
        Fail("the second start did not say that blocks are kept");
        return 1;
    }
    app.GetMainWnd()->resize(720, 520);
    Shoot(QStringLiteral("17-blocks-held"), {app.GetMainWnd()});
    return g_bFailed ? 1 : 0;
}
