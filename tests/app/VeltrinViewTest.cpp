// The block map rendered to an image: geometry from the client area, the
// minimum sizes, labels, and the colour of each cell.

#include "ViewRig.h"
#include "desktop/ReceiveProgressDlg.h"
#include "res/Resource.h"
#include "tests/support/ProtocolText.h"

#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTest>

namespace {

const QColor GREY(192, 192, 192);
const QColor GREEN(0, 255, 0);
const QColor YELLOW(255, 255, 0);

// The map's geometry for a client area, as the drawing computes it.
struct CMapGeometry {
    int T, R, C;
    int Left(int area) const { return area * C + 8; }
    int Top(int area) const { return T + 16 + (area >= 2 && area <= 5 ? 3 * R : 0); }
    // A point well inside cell i of an area.
    QPoint Cell(int area, int i) const { return {Left(area) + 2, Top(area) + i * R + 2}; }
};

CMapGeometry GeometryFor(QSize client) {
    const int T = QFontMetrics(CVeltrinView::GetMapFont()).height();
    return {T, std::max((client.height() - T - 24) / 16, 8), std::max(client.width() / 9, 48)};
}

// Counts the paint events of the view's client area.
class CPaintCounter : public QObject {
public:
    explicit CPaintCounter(CVeltrinView& view) { view.viewport()->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* pEvent) override {
        m_nPaints += pEvent->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
    int m_nPaints = 0;
};

// The view at a client size, rendered with the scroll position at the origin.
QImage Render(CVeltrinView& view, QSize client) {
    view.resize(client);
    view.show();
    QImage image(view.viewport()->size(), QImage::Format_ARGB32);
    image.fill(Qt::magenta);
    view.viewport()->render(&image);
    return image;
}

} // namespace

class CVeltrinViewTest : public QObject {
    Q_OBJECT
private slots:
    void MapFontIsTheFixedPitchGothicFourteenPixelsHigh() {
        const QFont font = CVeltrinView::GetMapFont();
        QCOMPARE(QFontInfo(font).family(), QStringLiteral("IPAGothic"));
        QCOMPARE(QFontMetrics(font).height(), 14);
    }

    void At800By600TheKanjiColumnStandsAt624() {
        CViewRig rig;
        CVeltrinView& view = rig.m_view;
        const QImage image = Render(view, QSize(800, 600));
        QCOMPARE(image.size(), QSize(800, 600)); // no scroll bars
        // With T = 14: R = (600 - 14 - 24) / 16 = 35, C = 88.
        const int left = 624, top = 30, right = left + 72 - 1, bottom = top + 16 * 35 - 1;
        QCOMPARE(image.pixelColor(left, top), QColor(Qt::black));
        QCOMPARE(image.pixelColor(right, bottom), QColor(Qt::black));
        QCOMPARE(image.pixelColor(left - 1, top + 5), QColor(Qt::white));
        QCOMPARE(image.pixelColor(right + 1, top + 5), QColor(Qt::white));
        QCOMPARE(image.pixelColor(left + 5, bottom + 1), QColor(Qt::white));
        QCOMPARE(image.pixelColor(left + 1, top + 1), GREY);
        QCOMPARE(image.pixelColor(right - 1, bottom - 1), GREY);
        // Cells are not separated: the boundary of cells 0 and 1 is grey.
        QCOMPARE(image.pixelColor(left + 36, top + 35), GREY);
        QCOMPARE(image.pixelColor(left + 36, top + 34), GREY);
    }

    void ColumnsAndBanksFollowTheClientArea_data() {
        QTest::addColumn<QSize>("client");
        QTest::newRow("800 x 600") << QSize(800, 600);
        QTest::newRow("odd size 1013 x 397") << QSize(1013, 397);
        QTest::newRow("narrow and low: minimums") << QSize(300, 120);
    }
    void ColumnsAndBanksFollowTheClientArea() {
        QFETCH(QSize, client);
        CViewRig rig;
        CVeltrinView& view = rig.m_view;
        view.resize(client);
        view.show();
        const CMapGeometry map = GeometryFor(view.viewport()->size());
        QImage image(QSize(432, 166).expandedTo(view.viewport()->size()), QImage::Format_ARGB32);
        image.fill(Qt::white);
        {
            // The whole drawing, unscrolled, whatever part the window shows.
            QPainter dc(&image);
            view.OnDraw(dc);
        }
        for (int area = 0; area < 9; ++area) {
            const int n = GetAreaBlockCount(static_cast<RomArea>(area));
            const QString strArea = QString::fromLatin1(GetAreaLabel(static_cast<RomArea>(area)));
            QCOMPARE(image.pixelColor(map.Left(area), map.Top(area)), QColor(Qt::black));
            QVERIFY2(image.pixelColor(map.Cell(area, 0)) == GREY, qPrintable(strArea));
            QVERIFY2(image.pixelColor(map.Cell(area, n - 1)) == GREY, qPrintable(strArea));
            // Nothing above the column but its label.
            QCOMPARE(image.pixelColor(map.Left(area) + 2, map.Top(area) - 2), QColor(Qt::white));
            QCOMPARE(image.pixelColor(map.Left(area) + 2, map.Top(area) + n * map.R + 1),
                     QColor(Qt::white));
        }
        // The bank cells stand level with the fourth cell of the BASIC ROMs.
        QCOMPARE(map.Top(2), map.Top(0) + 3 * map.R);
    }

    void LabelsAreCentredOverTheirColumns() {
        CViewRig rig;
        CVeltrinView& view = rig.m_view;
        const QImage image = Render(view, QSize(800, 600));
        const CMapGeometry map = GeometryFor(QSize(800, 600));
        const QFontMetrics metrics(CVeltrinView::GetMapFont());
        for (int area = 0; area < 9; ++area) {
            const QString strLabel = QString::fromLatin1(GetAreaLabel(static_cast<RomArea>(area)));
            const int x = map.Left(area) + (map.C - 16 - metrics.horizontalAdvance(strLabel)) / 2;
            int nInk = 0;
            for (int y = 8; y < 8 + map.T; ++y) {
                for (int px = map.Left(area) - 8; px < map.Left(area) + map.C - 8; ++px) {
                    if (image.pixelColor(px, y) != QColor(Qt::white)) {
                        ++nInk;
                        QVERIFY2(px >= x && px < x + metrics.horizontalAdvance(strLabel),
                                 qPrintable(strLabel));
                    }
                }
            }
            QVERIFY2(nInk > 0, qPrintable(strLabel));
        }
    }

    void SmallClientUsesTheMinimumsAndScrolls() {
        CViewRig rig;
        CVeltrinView& view = rig.m_view;
        view.resize(300, 120);
        view.show();
        QTRY_VERIFY(view.horizontalScrollBar()->isVisible());
        QTRY_VERIFY(view.verticalScrollBar()->isVisible());
        const QSize client = view.viewport()->size();
        QCOMPARE(view.horizontalScrollBar()->maximum(), 432 - client.width());
        QCOMPARE(view.verticalScrollBar()->maximum(), 166 - client.height());

        // Scrolled to the far right, the "KANJI2" column's last pixel is the
        // last of the client area: 8 * 48 + 8 + 32 = 424, inside 432.
        view.horizontalScrollBar()->setValue(view.horizontalScrollBar()->maximum());
        QImage image(client, QImage::Format_ARGB32);
        view.viewport()->render(&image);
        const CMapGeometry map = GeometryFor(client);
        QCOMPARE(map.C, 48);
        QCOMPARE(map.R, 8);
        const int nOffset = view.horizontalScrollBar()->value();
        QCOMPARE(image.pixelColor(map.Left(8) - nOffset, map.Top(8)), QColor(Qt::black));
        QCOMPARE(image.pixelColor(map.Left(8) + 32 - 1 - nOffset, map.Top(8)), QColor(Qt::black));
        QCOMPARE(image.pixelColor(map.Left(8) + 2 - nOffset, map.Top(8) + 2), GREY);
    }

    // Yellow when requested, green when stored, grey again after Cancel; the
    // map is redrawn after each change.
    void ColoursFollowATransferAndItsCancel() {
        CViewRig rig;
        CPaintCounter paints(rig.m_view);
        rig.m_view.resize(800, 600);
        rig.m_view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&rig.m_view));
        const CMapGeometry map = GeometryFor(QSize(800, 600));

        int nPaints = paints.m_nPaints;
        rig.m_view.ReceiveRom({0}); // "N88.ROM"
        QCOMPARE(rig.m_port.TakeSent(), std::string("ROM:0000\r\n"));
        QTRY_VERIFY(paints.m_nPaints > nPaints);
        QImage image = Render(rig.m_view, QSize(800, 600));
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(image.pixelColor(map.Cell(0, i)), YELLOW);
        }
        QCOMPARE(image.pixelColor(map.Cell(1, 0)), GREY);

        nPaints = paints.m_nPaints;
        rig.m_port.Arrive(BlockText(0x0000));
        QTRY_VERIFY(rig.m_doc.HasBlock(0x0000));
        QTRY_VERIFY(paints.m_nPaints > nPaints);
        image = Render(rig.m_view, QSize(800, 600));
        QCOMPARE(image.pixelColor(map.Cell(0, 0)), GREEN);
        QCOMPARE(image.pixelColor(map.Cell(0, 1)), YELLOW);
        QCOMPARE(rig.m_port.TakeSent(), std::string("ROM:0001\r\n"));

        nPaints = paints.m_nPaints;
        QTest::mouseClick(rig.m_view.GetProgressDlg()->GetDlgItem(IDCANCEL), Qt::LeftButton);
        QTRY_VERIFY(rig.m_view.GetProgressDlg() == nullptr);
        QTRY_VERIFY(paints.m_nPaints > nPaints);
        QCOMPARE(rig.m_port.TakeSent(), std::string("ABORT\r\n"));
        image = Render(rig.m_view, QSize(800, 600));
        QCOMPARE(image.pixelColor(map.Cell(0, 0)), GREEN);
        for (int i = 1; i < 4; ++i) {
            QCOMPARE(image.pixelColor(map.Cell(0, i)), GREY);
        }
    }

    // The target's "ABORT" leaves the pending blocks yellow until the next command.
    void TargetAbortKeepsTheCellsYellow() {
        CViewRig rig;
        const CMapGeometry map = GeometryFor(QSize(800, 600));
        rig.m_view.ReceiveRom({10}); // "PC88.FNT" needs block 0x0700
        rig.m_port.Arrive(HeaderLine(0x0700) + "ABORT\r\n");
        QTRY_VERIFY(rig.m_view.GetProgressDlg() == nullptr);
        QCOMPARE(rig.m_port.TakeSent(), std::string("ROM:0700\r\n")); // no ABORT back
        QCOMPARE(Render(rig.m_view, QSize(800, 600)).pixelColor(map.Cell(7, 0)), YELLOW);

        rig.m_view.ReceiveRom({0});
        const QImage image = Render(rig.m_view, QSize(800, 600));
        QCOMPARE(image.pixelColor(map.Cell(7, 0)), GREY);
        QCOMPARE(image.pixelColor(map.Cell(0, 0)), YELLOW);
    }
};

QTEST_MAIN(CVeltrinViewTest)
#include "VeltrinViewTest.moc"
