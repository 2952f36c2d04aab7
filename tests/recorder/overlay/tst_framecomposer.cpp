/*
 * Paints small single-coloured frames through FrameComposer and reads single pixels back to check
 * the fitting, the pointer arrow and the click marks. compose() scales a captured frame into a
 * canvas of fixed size, with black bars where the aspect differs, and draws the arrow and the
 * marks on top. Pointer and click places arrive in desktop coordinates and have to pass through
 * the same scaling as the picture. A frame may be passed as a copy or moved in, and the tests pin
 * what happens to its pixels in both cases.
 */
#include "overlay/framecomposer.h"

#include <QTest>

namespace {

// The image has the size of the rectangle, while the rectangle's corner says where on the desktop
// it was taken. A pixel of the image is therefore found by subtracting that corner from a desktop
// position.
CapturedFrame frameOf(const QRect &rect, const QColor &colour)
{
    CapturedFrame frame;
    frame.rect = rect;
    frame.image = QImage(rect.size(), QImage::Format_ARGB32);
    frame.image.fill(colour);
    return frame;
}

} // namespace

class TestFrameComposer : public QObject
{
    Q_OBJECT

private slots:
    void captureIsFittedIntoTheCanvas_data();
    void captureIsFittedIntoTheCanvas();
    void pointerArrowSitsAtThePointer_data();
    void pointerArrowSitsAtThePointer();
    void aFrameHandedOverBecomesTheCanvas();
    void clicksFadeOverTwoSeconds_data();
    void clicksFadeOverTwoSeconds();
};

void TestFrameComposer::captureIsFittedIntoTheCanvas_data()
{
    QTest::addColumn<QSize>("capture");
    QTest::addColumn<QSize>("canvas");
    QTest::addColumn<QRectF>("fitted");
    QTest::newRow("the canvas's own size")
        << QSize(640, 360) << QSize(640, 360) << QRectF(0, 0, 640, 360);
    QTest::newRow("same aspect, smaller")
        << QSize(1920, 1080) << QSize(1280, 720) << QRectF(0, 0, 1280, 720);
    // The smaller ratio wins: min(1280 / 800, 720 / 600) = 1.2 gives 960x720, and the 320 columns
    // left over are split into 160 on each side.
    QTest::newRow("narrower: bars left and right")
        << QSize(800, 600) << QSize(1280, 720) << QRectF(160, 0, 960, 720);
    QTest::newRow("wider: bars above and below")
        << QSize(1000, 250) << QSize(640, 480) << QRectF(0, 160, 640, 160);
    // 200 - 101 leaves 99 free columns; half of that is 49.5, and the picture starts at the whole
    // pixel 49.
    QTest::newRow("odd free space rounds down")
        << QSize(101, 100) << QSize(200, 100) << QRectF(49, 0, 101, 100);
}

void TestFrameComposer::captureIsFittedIntoTheCanvas()
{
    QFETCH(QSize, capture);
    QFETCH(QSize, canvas);
    QFETCH(QRectF, fitted);
    const FrameComposer composer(canvas);
    QCOMPARE(composer.fittedRect(capture), fitted);
    const QImage image = composer.compose(frameOf(QRect(QPoint(0, 0), capture), Qt::blue));
    QCOMPARE(image.size(), canvas);
    QCOMPARE(image.format(), QImage::Format_ARGB32);
    const QPoint inside = fitted.center().toPoint();
    QCOMPARE(image.pixelColor(inside), QColor(Qt::blue));
    // A bar is only looked for where the expected rectangle leaves one, since without it pixel 0
    // belongs to the blue picture.
    if (fitted.left() > 0)
        QCOMPARE(image.pixelColor(0, inside.y()), QColor(Qt::black));
    if (fitted.top() > 0)
        QCOMPARE(image.pixelColor(inside.x(), 0), QColor(Qt::black));
}

void TestFrameComposer::pointerArrowSitsAtThePointer_data()
{
    QTest::addColumn<QRect>("captured");
    QTest::addColumn<QPointF>("pointer");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<QPoint>("tip"); // in the canvas; meaningless when no arrow is drawn
    QTest::newRow("centre of a monitor")
        << QRect(0, 0, 1920, 1080) << QPointF(960, 540) << true << QPoint(640, 360);
    // The pointer is taken relative to the region first, (1480 - 1000, 470 - 200) = (480, 270),
    // and then scaled by 1280 / 960 to (640, 360). Leaving out the subtraction would put the arrow
    // off the canvas.
    QTest::newRow("region off the origin")
        << QRect(1000, 200, 960, 540) << QPointF(1480, 470) << true << QPoint(640, 360);
    QTest::newRow("capture of the canvas's size")
        << QRect(0, 0, 1280, 720) << QPointF(640, 360) << true << QPoint(640, 360);
    QTest::newRow("pointer outside the capture")
        << QRect(0, 0, 1920, 1080) << QPointF(2500, 540) << false << QPoint();
}

void TestFrameComposer::pointerArrowSitsAtThePointer()
{
    QFETCH(QRect, captured);
    QFETCH(QPointF, pointer);
    QFETCH(bool, visible);
    QFETCH(QPoint, tip);
    CapturedFrame frame = frameOf(captured, Qt::blue);
    frame.cursorVisible = true;
    frame.cursorPos = pointer;
    const QImage image = FrameComposer(QSize(1280, 720)).compose(frame);
    // The caller's frame keeps its picture: snapshots and held frames use it.
    const QPoint underArrow = (pointer - captured.topLeft()).toPoint() + QPoint(4, 12);
    // For the pointer at x = 2500 this point lies outside the 1920 wide image, hence the guard.
    // The check bites hardest in the row of the canvas's own size, where no scaling happens and
    // the arrow would land on exactly this pixel if the caller's buffer were used.
    if (frame.image.rect().contains(underArrow))
        QCOMPARE(frame.image.pixelColor(underArrow), QColor(Qt::blue));
    if (!visible) {
        QCOMPARE(image.pixelColor(640, 360), QColor(Qt::blue));
        return;
    }
    // The arrow's white body runs down from its tip; left of the tip is the picture.
    QCOMPARE(image.pixelColor(tip + QPoint(4, 12)), QColor(Qt::white));
    QCOMPARE(image.pixelColor(tip + QPoint(-6, 12)), QColor(Qt::blue));
    QCOMPARE(image.pixelColor(tip + QPoint(20, -6)), QColor(Qt::blue));
}

// A frame of the canvas's size moved in is drawn on where it lies: no copy.
void TestFrameComposer::aFrameHandedOverBecomesTheCanvas()
{
    CapturedFrame frame = frameOf(QRect(0, 0, 1280, 720), Qt::blue);
    frame.cursorVisible = true;
    frame.cursorPos = QPointF(640, 360);
    // constBits() does not detach the image, so the address stays comparable after the move;
    // bits() could force a copy if the data were shared.
    const uchar *pixels = frame.image.constBits();
    const QImage image = FrameComposer(QSize(1280, 720)).compose(std::move(frame));
    QCOMPARE(image.constBits(), pixels);
    // This is the tip (640, 360) plus (4, 12), inside the arrow's white body, and shows that the
    // arrow was drawn into that same buffer.
    QCOMPARE(image.pixelColor(QPoint(644, 372)), QColor(Qt::white));
}

void TestFrameComposer::clicksFadeOverTwoSeconds_data()
{
    QTest::addColumn<qint64>("age"); // frame time minus click time
    QTest::addColumn<bool>("normalised");
    QTest::addColumn<int>("radius"); // 0: not drawn
    QTest::addColumn<int>("alpha");
    QTest::newRow("at its moment") << qint64(0) << true << 16 << 180;
    QTest::newRow("half way") << qint64(1000) << true << 8 << 90;
    // Radius and alpha shrink linearly from 16 and 180 over 2000 ms, each down to its own floor.
    // At 1600 ms a fifth is left: 16 / 5 gives radius 3, while 180 / 5 = 36 is raised to 60.
    QTest::newRow("alpha stops at 60") << qint64(1600) << true << 3 << 60;
    // The limit of 2000 ms is inclusive. This row also leaves the normalised place unset, so the
    // mark has to be found from the global position.
    QTest::newRow("radius stops at 2") << qint64(2000) << false << 2 << 60;
    QTest::newRow("gone after two seconds") << qint64(2001) << true << 0 << 0;
    QTest::newRow("later than the frame") << qint64(-1) << true << 0 << 0;
}

// A click at (0.5, 0.5) of a 1920x1080 capture shows at (640, 360) of a 1280x720 canvas.
void TestFrameComposer::clicksFadeOverTwoSeconds()
{
    QFETCH(qint64, age);
    QFETCH(bool, normalised);
    QFETCH(int, radius);
    QFETCH(int, alpha);
    CapturedFrame frame = frameOf(QRect(0, 0, 1920, 1080), Qt::white);
    frame.ptsMs = 5000;
    RecordedClick click;
    click.global = QPointF(960, 540);
    click.hasNormalised = normalised;
    if (normalised)
        click.normalised = QPointF(0.5, 0.5);
    // The map's key is the time of the click on the frame's own scale. An age of -1 gives 5001,
    // one millisecond after the frame at 5000, so nothing may be drawn yet.
    const QImage image = FrameComposer(QSize(1280, 720)).compose(frame, {{5000 - age, click}});
    const QColor white(Qt::white);
    // The mark's colour (230, 0, 25) laid over white with the given alpha. For alpha 180, integer
    // division gives red 255 - 17 = 238, green 75 and blue 255 - 162 = 93.
    const auto blended = [&](int a) {
        return QColor(255 + (230 - 255) * a / 255, 255 * (255 - a) / 255,
                      255 + (25 - 255) * a / 255);
    };
    const QColor centre = image.pixelColor(640, 360);
    if (radius == 0) {
        QCOMPARE(centre, white);
        return;
    }
    const QColor expected = blended(alpha);
    // Two steps per channel are allowed for rounding differences between the painter and this
    // integer formula.
    QVERIFY2(qAbs(centre.red() - expected.red()) <= 2 && qAbs(centre.green() - expected.green()) <= 2
                 && qAbs(centre.blue() - expected.blue()) <= 2,
             qPrintable(centre.name() + " " + expected.name()));
    // Two pixels of margin on both sides of the rim keep a smoothed edge out of the comparison.
    QCOMPARE(image.pixelColor(640 + radius + 2, 360), white);
    // With a radius of 2 or 3 the point would be the centre or its neighbour, which says nothing
    // about the size.
    if (radius > 3)
        QVERIFY(image.pixelColor(640 + radius - 2, 360) != white);
}

QTEST_GUILESS_MAIN(TestFrameComposer)
#include "tst_framecomposer.moc"
