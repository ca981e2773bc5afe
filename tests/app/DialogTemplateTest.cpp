// Every dialog built from its template, in Japanese and in English: size from
// the dialog units, the face actually used (the IPA face for Japanese, the
// system's UI font for English), no text cut, tab order and mnemonics.

#include "res/DialogTemplate.h"
#include "ViewRig.h"
#include "app/AboutDlg.h"
#include "desktop/IdentifyDlg.h"
#include "desktop/LinkCheckDlg.h"
#include "desktop/ReceiveProgressDlg.h"
#include "loader/SendProgressDlg.h"
#include "res/Resource.h"
#include "rom/RomSelectDlg.h"
#include "serial/CommSettingsDlg.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTest>

#include <memory>

namespace {

std::unique_ptr<CDialog> MakeDialog(int nId, CViewRig& rig) {
    switch (nId) {
    case IDD_ABOUTBOX:
        return std::make_unique<CAboutDlg>(nullptr);
    case IDD_SEND_PROGRESS:
        return std::make_unique<CSendProgressDlg>(nullptr);
    case IDD_RECEIVE_PROGRESS:
        return std::make_unique<CReceiveProgressDlg>(&rig.m_view);
    case IDD_COMM_SETTINGS:
        return std::make_unique<CCommSettingsDlg>(nullptr, QStringList());
    case IDD_ROM_SELECT:
        return std::make_unique<CRomSelectDlg>(nullptr);
    case IDD_IDENTIFY: {
        static const CKnownRomTable s_table = LoadBuiltInKnownRoms();
        return std::make_unique<CIdentifyDlg>(rig.m_view.GetDocument(), s_table, nullptr);
    }
    case IDD_LINK_CHECK:
        return std::make_unique<CLinkCheckDlg>(&rig.m_view);
    }
    return nullptr;
}

QString WithoutMnemonic(QString strText) {
    return strText.remove(QLatin1Char('&'));
}

} // namespace

class CDialogTemplateTest : public QObject {
    Q_OBJECT
private slots:
    void MapsDialogUnitsWithTheBaseUnits_data() {
        QTest::addColumn<QRect>("dialogUnits");
        QTest::addColumn<QSize>("baseUnits");
        QTest::addColumn<QRect>("pixels");
        QTest::newRow("selection dialog at 7 x 13")
            << QRect(0, 0, 176, 104) << QSize(7, 13) << QRect(0, 0, 308, 169);
        QTest::newRow("rounded to the nearest pixel")
            << QRect(5, 15, 45, 35) << QSize(7, 13) << QRect(9, 24, 79, 57);
        QTest::newRow("wider font")
            << QRect(130, 5, 40, 14) << QSize(8, 16) << QRect(260, 10, 80, 28);
    }
    void MapsDialogUnitsWithTheBaseUnits() {
        QFETCH(QRect, dialogUnits);
        QFETCH(QSize, baseUnits);
        QFETCH(QRect, pixels);
        QCOMPARE(MapDialogRect(dialogUnits, baseUnits), pixels);
    }

    void BaseUnitsComeFromTheLetters() {
        const QFontMetrics metrics(QFont(QStringLiteral("IPAPGothic"), 9));
        const int nLetters = metrics.horizontalAdvance(
            QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
        QCOMPARE(GetDialogBaseUnits(metrics), QSize((nLetters / 26 + 1) / 2, metrics.height()));
    }

    void BuildsEachTemplate_data() {
        QTest::addColumn<int>("nId");
        QTest::addColumn<UiLanguage>("nLanguage");
        const std::pair<const char*, int> dialogs[] = {
            {"About", IDD_ABOUTBOX},
            {"program send", IDD_SEND_PROGRESS},
            {"receive progress", IDD_RECEIVE_PROGRESS},
            {"communication settings", IDD_COMM_SETTINGS},
            {"ROM selection", IDD_ROM_SELECT},
            {"identification", IDD_IDENTIFY},
            {"link check", IDD_LINK_CHECK},
        };
        for (const auto& [pszName, nId] : dialogs) {
            QTest::addRow("%s, Japanese", pszName) << nId << UiLanguage::Japanese;
            QTest::addRow("%s, English", pszName) << nId << UiLanguage::English;
        }
    }
    void BuildsEachTemplate() {
        QFETCH(int, nId);
        QFETCH(UiLanguage, nLanguage);
        SetResLanguage(nLanguage);
        CViewRig rig;
        const std::unique_ptr<CDialog> pDlg = MakeDialog(nId, rig);
        const CDialogTemplate& tmpl = *FindDialogTemplate(nId);
        SetResLanguage(UiLanguage::Japanese);

        // Fontconfig alone would give a Latin face without the kana.
        const QString strFamily =
            nLanguage == UiLanguage::Japanese
                ? QStringLiteral("IPAPGothic")
                : QFontInfo(QFontDatabase::systemFont(QFontDatabase::GeneralFont)).family();
        QCOMPARE(QFontInfo(pDlg->font()).family(), strFamily);
        QCOMPARE(pDlg->windowTitle(), QString::fromUtf8(tmpl.pszCaption));

        const QSize baseUnits = GetDialogBaseUnits(pDlg->fontMetrics());
        QCOMPARE(pDlg->size(), MapDialogRect(QRect(0, 0, tmpl.cx, tmpl.cy), baseUnits).size());
        QCOMPARE(pDlg->minimumSize(), pDlg->maximumSize());

        QList<QWidget*> tabStops;
        for (const CDialogControl& ctrl : tmpl.controls) {
            QWidget* pControl = pDlg->GetDlgItem(ctrl.nId);
            if (ctrl.nId == IDC_STATIC) {
                continue; // several controls share the id
            }
            QVERIFY2(pControl != nullptr, qPrintable(QString::number(ctrl.nId)));
            QVERIFY2(pDlg->rect().contains(pControl->geometry()),
                     qPrintable(QString::number(ctrl.nId)));
            if ((ctrl.nStyle & DS_TABSTOP) != 0) {
                tabStops.append(pControl);
            }
        }

        // Nothing is cut: every text fits its control.
        for (auto* pLabel : pDlg->findChildren<QLabel*>()) {
            if (pLabel->pixmap().isNull()) {
                const QString strText = WithoutMnemonic(pLabel->text());
                QVERIFY2(pLabel->fontMetrics().horizontalAdvance(strText) <= pLabel->width(),
                         qPrintable(strText));
                QVERIFY2(pLabel->fontMetrics().height() <= pLabel->height(), qPrintable(strText));
            }
        }
        for (auto* pButton : pDlg->findChildren<QPushButton*>()) {
            // The text and the button's own margins and frame on both sides.
            const int nChrome = 2 * (pButton->style()->pixelMetric(QStyle::PM_ButtonMargin) +
                                     pButton->style()->pixelMetric(QStyle::PM_DefaultFrameWidth));
            QVERIFY2(pButton->fontMetrics().horizontalAdvance(pButton->text()) + nChrome <=
                         pButton->width(),
                     qPrintable(pButton->text()));
            QVERIFY2(pButton->fontMetrics().height() + nChrome / 2 <= pButton->height(),
                     qPrintable(pButton->text()));
        }
        for (auto* pCombo : pDlg->findChildren<QComboBox*>()) {
            pCombo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
            QVERIFY2(pCombo->sizeHint().width() <= pCombo->width(),
                     qPrintable(pCombo->currentText()));
        }

        // Tab goes through the tab stops in template order.
        if (!tabStops.isEmpty()) {
            QWidget* pWidget = tabStops.front();
            for (qsizetype i = 1; i < tabStops.size(); ++i) {
                pWidget = pWidget->nextInFocusChain();
                while (pWidget->focusPolicy() == Qt::NoFocus) {
                    pWidget = pWidget->nextInFocusChain();
                }
                QCOMPARE(pWidget, tabStops[i]);
            }
        }

        // A label's mnemonic leads to the control that follows it.
        for (auto* pLabel : pDlg->findChildren<QLabel*>()) {
            if (pLabel->text().contains(QLatin1Char('&'))) {
                QVERIFY2(pLabel->buddy() != nullptr, qPrintable(pLabel->text()));
                QVERIFY(pLabel->buddy()->focusPolicy() != Qt::NoFocus);
            }
        }
    }
};

QTEST_MAIN(CDialogTemplateTest)
#include "DialogTemplateTest.moc"
