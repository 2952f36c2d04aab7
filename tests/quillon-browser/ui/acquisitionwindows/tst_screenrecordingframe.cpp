#include "desktopdriver.h"
#include "xvfbserver.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QMouseEvent>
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
    void paintEvent(QPaintEvent *) override {}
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
    void clicksPassThrough();

private:
    std::unique_ptr<QQuickWindow> frame(int screenIndex, const QRectF &region);
    QQuickItem *outline(QQuickWindow *window) const;

    QQmlEngine m_engine;
};

void TestScreenRecordingFrame::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
}

std::unique_ptr<QQuickWindow> TestScreenRecordingFrame::frame(int screenIndex,
                                                              const QRectF &region)
{
    QQmlComponent component(&m_engine, QUrl(QStringLiteral("qrc:/ScreenRecordingFrame.qml")));
    std::unique_ptr<QObject> created(component.createWithInitialProperties(
        {{QStringLiteral("screenIndex"), screenIndex},
         {QStringLiteral("recordingRegion"), region}}));
    if (!created)
        qWarning() << component.errors();
    auto *window = qobject_cast<QQuickWindow *>(created.get());
    if (window)
        created.release();
    return std::unique_ptr<QQuickWindow>(window);
}

QQuickItem *TestScreenRecordingFrame::outline(QQuickWindow *window) const
{
    return window->findChild<QQuickItem *>(QStringLiteral("recordingRegionOutline"));
}

// The band fills the two units just outside the inner edges, one physical pixel clear of
// the region, and the rest of the window is transparent; at ratio 1 at (97, 47), 646 x 486.
void TestScreenRecordingFrame::outlineAroundTheRegion()
{
    const qreal ratio = QGuiApplication::primaryScreen()->devicePixelRatio();
    const QRectF region(100, 50, 640, 480);
    const auto window = frame(0, region);
    QVERIFY(window);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QCOMPARE(window->geometry(), QGuiApplication::primaryScreen()->geometry());
    QVERIFY(window->flags().testFlag(Qt::BypassWindowManagerHint));
    QVERIFY(window->flags().testFlag(Qt::WindowTransparentForInput));
    QVERIFY(window->flags().testFlag(Qt::WindowDoesNotAcceptFocus));
    QQuickItem *band = outline(window.get());
    QVERIFY(band);
    if (qFuzzyCompare(ratio, 1.0))
        QCOMPARE(QRectF(band->x(), band->y(), band->width(), band->height()),
                 QRectF(97, 47, 646, 486));

    const QImage image = window->grabWindow();
    QDir().mkpath(QStringLiteral(TEST_ARTIFACTS));
    image.save(QStringLiteral(TEST_ARTIFACTS "/screen-recording-frame.png"));
    QCOMPARE(image.size(), (QSizeF(window->size()) * ratio).toSize());
    // The inner edges in physical pixels, and the band's physical width.
    const int left = qRound(band->property("innerLeft").toReal() * ratio);
    const int top = qRound(band->property("innerTop").toReal() * ratio);
    const int right = qRound(band->property("innerRight").toReal() * ratio);
    const int bottom = qRound(band->property("innerBottom").toReal() * ratio);
    const int width = qRound(2 * ratio);
    QCOMPARE(left, qFloor(region.x() * ratio) - 1);
    QCOMPARE(right, qCeil(region.right() * ratio) + 1);
    const int midY = (top + bottom) / 2;
    const int midX = (left + right) / 2;
    const struct
    {
        QPoint point;
        bool banded;
    } samples[] = {{{left - width, midY}, true},  {{left - 1, midY}, true},
                   {{left, midY}, false},         {{left - width - 1, midY}, false},
                   {{right, midY}, true},         {{right + width - 1, midY}, true},
                   {{right - 1, midY}, false},    {{right + width, midY}, false},
                   {{midX, top - width}, true},   {{midX, top - 1}, true},
                   {{midX, top}, false},          {{midX, bottom}, true},
                   {{midX, bottom + width - 1}, true}, {{midX, bottom - 1}, false},
                   {{5, 5}, false},               {{midX, midY}, false}};
    for (const auto &sample : samples) {
        const QColor pixel = image.pixelColor(sample.point);
        const bool ok = sample.banded ? pixel == Band : pixel.alpha() == 0;
        QVERIFY2(ok, qPrintable(QStringLiteral("%1 at %2,%3: %4")
                                    .arg(sample.banded ? "band" : "clear")
                                    .arg(sample.point.x())
                                    .arg(sample.point.y())
                                    .arg(pixel.name(QColor::HexArgb))));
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

void TestScreenRecordingFrame::physicalPixelEdges()
{
    QFETCH(QRectF, region);
    QFETCH(QVector<qreal>, edges);
    const auto window = frame(0, region);
    QVERIFY(window);
    QQuickItem *band = outline(window.get());
    const QVector<qreal> actual{band->property("innerLeft").toReal(),
                                band->property("innerTop").toReal(),
                                band->property("innerRight").toReal(),
                                band->property("innerBottom").toReal()};
    for (int i = 0; i < 4; ++i)
        QVERIFY2(qAbs(actual.at(i) - edges.at(i)) < 1e-9,
                 qPrintable(QStringLiteral("edge %1: %2").arg(i).arg(actual.at(i))));
    QVERIFY(qAbs(band->width() - (edges.at(2) - edges.at(0) + 4)) < 1e-9);
}

void TestScreenRecordingFrame::screenBeyondTheListUsesTheFirst()
{
    const auto window = frame(int(QGuiApplication::screens().size()) + 3, QRectF(0, 0, 10, 10));
    QVERIFY(window);
    QCOMPARE(window->screen(), QGuiApplication::screens().constFirst());
    QCOMPARE(window->geometry(), QGuiApplication::screens().constFirst()->geometry());
}

// A real click of the X server's pointer inside the outline reaches the window below it.
void TestScreenRecordingFrame::clicksPassThrough()
{
    PressCounter below;
    below.setGeometry(150, 100, 300, 200);
    below.show();
    QVERIFY(QTest::qWaitForWindowExposed(&below));
    const auto window = frame(0, QRectF(120, 80, 400, 300));
    QVERIFY(window);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    window->raise();
    DesktopDriver driver(display->displayName());
    const qreal ratio = QGuiApplication::primaryScreen()->devicePixelRatio();
    const QPoint inside = (QPointF(300, 200) * ratio).toPoint();
    QVERIFY2(driver.click(inside), qPrintable(driver.error()));
    QTRY_COMPARE_WITH_TIMEOUT(below.presses, 1, 10000);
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
