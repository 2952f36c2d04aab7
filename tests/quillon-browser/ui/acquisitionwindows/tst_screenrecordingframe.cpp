#include "desktopdriver.h"
#include "screengrab.h"
#include "xvfbserver.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRasterWindow>
#include <QScreen>
#include <QTest>
#include <QtMath>

#include <cstdio>
#include <memory>

namespace {

XvfbServer *display = nullptr;
const QColor Band(0xF9, 0xC7, 0x12);

// A plain window that counts the presses it gets.
class PressCounter : public QRasterWindow
{
public:
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent *) override { ++presses; }
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(QRect(QPoint(), size()), Qt::white); }
};

} // namespace

// The outline of the recorded region on the test's own display, as the window system shows
// it, at the device pixel ratio of this program (QT_SCALE_FACTOR).
class TestScreenRecordingFrame : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void outlineAroundTheRegion();
    void physicalPixelEdges_data();
    void physicalPixelEdges();
    void screenBeyondTheListUsesTheFirst();
    void hiddenWithoutARegion();
    void clicksPassThrough_data();
    void clicksPassThrough();

private:
    std::unique_ptr<QObject> frame(int screenIndex, const QRectF &region, bool visible = true);
    // The four band windows, top, bottom, left and right; none when one is missing.
    static QList<QQuickWindow *> bands(QObject *frame);
    static bool shown(const QList<QQuickWindow *> &windows);

    QQmlEngine m_engine;
};

void TestScreenRecordingFrame::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
}

std::unique_ptr<QObject> TestScreenRecordingFrame::frame(int screenIndex, const QRectF &region,
                                                         bool visible)
{
    QQmlComponent component(&m_engine, QUrl(QStringLiteral("qrc:/ScreenRecordingFrame.qml")));
    std::unique_ptr<QObject> created(component.createWithInitialProperties(
        {{QStringLiteral("screenIndex"), screenIndex},
         {QStringLiteral("recordingRegion"), region},
         {QStringLiteral("visible"), visible}}));
    if (!created)
        qWarning() << component.errors();
    return created;
}

QList<QQuickWindow *> TestScreenRecordingFrame::bands(QObject *frame)
{
    QList<QQuickWindow *> windows;
    for (int i = 0; i < 4; ++i)
        windows << frame->findChild<QQuickWindow *>(QStringLiteral("recordingRegionBand%1").arg(i));
    return windows.contains(nullptr) ? QList<QQuickWindow *>() : windows;
}

bool TestScreenRecordingFrame::shown(const QList<QQuickWindow *> &windows)
{
    for (QQuickWindow *window : windows) {
        if (!QTest::qWaitForWindowExposed(window))
            return false;
    }
    return !windows.isEmpty();
}

// Over a white window, the band fills the two units just outside the inner edges, one
// physical pixel clear of the region, and everything inside and around it shows the white
// below: nothing of the screen is covered but the band. At ratio 1 the band spans
// (97, 47) to (743, 533).
void TestScreenRecordingFrame::outlineAroundTheRegion()
{
    PressCounter below;
    below.setGeometry(QGuiApplication::primaryScreen()->geometry());
    below.show();
    QVERIFY(QTest::qWaitForWindowExposed(&below));
    const qreal ratio = QGuiApplication::primaryScreen()->devicePixelRatio();
    const QRectF region(100, 50, 640, 480);
    const auto outline = frame(0, region);
    QVERIFY(outline);
    const QList<QQuickWindow *> windows = bands(outline.get());
    QVERIFY(shown(windows));
    for (QQuickWindow *window : windows) {
        QVERIFY(window->flags().testFlag(Qt::BypassWindowManagerHint));
        QVERIFY(window->flags().testFlag(Qt::WindowTransparentForInput));
        QVERIFY(window->flags().testFlag(Qt::WindowDoesNotAcceptFocus));
        window->raise();
    }
    if (qFuzzyCompare(ratio, 1.0)) {
        QCOMPARE(windows.at(0)->geometry(), QRect(97, 47, 646, 2));
        QCOMPARE(windows.at(1)->geometry(), QRect(97, 531, 646, 2));
        QCOMPARE(windows.at(2)->geometry(), QRect(97, 49, 2, 482));
        QCOMPARE(windows.at(3)->geometry(), QRect(741, 49, 2, 482));
    }

    // The inner edges in physical pixels, and the band's physical width.
    const int left = qRound(outline->property("innerLeft").toReal() * ratio);
    const int top = qRound(outline->property("innerTop").toReal() * ratio);
    const int right = qRound(outline->property("innerRight").toReal() * ratio);
    const int bottom = qRound(outline->property("innerBottom").toReal() * ratio);
    const int width = qRound(2 * ratio);
    QCOMPARE(left, qFloor(region.x() * ratio) - 1);
    QCOMPARE(right, qCeil(region.right() * ratio) + 1);
    const int midY = (top + bottom) / 2;
    const int midX = (left + right) / 2;
    // Clear: the edges of the region with their clearance, the middle and a far corner.
    const QPoint clear[] = {{left, midY},  {right - 1, midY}, {midX, top},
                            {midX, bottom - 1}, {midX, midY}, {5, 5}};
    // Banded at ratio 1: the band's two pixels outside each edge and none beyond. Windows
    // start on whole units, so at other ratios the band lies within a pixel of that.
    const struct
    {
        QPoint from;
        QPoint step;
    } outward[] = {{{left - 1, midY}, {-1, 0}}, {{right, midY}, {1, 0}},
                   {{midX, top - 1}, {0, -1}}, {{midX, bottom}, {0, 1}}};
    QImage image;
    QVERIFY(QTest::qWaitFor([&] {
        image = grabScreenTo(QStringLiteral(TEST_ARTIFACTS),
                             QStringLiteral("screen-recording-frame"));
        return image.pixelColor(left - width, midY) == Band;
    }));
    for (const QPoint &point : clear)
        QVERIFY2(image.pixelColor(point) == Qt::white,
                 qPrintable(QStringLiteral("clear at %1,%2: %3")
                                .arg(point.x())
                                .arg(point.y())
                                .arg(image.pixelColor(point).name())));
    const bool exact = qFuzzyCompare(ratio, 1.0);
    for (const auto &line : outward) {
        int banded = 0;
        int first = -1;
        for (int i = 0; i < width + 3; ++i) {
            if (image.pixelColor(line.from + i * line.step) == Band) {
                ++banded;
                if (first < 0)
                    first = i;
            }
        }
        const QString where = QStringLiteral("band outward of %1,%2: %3 from %4")
                                  .arg(line.from.x())
                                  .arg(line.from.y())
                                  .arg(banded)
                                  .arg(first);
        QVERIFY2(exact ? banded == width && first == 0 : banded >= width && first <= 1,
                 qPrintable(where));
    }
}

void TestScreenRecordingFrame::physicalPixelEdges_data()
{
    QTest::addColumn<QRectF>("region");
    QTest::addColumn<QVector<qreal>>("edges");
    const qreal ratio = QGuiApplication::primaryScreen()->devicePixelRatio();
    if (qFuzzyCompare(ratio, 1.5)) {
        // A physical pixel is two thirds of a unit: 10 and 10.2 lie in the one from 10, while
        // their right edges, 110 and 110.2, lie in two.
        QTest::newRow("x 10") << QRectF(10, 20, 100, 50)
                              << QVector<qreal>{28.0 / 3, 58.0 / 3, 332.0 / 3, 212.0 / 3};
        QTest::newRow("x 10.2") << QRectF(10.2, 20, 100, 50)
                                << QVector<qreal>{28.0 / 3, 58.0 / 3, 334.0 / 3, 212.0 / 3};
    } else {
        QTest::newRow("whole units") << QRectF(100, 50, 640, 480)
                                     << QVector<qreal>{99, 49, 741, 531};
        QTest::newRow("fractions outward") << QRectF(10.2, 20.7, 100.5, 50.1)
                                           << QVector<qreal>{9, 19, 112, 72};
    }
}

// The inner edges, the top strip two units beyond them on each side, and its window
// enclosing it in whole units.
void TestScreenRecordingFrame::physicalPixelEdges()
{
    QFETCH(QRectF, region);
    QFETCH(QVector<qreal>, edges);
    const auto outline = frame(0, region, false);
    QVERIFY(outline);
    const QVector<qreal> actual{outline->property("innerLeft").toReal(),
                                outline->property("innerTop").toReal(),
                                outline->property("innerRight").toReal(),
                                outline->property("innerBottom").toReal()};
    for (int i = 0; i < 4; ++i)
        QVERIFY2(qAbs(actual.at(i) - edges.at(i)) < 1e-9,
                 qPrintable(QStringLiteral("edge %1: %2").arg(i).arg(actual.at(i))));
    // The windows keep clear of the inner edges and reach two units beyond them.
    const QVariantList areas = outline->property("bandWindows").toList();
    QCOMPARE(areas.size(), 4);
    const QRectF top = areas.at(0).toRectF();
    const QRectF left = areas.at(2).toRectF();
    const QRectF right = areas.at(3).toRectF();
    const QRectF bottom = areas.at(1).toRectF();
    QVERIFY(top.bottom() <= edges.at(1) && bottom.top() >= edges.at(3));
    QVERIFY(left.right() <= edges.at(0) && right.left() >= edges.at(2));
    QVERIFY(top.top() <= edges.at(1) - 2 && bottom.bottom() >= edges.at(3) + 2);
    QVERIFY(left.left() <= edges.at(0) - 2 && right.right() >= edges.at(2) + 2);
    QVERIFY(top.bottom() - top.top() < 4 && left.right() - left.left() < 4);
}

void TestScreenRecordingFrame::screenBeyondTheListUsesTheFirst()
{
    const auto outline = frame(int(QGuiApplication::screens().size()) + 3, QRectF(20, 20, 10, 10));
    QVERIFY(outline);
    const QList<QQuickWindow *> windows = bands(outline.get());
    QVERIFY(shown(windows));
    for (QQuickWindow *window : windows)
        QCOMPARE(window->screen(), QGuiApplication::screens().constFirst());
}

// An empty region shows nothing, whatever the frame is told.
void TestScreenRecordingFrame::hiddenWithoutARegion()
{
    const auto outline = frame(0, QRectF());
    QVERIFY(outline);
    const QList<QQuickWindow *> windows = bands(outline.get());
    QCOMPARE(windows.size(), 4);
    for (QQuickWindow *window : windows)
        QVERIFY(!window->isVisible());
}

void TestScreenRecordingFrame::clicksPassThrough_data()
{
    QTest::addColumn<QPointF>("point");
    QTest::newRow("inside the region") << QPointF(300, 200);
    QTest::newRow("on the band") << QPointF(118, 200);
}

// A real click of the X server's pointer inside the outline or on its band reaches the
// window below it.
void TestScreenRecordingFrame::clicksPassThrough()
{
    QFETCH(QPointF, point);
    PressCounter below;
    below.setGeometry(100, 60, 400, 300);
    below.show();
    QVERIFY(QTest::qWaitForWindowExposed(&below));
    const auto outline = frame(0, QRectF(120, 80, 400, 300));
    QVERIFY(outline);
    const QList<QQuickWindow *> windows = bands(outline.get());
    QVERIFY(shown(windows));
    for (QQuickWindow *window : windows)
        window->raise();
    DesktopDriver driver(display->displayName());
    const qreal ratio = QGuiApplication::primaryScreen()->devicePixelRatio();
    QVERIFY2(driver.click((point * ratio).toPoint()), qPrintable(driver.error()));
    QTRY_COMPARE_WITH_TIMEOUT(below.presses, 1, 10000);
    for (QQuickWindow *window : windows)
        QVERIFY(!window->isActive());
}

int main(int argc, char **argv)
{
    XvfbServer server;
    QString error;
    if (!server.start(QSize(1280, 1024), &error)) {
        std::fprintf(stderr, "Xvfb did not start: %s\n", qPrintable(error));
        return 1;
    }
    server.exportForApplication(FRAME_SCALE_FACTOR);
    display = &server;
    QGuiApplication app(argc, argv);
    TestScreenRecordingFrame test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_screenrecordingframe.moc"
