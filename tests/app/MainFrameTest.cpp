// The main window's shell: caption, menu, keys, toolbar, status bar, About.

#include "app/MainFrame.h"
#include "ModalDriver.h"
#include "app/AboutDlg.h"
#include "res/MainFrameResource.h"
#include "res/Resource.h"

#include <QAction>
#include <QLabel>
#include <QMenuBar>
#include <QSet>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>

namespace {

QStringList MenuTexts(const QList<QAction*>& actions) {
    QStringList texts;
    for (QAction* pAction : actions) {
        texts.append(pAction->isSeparator() ? QStringLiteral("-") : pAction->text());
    }
    return texts;
}

QLabel* IdleText(CMainFrame& frame) {
    for (auto* pLabel : frame.statusBar()->findChildren<QLabel*>()) {
        if (pLabel->text() == QStringLiteral("ﾚﾃﾞｨ")) {
            return pLabel;
        }
    }
    return nullptr;
}

} // namespace

class CMainFrameTest : public QObject {
    Q_OBJECT
private slots:
    void CaptionIsAlwaysVeltrin() {
        CMainFrame frame;
        QCOMPARE(frame.windowTitle(), QStringLiteral("Veltrin"));
        QVERIFY(!frame.windowIcon().isNull());
    }

    void MenuHoldsTheCommandsInOrder() {
        CMainFrame frame;
        const QList<QAction*> menus = frame.menuBar()->actions();
        QCOMPARE(MenuTexts(menus),
                 QStringList({"ファイル(&F)", "送受信(&S)", "表示(&V)", "ヘルプ(&H)"}));
        QCOMPARE(MenuTexts(menus[0]->menu()->actions()),
                 QStringList({"出力フォルダの選択(&O)...", "-", "Veltrinの終了(&X)"}));
        QCOMPARE(
            MenuTexts(menus[1]->menu()->actions()),
            QStringList({"プログラムの送信(&S)...", "-", "ROMの受信(&R)...", "ROMの鑑定(&I)...",
                         "-", "回線のチェック(&L)...", "通信の設定(&C)..."}));
        QCOMPARE(MenuTexts(menus[2]->menu()->actions()),
                 QStringList({"ツールバー(&T)", "ステータスバー(&S)"}));
        QCOMPARE(MenuTexts(menus[3]->menu()->actions()),
                 QStringList({"Veltrin のバージョン情報(&A)..."}));
        QCOMPARE(menus[1]->menu()->actions()[0], frame.GetCommand(ID_SEND_PROGRAM));
        QCOMPARE(menus[1]->menu()->actions()[2], frame.GetCommand(ID_RECEIVE_ROM));
        QCOMPARE(menus[1]->menu()->actions()[3], frame.GetCommand(ID_IDENTIFY_DUMP));
        QCOMPARE(menus[1]->menu()->actions()[6], frame.GetCommand(ID_COMM_SETTINGS));
    }

    // Alt and a letter reaches one item of the open menu, not the first of several.
    void MnemonicsDoNotClashWithinAMenu() {
        for (const CMenuPopup& popup : GetMainMenu()) {
            QSet<QChar> letters;
            for (const CMenuItem& item : popup.items) {
                const QString strText = QString::fromUtf8(item.pszText); // empty: a separator
                const qsizetype nAt = strText.indexOf(QLatin1Char('&'));
                if (nAt < 0) {
                    continue;
                }
                const QChar letter = strText.at(nAt + 1).toUpper();
                QVERIFY2(!letters.contains(letter), qPrintable(strText));
                letters.insert(letter);
            }
        }
    }

    void CommandsCarryTheirPromptAndTooltip_data() {
        QTest::addColumn<int>("nId");
        QTest::addColumn<QString>("strPrompt");
        QTest::addColumn<QString>("strTip");
        QTest::newRow("send") << ID_SEND_PROGRAM << "プログラムを送信するでおさる"
                              << "プログラム送信";
        QTest::newRow("receive") << ID_RECEIVE_ROM << "ROMを受信するでおさる"
                                 << "ROM受信";
        QTest::newRow("identify") << ID_IDENTIFY_DUMP << "受信したROMが何かを鑑定するでおさる"
                                  << "ROMの鑑定";
        QTest::newRow("about") << ID_APP_ABOUT << "プログラムの情報、バージョンそして著作権を表示"
                               << "バージョン情報";
        QTest::newRow("exit") << ID_APP_EXIT << "Veltrinを終了"
                              << "終了";
        QTest::newRow("next pane") << ID_NEXT_PANE << "次のウィンドウに切り替える"
                                   << "次のペイン";
        QTest::newRow("previous pane") << ID_PREV_PANE << "前のウィンドウに切り替える"
                                       << "前のペイン";
        QTest::newRow("toolbar") << ID_VIEW_TOOLBAR << "ツールバーの表示/非表示"
                                 << "ツールバーの表示切り替え";
        QTest::newRow("status bar") << ID_VIEW_STATUS_BAR << "ステータスバーの表示/非表示"
                                    << "ステータスバーの表示切り替え";
    }
    void CommandsCarryTheirPromptAndTooltip() {
        QFETCH(int, nId);
        QFETCH(QString, strPrompt);
        QFETCH(QString, strTip);
        CMainFrame frame;
        QAction* pAction = frame.GetCommand(nId);
        QVERIFY(pAction != nullptr);
        QCOMPARE(pAction->statusTip(), strPrompt);
        QCOMPARE(pAction->toolTip(), strTip);
    }

    void ToolbarHasThreeButtonsFromTheStrip() {
        CMainFrame frame;
        QToolBar* pToolBar = frame.GetToolBar();
        const QList<QAction*> actions = pToolBar->actions();
        QCOMPARE(actions.size(), 4);
        QCOMPARE(actions[0], frame.GetCommand(ID_SEND_PROGRAM));
        QCOMPARE(actions[1], frame.GetCommand(ID_RECEIVE_ROM));
        QVERIFY(actions[2]->isSeparator());
        QCOMPARE(actions[3], frame.GetCommand(ID_APP_ABOUT));
        QCOMPARE(pToolBar->iconSize(), QSize(16, 15));
        // Three different images, none of them empty.
        QList<QImage> images;
        for (int i : {0, 1, 3}) {
            const QImage image = actions[i]->icon().pixmap(QSize(16, 15)).toImage();
            QCOMPARE(image.size(), QSize(16, 15));
            QVERIFY(!images.contains(image));
            images.append(image);
        }
    }

    void ToolbarHidesDocksAnywhereAndFloats() {
        CMainFrame frame;
        frame.show();
        QToolBar* pToolBar = frame.GetToolBar();
        QAction* pToggle = frame.GetCommand(ID_VIEW_TOOLBAR);
        QVERIFY(pToggle->isChecked());
        pToggle->trigger();
        QVERIFY(pToolBar->isHidden());
        QVERIFY(!pToggle->isChecked());
        pToggle->trigger();
        QVERIFY(!pToolBar->isHidden());

        QCOMPARE(frame.toolBarArea(pToolBar), Qt::TopToolBarArea);
        QVERIFY(pToolBar->isMovable());
        QVERIFY(pToolBar->isFloatable());
        for (Qt::ToolBarArea area : {Qt::LeftToolBarArea, Qt::BottomToolBarArea,
                                     Qt::RightToolBarArea, Qt::TopToolBarArea}) {
            QVERIFY(pToolBar->isAreaAllowed(area));
            frame.addToolBar(area, pToolBar);
            QCOMPARE(frame.toolBarArea(pToolBar), area);
        }
    }

    void StatusBarShowsReadyOrThePrompt() {
        CMainFrame frame;
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        QLabel* pIdle = IdleText(frame);
        QVERIFY(pIdle != nullptr);
        QVERIFY(pIdle->isVisible());

        frame.GetCommand(ID_RECEIVE_ROM)->showStatusText(&frame); // the pointer is over it
        QCOMPARE(frame.statusBar()->currentMessage(), QStringLiteral("ROMを受信するでおさる"));
        QVERIFY(!pIdle->isVisible());

        QStatusTipEvent leave{QString()}; // the pointer has left
        QApplication::sendEvent(&frame, &leave);
        QVERIFY(frame.statusBar()->currentMessage().isEmpty());
        QVERIFY(pIdle->isVisible());

        frame.GetCommand(ID_VIEW_STATUS_BAR)->trigger();
        QVERIFY(frame.statusBar()->isHidden());
        frame.GetCommand(ID_VIEW_STATUS_BAR)->trigger();
        QVERIFY(!frame.statusBar()->isHidden());
    }

    void LockKeyPanesFitTheirTextsAndStayDarkOffscreen() {
        CMainFrame frame;
        const std::pair<int, const char*> panes[] = {{ID_INDICATOR_KANA, "カナ"},
                                                     {ID_INDICATOR_CAPS, "CAP"},
                                                     {ID_INDICATOR_NUM, "NUM"},
                                                     {ID_INDICATOR_SCRL, "SCRL"}};
        int nLastX = -1;
        frame.show();
        for (const auto& [nId, pszText] : panes) {
            QLabel* pPane = frame.GetIndicator(nId);
            QVERIFY(pPane != nullptr);
            QVERIFY(pPane->text().isEmpty()); // the platform tells no lock state here
            QVERIFY(pPane->fontMetrics().horizontalAdvance(QString::fromUtf8(pszText)) <
                    pPane->contentsRect().width());
            QVERIFY(pPane->x() > nLastX); // in order, left to right
            nLastX = pPane->x();
        }
    }

    void PaneKeysAreTakenAndDoNothing() {
        CMainFrame frame;
        frame.show();
        QVERIFY(QTest::qWaitForWindowActive(&frame));
        QSignalSpy next(frame.GetCommand(ID_NEXT_PANE), &QAction::triggered);
        QSignalSpy previous(frame.GetCommand(ID_PREV_PANE), &QAction::triggered);
        QWidget* pFocus = QApplication::focusWidget();
        QTest::keyClick(&frame, Qt::Key_F6);
        QTest::keyClick(&frame, Qt::Key_F6, Qt::ShiftModifier);
        QCOMPARE(next.count(), 1);
        QCOMPARE(previous.count(), 1);
        QCOMPARE(QApplication::focusWidget(), pFocus);
        const QWidgetList windows = QApplication::topLevelWidgets();
        QCOMPARE(std::count_if(windows.begin(), windows.end(),
                               [](QWidget* p) { return p->isVisible(); }),
                 1);
    }

    void AboutShowsTheVersionOfTheBuild() {
        CAboutDlg dlg(nullptr);
        QString strText;
        WhenModal([&](QDialog& d) {
            strText = static_cast<CDialog&>(d).GetDlgItem<QLabel>(IDC_VERSION)->text();
            QTest::keyClick(&d, Qt::Key_Return);
        });
        QCOMPARE(dlg.DoModal(), IDOK);
        QCOMPARE(strText, QStringLiteral("Veltrin Ver. 1, 0, 1"));
        bool bIcon = false;
        for (auto* pLabel : dlg.findChildren<QLabel*>()) {
            bIcon = bIcon || !pLabel->pixmap().isNull();
        }
        QVERIFY(bIcon);
    }
};

QTEST_MAIN(CMainFrameTest)
#include "MainFrameTest.moc"
