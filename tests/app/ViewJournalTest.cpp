// The block journal of the folder the application writes to, against the
// virtual PC-8801: a dump cut short by closing the application goes on from
// its kept blocks, another machine's blocks are refused before they are
// used, and a damaged journal is said and left alone unless the user agrees.

#include "desktop/ViewJournal.h"
#include "ModalDriver.h"
#include "ViewRig.h"
#include "desktop/ReceiveProgressDlg.h"
#include "desktop/VeltrinView.h"
#include "res/Resource.h"
#include "rom/BlockJournal.h"
#include "rom/RomSelectDlg.h"
#include "rom/VeltrinDoc.h"
#include "serial/SerialPort.h"
#include "sim/target/VirtualTarget.h"
#include "tests/support/IndependentImage.h"
#include "tests/support/RomPatterns.h"
#include "tests/support/TempDir.h"

#include <QAbstractButton>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <chrono>
#include <fstream>
#include <iterator>
#include <optional>

namespace {

// Long enough for a loaded machine under a sanitizer; a passing run never waits for it.
constexpr std::chrono::seconds PATIENCE{120};
constexpr RomBlockCode FONT_BLOCK = 0x0700;

ByteVector ReadFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::filesystem::path& path, const ByteVector& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// Answers every message box as soon as it shows (a question with m_nAnswer,
// the rest with OK) and keeps its text.
class CBoxAnswerer : public QObject {
public:
    explicit CBoxAnswerer(QMessageBox::StandardButton nAnswer = QMessageBox::No)
        : m_nAnswer(nAnswer) {
        qApp->installEventFilter(this);
    }
    ~CBoxAnswerer() override { qApp->removeEventFilter(this); }
    CBoxAnswerer(const CBoxAnswerer&) = delete;
    CBoxAnswerer& operator=(const CBoxAnswerer&) = delete;

    bool eventFilter(QObject* pObject, QEvent* pEvent) override {
        auto* pBox = qobject_cast<QMessageBox*>(pObject);
        if (pBox != nullptr && pEvent->type() == QEvent::Show) {
            // The send's guide, around the loader these tests send: the
            // standard loader, OK to send, No to the check after it; apart
            // from the journal's boxes.
            if (pBox->text().startsWith(QString::fromUtf8("速いローダーを送るでおさるか？"))) {
                QTimer::singleShot(0, pBox, [pBox] { pBox->button(QMessageBox::No)->click(); });
                return false;
            }
            if (pBox->text().startsWith(QString::fromUtf8("PC-8801で次のようにするでおさる")) ||
                pBox->text().startsWith(QString::fromUtf8("プログラムを送ったでおさる"))) {
                QTimer::singleShot(0, pBox, [pBox] { pBox->defaultButton()->click(); });
                return false;
            }
            const bool bQuestion = pBox->button(QMessageBox::Yes) != nullptr;
            (bQuestion ? m_questions : m_texts).append(pBox->text());
            const QMessageBox::StandardButton nButton = bQuestion ? m_nAnswer : QMessageBox::Ok;
            QTimer::singleShot(0, pBox, [pBox, nButton] { pBox->button(nButton)->click(); });
        }
        return false;
    }

    QMessageBox::StandardButton m_nAnswer;
    QStringList m_texts;     // the messages with OK
    QStringList m_questions; // the Yes/No questions
};

// The blocks a receive waits for as it starts, before any has come: its
// progress dialog shows once they are known (the check's has none).
class CReceiveStartWatch : public QObject {
public:
    explicit CReceiveStartWatch(CVeltrinView& view) : m_view(view) {
        qApp->installEventFilter(this);
    }
    ~CReceiveStartWatch() override { qApp->removeEventFilter(this); }
    CReceiveStartWatch(const CReceiveStartWatch&) = delete;
    CReceiveStartWatch& operator=(const CReceiveStartWatch&) = delete;

    bool eventFilter(QObject* pObject, QEvent* pEvent) override {
        if (qobject_cast<CReceiveProgressDlg*>(pObject) != nullptr &&
            pEvent->type() == QEvent::Show && !m_view.GetPendingBlocks().empty() && !m_nPending) {
            m_nPending = m_view.GetPendingBlocks().size();
        }
        return false;
    }

    CVeltrinView& m_view;
    std::optional<std::size_t> m_nPending;
};

// Chooses the P88SR set in the ROM selection; with bFontOnly, its font file alone.
void ChooseP88sr(bool bFontOnly) {
    WhenModal<CRomSelectDlg>([bFontOnly](CRomSelectDlg& dlg) {
        dlg.GetDlgItem<QListWidget>(IDC_KIND_LIST)->setCurrentRow(1); // "P88SR"
        if (bFontOnly) {
            dlg.GetDlgItem<QListWidget>(IDC_FILE_LIST)->item(0)->setSelected(false);
        }
        dlg.GetDlgItem<QPushButton>(IDOK)->click();
    });
}

// The virtual PC-8801 with its loader running, the view's side opened on it.
class CTargetRig {
public:
    bool Start() {
        CVirtualTargetOptions options;
        options.line.bSevenBits = true;
        options.line.bXonXoff = true;
        options.bRunAfterTakeIn = true;
        std::string strError;
        return m_target.Start(options, strError);
    }
    bool LoaderWaits() {
        return m_target.WaitForStatus(
            [](const CVirtualTargetStatus& status) {
                return status.strScreen.find("Waiting...") != std::string::npos;
            },
            PATIENCE);
    }

    CVirtualTarget m_target;
    CTempDir m_dir;
};

// One run of the application in the rig's folder.
struct CRun {
    explicit CRun(CTargetRig& rig)
        : m_journal((m_doc.SetOutputDirectory(rig.m_dir.Path()), m_view)) {
        m_view.SetStartDevice(rig.m_target.GetLinePath());
    }
    CVeltrinDoc m_doc;
    CSerialPort m_port;
    CVeltrinView m_view{m_doc, m_port};
    CViewJournal m_journal; // of the document's folder, set before it
};

} // namespace

class CViewJournalTest : public QObject {
    Q_OBJECT
private slots:
    void ADumpCutShortGoesOnFromTheKeptBlocks() {
        CTargetRig rig;
        QVERIFY(rig.Start());
        std::size_t nAllBlocks = 0;
        {
            CBoxAnswerer boxes;
            CRun first(rig);
            QVERIFY(first.m_view.OnInitialUpdate());
            first.m_journal.Open();
            QVERIFY2(boxes.m_texts.isEmpty(),
                     qPrintable(boxes.m_texts.join("|"))); // nothing kept yet
            first.m_view.OnSendProgram();
            QVERIFY(rig.LoaderWaits());
            first.m_view.ReceiveRom({9, 10});
            nAllBlocks = first.m_view.GetPendingBlocks().size();
            QTRY_VERIFY_WITH_TIMEOUT(first.m_view.GetPendingBlocks().size() <= nAllBlocks / 2,
                                     std::chrono::milliseconds(PATIENCE).count());
            // The window closes in the middle of the dump.
        }
        CBlockJournal journal(rig.m_dir.Path() / BLOCK_JOURNAL_NAME);
        std::string strError;
        QVERIFY2(journal.Load(strError), strError.c_str());
        const std::size_t nKept = journal.GetBlocks().size();
        QVERIFY(nKept >= nAllBlocks / 2 && nKept < nAllBlocks);

        CBoxAnswerer boxes;
        CRun second(rig);
        QVERIFY(second.m_view.OnInitialUpdate());
        second.m_journal.Open();
        const QString strJournal = QString::fromStdString(journal.GetPath().string());
        QCOMPARE(boxes.m_texts,
                 QStringList{QString("前回の受信の %1 ブロックが残っているでおさる\n%2")
                                 .arg(nKept)
                                 .arg(strJournal)});
        QVERIFY(second.m_doc.IsBlockComplete(journal.GetBlocks().begin()->first)); // held
        // The machine has gone back to waiting for a request.
        QVERIFY(rig.LoaderWaits());
        CReceiveStartWatch receiveStart(second.m_view);
        ChooseP88sr(false);
        second.m_view.OnReceiveRom();
        QVERIFY(second.m_view.IsLineExchangeRunning()); // the check comes first
        QTRY_VERIFY_WITH_TIMEOUT(receiveStart.m_nPending.has_value(),
                                 std::chrono::milliseconds(PATIENCE).count());
        QCOMPARE(*receiveStart.m_nPending, nAllBlocks - nKept); // fewer requests
        QTRY_COMPARE_WITH_TIMEOUT(boxes.m_texts.size(), 2,
                                  std::chrono::milliseconds(PATIENCE).count());
        QCOMPARE(boxes.m_texts[1], "ROMの読み込みが完了したでおさる\n" +
                                       QString::fromStdString(rig.m_dir.Path().string()) +
                                       " に書き出したでおさる:\n  PC88.ROM\n  PC88.FNT");
        QVERIFY(boxes.m_questions.isEmpty());
        for (RomFileType type : {9u, 10u}) {
            const std::filesystem::path file = rig.m_dir.Path() / GetRomFileName(type);
            QVERIFY2(ReadFile(file) == IndependentImage(rig.m_target.GetRoms(), type),
                     file.c_str());
        }
    }

    void AnotherMachinesBlocksAreRefusedUnlessTheUserStartsAfresh_data() {
        QTest::addColumn<bool>("bAfresh");
        QTest::newRow("No: nothing received, the blocks stay") << false;
        QTest::newRow("Yes: dropped, then received") << true;
    }
    void AnotherMachinesBlocksAreRefusedUnlessTheUserStartsAfresh() {
        QFETCH(bool, bAfresh);
        CTargetRig rig;
        QVERIFY(rig.Start());
        const std::filesystem::path journal = rig.m_dir.Path() / BLOCK_JOURNAL_NAME;
        WriteFile(journal, EncodeBlockJournal({{FONT_BLOCK, PatternBlock(FONT_BLOCK)}}));
        const ByteVector before = ReadFile(journal);

        CBoxAnswerer boxes(bAfresh ? QMessageBox::Yes : QMessageBox::No);
        CRun run(rig);
        QVERIFY(run.m_view.OnInitialUpdate());
        run.m_journal.Open();
        QCOMPARE(boxes.m_texts.size(), 1);
        run.m_view.OnSendProgram();
        QVERIFY(rig.LoaderWaits());
        ChooseP88sr(true);
        run.m_view.OnReceiveRom();
        QTRY_COMPARE_WITH_TIMEOUT(boxes.m_questions.size(), 1,
                                  std::chrono::milliseconds(PATIENCE).count());
        QCOMPARE(boxes.m_questions[0],
                 QString::fromStdString(journal.string()) +
                     " には別のマシンのブロックが残っているでおさる\n捨てて受信し直すでおさるか？");
        const std::filesystem::path font = rig.m_dir.Path() / GetRomFileName(10);
        if (!bAfresh) {
            QVERIFY(run.m_view.GetProgressDlg() == nullptr);
            QVERIFY(run.m_doc.IsBlockComplete(FONT_BLOCK)); // still held, not used
            QVERIFY(!std::filesystem::exists(font));
            run.m_journal.Finish();
            QVERIFY(ReadFile(journal) == before);
            QCOMPARE(boxes.m_texts.size(), 1);
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(boxes.m_texts.size(), 2,
                                  std::chrono::milliseconds(PATIENCE).count());
        QCOMPARE(boxes.m_texts[1], "ROMの読み込みが完了したでおさる\n" +
                                       QString::fromStdString(rig.m_dir.Path().string()) +
                                       " に書き出したでおさる:\n  PC88.FNT");
        QVERIFY(ReadFile(font) == IndependentImage(rig.m_target.GetRoms(), 10));
        run.m_journal.Finish();
        CBlockJournal kept(journal);
        std::string strError;
        QVERIFY2(kept.Load(strError), strError.c_str());
        QCOMPARE(kept.GetBlocks().size(), 1u);
        QVERIFY(kept.GetBlocks().at(FONT_BLOCK) != PatternBlock(FONT_BLOCK));
    }

    void ADamagedJournalIsSaidAndLeftAloneOnNo() {
        CViewRig rig;
        const std::filesystem::path journal = rig.m_dir.Path() / BLOCK_JOURNAL_NAME;
        WriteFile(journal, EncodeBlockJournal({{FONT_BLOCK, PatternBlock(FONT_BLOCK)}}));
        std::ofstream(journal, std::ios::binary | std::ios::in) << "NOTBLOCK";
        const ByteVector before = ReadFile(journal);
        {
            CBoxAnswerer boxes(QMessageBox::No);
            CViewJournal viewJournal(rig.m_view);
            viewJournal.Open();
            QCOMPARE(boxes.m_questions.size(), 1);
            QVERIFY(boxes.m_questions[0].startsWith("ブロックの記録が壊れているでおさる\n" +
                                                    QString::fromStdString(journal.string())));
            QVERIFY(boxes.m_questions[0].endsWith("\n記録を捨ててやり直すでおさるか？"));
            QVERIFY(!viewJournal.GetSession().IsInUse());
            QVERIFY(!rig.m_doc.HasBlock(FONT_BLOCK));
            // Blocks stored meanwhile do not touch it.
            rig.m_doc.StoreBlock(0x0000, PatternBlock(0x0000));
            viewJournal.Finish();
        }
        QVERIFY(ReadFile(journal) == before);
    }
};

QTEST_MAIN(CViewJournalTest)
#include "ViewJournalTest.moc"
