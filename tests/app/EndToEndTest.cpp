// The desktop application against the virtual PC-8801 over a pseudo-terminal:
// the view opens the line, sends the loader, and receives the "P88SR" files;
// with the fast loader taken in instead, the view finds that out by itself.

#include "MessageBoxCatcher.h"
#include "ModalDriver.h"
#include "desktop/VeltrinView.h"
#include "res/Resource.h"
#include "rom/RomSelectDlg.h"
#include "rom/VeltrinDoc.h"
#include "serial/SerialPort.h"
#include "sim/target/VirtualTarget.h"
#include "tests/support/IndependentImage.h"
#include "tests/support/TempDir.h"

#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <chrono>
#include <fstream>
#include <iterator>

namespace {

// Long enough for a loaded machine under a sanitizer; a passing run never waits for it.
constexpr std::chrono::seconds PATIENCE{120};

ByteVector ReadFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

} // namespace

class CEndToEndTest : public QObject {
    Q_OBJECT
private slots:
    void DumpsThePc88FilesFromTheVirtualPc8801_data() {
        QTest::addColumn<bool>("bFastLoader");
        QTest::addColumn<QString>("strLoaderFound");
        QTest::newRow("standard loader")
            << false
            << QStringLiteral(u"高速の要求に1500 ms応答なし。標準ローダーで受信するでおさる");
        QTest::newRow("fast loader") << true << QStringLiteral(u"高速ローダーが応答したでおさる");
    }
    void DumpsThePc88FilesFromTheVirtualPc8801() {
        QFETCH(bool, bFastLoader);
        QFETCH(QString, strLoaderFound);
        CVirtualTarget target;
        CVirtualTargetOptions options;
        options.line.bSevenBits = true;
        options.line.bXonXoff = true;
        options.bRunAfterTakeIn = true;
        std::string strError;
        QVERIFY2(target.Start(options, strError), strError.c_str());

        CTempDir dir;
        CVeltrinDoc doc;
        doc.SetOutputDirectory(dir.Path());
        CSerialPort port;
        CVeltrinView view(doc, port);
        CMessageBoxCatcher messages;
        messages.m_nLoaderAnswer = bFastLoader ? QMessageBox::Yes : QMessageBox::No;
        view.SetStartDevice(target.GetLinePath());
        QVERIFY(view.OnInitialUpdate());

        view.OnSendProgram(); // the loader chosen in the send; returns once the text has gone out
        const bool bLoaderWaits = target.WaitForStatus(
            [](const CVirtualTargetStatus& status) {
                return status.strScreen.find("Waiting...") != std::string::npos;
            },
            PATIENCE);
        QVERIFY2(bLoaderWaits, target.GetStatus().strScreen.c_str());
        // The choice of loader, the send's steps and what comes next.
        QCOMPARE(messages.m_texts.size(), 3);
        messages.m_texts.clear();

        WhenModal<CRomSelectDlg>([](CRomSelectDlg& dlg) {
            dlg.GetDlgItem<QListWidget>(IDC_KIND_LIST)->setCurrentRow(1); // "P88SR"
            dlg.GetDlgItem<QPushButton>(IDOK)->click();
        });
        view.OnReceiveRom();
        QVERIFY(view.GetProgressDlg() != nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(!messages.m_texts.isEmpty(),
                                 std::chrono::milliseconds(PATIENCE).count());
        QCOMPARE(messages.m_texts, QStringList({"ROMの読み込みが完了したでおさる\n" +
                                                QString::fromStdString(dir.Path().string()) +
                                                " に書き出したでおさる:\n  PC88.ROM\n  PC88.FNT"}));
        QCOMPARE(QString::fromStdString(view.GetStatusText()), strLoaderFound);

        for (RomFileType type : {9u, 10u}) {
            const std::filesystem::path file = dir.Path() / GetRomFileName(type);
            QVERIFY2(ReadFile(file) == IndependentImage(target.GetRoms(), type), file.c_str());
        }
    }
};

QTEST_MAIN(CEndToEndTest)
#include "EndToEndTest.moc"
