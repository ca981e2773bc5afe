// The identification window: opened after the message of a completed receive
// and by its command, its lines for a dump of the known machine and for bad
// dumps, and the MAME set written into the folder the user chooses.

#include "desktop/IdentifyDlg.h"
#include "MessageBoxCatcher.h"
#include "ModalDriver.h"
#include "ViewRig.h"
#include "res/Resource.h"
#include "tests/support/BadDumpCases.h"
#include "tests/support/MachineTable.h"
#include "tests/support/ProtocolText.h"
#include "tests/support/RomPatterns.h"

#include <QAction>
#include <QFileDialog>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace {

// Whether the view had an identification window when each message box showed.
class CWindowAtMessage : public QObject {
public:
    explicit CWindowAtMessage(CVeltrinView& view) : m_view(view) { qApp->installEventFilter(this); }
    ~CWindowAtMessage() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* pObject, QEvent* pEvent) override {
        if (qobject_cast<QMessageBox*>(pObject) != nullptr && pEvent->type() == QEvent::Show) {
            m_windowShown.push_back(m_view.GetIdentifyDlg() != nullptr &&
                                    m_view.GetIdentifyDlg()->isVisible());
        }
        return false;
    }
    CVeltrinView& m_view;
    std::vector<bool> m_windowShown;
};

QStringList ListLines(const CIdentifyDlg& dlg) {
    auto* pList = dlg.GetDlgItem<QListWidget>(IDC_REPORT_LIST);
    QStringList lines;
    for (int i = 0; i < pList->count(); ++i) {
        lines.append(pList->item(i)->text());
    }
    return lines;
}

bool IsMameButtonEnabled(const CIdentifyDlg& dlg) {
    return dlg.GetDlgItem<QPushButton>(IDC_WRITE_MAME)->isEnabled();
}

ByteVector ReadFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// A view over a document that holds the pattern machine's blocks, but for
// the areas left out, its table, and the window opened by the command.
struct CIdentifyRig : CViewRig {
    explicit CIdentifyRig(std::initializer_list<RomArea> leftOut = {}) {
        for (RomArea area = 0; area < ROM_AREA_COUNT; ++area) {
            if (std::find(leftOut.begin(), leftOut.end(), area) == leftOut.end()) {
                for (int i = 0; i < GetAreaBlockCount(area); ++i) {
                    const RomBlockCode nCode = MakeBlockCode(area, static_cast<std::uint8_t>(i));
                    m_doc.StoreBlock(nCode, PatternBlock(nCode));
                }
            }
        }
        m_view.SetKnownRoms(MakeMachineTable(CPatternAreas()));
        m_view.SetIdentifyCommand(&m_identify);
    }
    CIdentifyDlg& Open() {
        m_identify.trigger();
        return *m_view.GetIdentifyDlg();
    }
    QAction m_identify;
};

const QString MACHINE_LINE = QString::fromStdString(IDENTIFIED_MACHINE_LINE);

} // namespace

class CIdentifyDlgTest : public QObject {
    Q_OBJECT
private slots:
    // The command is off while the receive runs; the window comes only after
    // the completion message and names the machine whose ROMs arrived.
    void AReceiveCompletedOpensTheWindowAfterItsMessage() {
        CIdentifyRig rig({0, 1}); // N88 and N to come
        CMessageBoxCatcher messages;
        CWindowAtMessage windowAtMessage(rig.m_view);
        rig.m_view.ReceiveRom({0}); // "N88.ROM": blocks 0000-0003
        QVERIFY(!rig.m_identify.isEnabled());
        for (RomBlockCode nCode = 0x0000; nCode <= 0x0003; ++nCode) {
            QCOMPARE(rig.m_port.TakeSent(), HeaderLine(nCode));
            rig.m_port.Arrive(BlockText(nCode));
            QTRY_VERIFY(rig.m_doc.HasBlock(nCode));
        }
        QTRY_VERIFY(rig.m_view.GetIdentifyDlg() != nullptr);
        QCOMPARE(messages.m_texts, QStringList({"ROMの読み込みが完了したでおさる\n" +
                                                QString::fromStdString(rig.m_dir.Path().string()) +
                                                " に書き出したでおさる:\n  N88.ROM"}));
        QCOMPARE(windowAtMessage.m_windowShown, std::vector<bool>{false});
        QVERIFY(rig.m_identify.isEnabled());

        const CIdentifyDlg& dlg = *rig.m_view.GetIdentifyDlg();
        QVERIFY(dlg.isVisible());
        const QStringList lines = ListLines(dlg);
        const CPatternAreas areas;
        QCOMPARE(lines[0], "N88     crc32 " +
                               QString::fromStdString(FormatCrc32(Crc32Of(areas.GetArea(0)))) +
                               "  virtual88 (Virtual PC-8801) の v_n88.rom");
        QVERIFY(lines.contains(MACHINE_LINE));
        QVERIFY(lines.filter("警告").isEmpty());
        QVERIFY(IsMameButtonEnabled(dlg));

        // A new receive closes the window: it would speak of blocks about to change.
        rig.m_view.ReceiveRom({1}); // "N80.ROM"
        QVERIFY(rig.m_view.GetIdentifyDlg() == nullptr);
    }

    void BadDumpsShowTheirWarnings_data() {
        QTest::addColumn<int>("nCase");
        const std::vector<CBadDumpCase> cases = GetBadDumpCases();
        for (std::size_t i = 0; i < cases.size(); ++i) {
            QTest::newRow(cases[i].pszName) << static_cast<int>(i);
        }
    }
    void BadDumpsShowTheirWarnings() {
        QFETCH(int, nCase);
        const CBadDumpCase c = GetBadDumpCases()[static_cast<std::size_t>(nCase)];
        CIdentifyRig rig;
        c.fnSpoil(rig.m_doc);
        const CIdentifyDlg& dlg = rig.Open();
        QVERIFY(dlg.isVisible());
        const QStringList lines = ListLines(dlg);
        for (const std::string& strExpected : c.expectedLines) {
            const QString strLine = QString::fromStdString(strExpected);
            QVERIFY2(lines.contains(strLine), qPrintable(strLine + "\n--\n" + lines.join('\n')));
        }
        QCOMPARE(IsMameButtonEnabled(dlg), c.bMameSetOffered);
    }

    void TheMameSetIsWrittenIntoTheChosenFolder() {
        CIdentifyRig rig;
        CMessageBoxCatcher messages;
        CIdentifyDlg& dlg = rig.Open();
        const fs::path mame = rig.m_dir.Path() / "mame";
        fs::create_directory(mame);
        QString strCaption;
        fs::path chosen; // declined at first
        dlg.m_fnAskFolder = [&](QWidget*, const QString& strAsked) {
            strCaption = strAsked;
            return chosen;
        };
        QTest::mouseClick(dlg.GetDlgItem(IDC_WRITE_MAME), Qt::LeftButton);
        QCOMPARE(strCaption, "MAMEセットを書き出す");
        QVERIFY(messages.m_texts.isEmpty());
        QVERIFY(fs::is_empty(mame));

        chosen = mame;
        QTest::mouseClick(dlg.GetDlgItem(IDC_WRITE_MAME), Qt::LeftButton);
        QCOMPARE(messages.m_texts.size(), 1);
        QVERIFY2(messages.m_texts[0].startsWith("MAMEセット virtual88 (Virtual PC-8801) を " +
                                                QString::fromStdString(mame.string()) +
                                                " に書き出したでおさる:\n"),
                 qPrintable(messages.m_texts[0]));
        const CPatternAreas areas;
        for (RomArea area = 0; area < ROM_AREA_COUNT; ++area) {
            const fs::path file = mame / (area == 6 ? "vdisk" : "virtual88") / MACHINE_FILES[area];
            const std::span<const std::uint8_t> expected = areas.GetArea(area);
            QVERIFY2(ReadFile(file) == ByteVector(expected.begin(), expected.end()), file.c_str());
        }
        QVERIFY(!messages.m_texts[0].contains("足りない"));
    }

    // The system's own folder dialog, not a stand-in: asked with the button's
    // words, cancelled (nothing written), then given the folder and accepted.
    void TheSystemFolderDialogChoosesTheMameSetsFolder() {
        CIdentifyRig rig;
        CMessageBoxCatcher messages;
        CIdentifyDlg& dlg = rig.Open();
        const fs::path mame = rig.m_dir.Path() / "mame";
        fs::create_directory(mame);
        // As a QDialog: QFileDialog hides accept() and done() from its users.
        QString strTitle;
        WhenModal([&](QDialog& folders) {
            QVERIFY(qobject_cast<QFileDialog*>(&folders) != nullptr);
            strTitle = folders.windowTitle();
            folders.reject();
        });
        QTest::mouseClick(dlg.GetDlgItem(IDC_WRITE_MAME), Qt::LeftButton);
        QCOMPARE(strTitle, "MAMEセットを書き出す");
        QVERIFY(messages.m_texts.isEmpty());
        QVERIFY(fs::is_empty(mame));

        WhenModal([&](QDialog& folders) {
            auto* pFolders = qobject_cast<QFileDialog*>(&folders);
            QVERIFY(pFolders != nullptr);
            pFolders->setDirectory(QString::fromStdString(mame.string()));
            // Accepted only on it: the dialog's own choice would be the current folder.
            QCOMPARE(pFolders->directory().absolutePath(), QString::fromStdString(mame.string()));
            folders.accept();
        });
        QTest::mouseClick(dlg.GetDlgItem(IDC_WRITE_MAME), Qt::LeftButton);
        QCOMPARE(messages.m_texts.size(), 1);
        QVERIFY2(messages.m_texts[0].contains(QString::fromStdString(mame.string())),
                 qPrintable(messages.m_texts[0]));
        QVERIFY(fs::exists(mame / "virtual88" / MACHINE_FILES[0]));
    }

    void AMameSetThatCannotBeWrittenNamesTheFile() {
        CIdentifyRig rig;
        CMessageBoxCatcher messages;
        CIdentifyDlg& dlg = rig.Open();
        const fs::path mame = rig.m_dir.Path() / "mame";
        fs::create_directories(mame / "virtual88" / "v_n80.rom"); // a folder where a file goes
        dlg.m_fnAskFolder = [&](QWidget*, const QString&) { return mame; };
        QTest::mouseClick(dlg.GetDlgItem(IDC_WRITE_MAME), Qt::LeftButton);
        QCOMPARE(messages.m_texts.size(), 1);
        const QStringList lines = messages.m_texts[0].split('\n');
        QVERIFY2(lines[0].endsWith("に書き出せなかったでおさる:"), qPrintable(messages.m_texts[0]));
        QVERIFY2(lines[1].startsWith(
                     "エラー：" +
                     QString::fromStdString((mame / "virtual88" / "v_n80.rom").string()) +
                     " に書き込めないでおさる: "),
                 qPrintable(messages.m_texts[0]));
        QVERIFY(lines.filter("v_n88.rom").size() == 1); // the file before it is written
    }
};

QTEST_MAIN(CIdentifyDlgTest)
#include "IdentifyDlgTest.moc"
