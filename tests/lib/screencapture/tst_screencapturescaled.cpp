/*
 * Checks that ScreenCaptureSettings keeps device pixels and Qt's logical coordinates apart when
 * the screen is scaled by 1.5. main starts the server and exports the scale before it creates the
 * application, and initTestCase confirms that Qt really took the scale up. The monitor and window
 * cases then compare rectangles, with only the logical region divided by the factor.
 */
#include "screencapture/screencapturesettings.h"
#include "xvfbserver.h"

#include <QGuiApplication>
#include <QRasterWindow>
#include <QScreen>
#include <QTest>

#include <cstdio>

// The target's geometry when Qt scales its screens by 1.5: an Xvfb server of
// the test's own whose one 1920x1080 monitor Qt sees as 1280x720. Desktop
// rectangles stay in device pixels; the logical region is in Qt's.
class TestScreenCaptureScaled : public QObject
{
    Q_OBJECT

public:
    explicit TestScreenCaptureScaled(XvfbServer *server) : m_server(server) {}

private slots:
    void initTestCase();
    void monitorTarget_data();
    void monitorTarget();
    void windowInDevicePixels();

private:
    XvfbServer *m_server;
};

void TestScreenCaptureScaled::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QCOMPARE(QGuiApplication::screens().size(), 1);
    // 1920 / 1.5 = 1280 and 1080 / 1.5 = 720. If the scale had not reached Qt, the later
    // expectations would be meaningless, so the run stops here.
    QCOMPARE(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 1280, 720));
}

void TestScreenCaptureScaled::monitorTarget_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QRect>("region");
    QTest::addColumn<QRect>("captureRect");
    QTest::addColumn<int>("screenIndex");
    QTest::addColumn<QRectF>("logicalRegion");

    QTest::newRow("screen") << "screen" << QRect() << QRect(0, 0, 1920, 1080) << 0
                            << QRectF(0, 0, 1280, 720);
    // Device pixels divided by 1.5 give the logical region: 300, 150, 600, 300 becomes 200, 100,
    // 400, 200. captureRect stays as requested.
    QTest::newRow("region") << "region" << QRect(300, 150, 600, 300) << QRect(300, 150, 600, 300)
                            << 0 << QRectF(200, 100, 400, 200);
    QTest::newRow("region touching right and bottom edges")
        << "region" << QRect(1320, 780, 600, 300) << QRect(1320, 780, 600, 300) << 0
        << QRectF(880, 520, 400, 200);
    // 1 / 1.5 is two thirds and 3 / 1.5 is 2. The logical region keeps the fraction, since
    // rounding it would shift the captured pixels.
    QTest::newRow("odd pixels") << "region" << QRect(1, 1, 3, 3) << QRect(1, 1, 3, 3) << 0
                                << QRectF(2.0 / 3, 2.0 / 3, 2, 2);
    // The limit is judged in device pixels: 1321 + 600 = 1921, one more than 1920.
    QTest::newRow("region beyond the monitor")
        << "region" << QRect(1321, 780, 600, 300) << QRect() << -1 << QRectF();
}

void TestScreenCaptureScaled::monitorTarget()
{
    QFETCH(QString, mode);
    QFETCH(QRect, region);
    QFETCH(QRect, captureRect);
    QFETCH(int, screenIndex);
    QFETCH(QRectF, logicalRegion);

    ScreenCaptureSettings settings;
    settings.mode = mode;
    settings.target = m_server->outputId();
    settings.region = region;
    // The same for each row, even where the region doesn't fit: the target is the monitor,
    // whatever part of it is asked for.
    QCOMPARE(settings.targetRect(), QRect(0, 0, 1920, 1080));
    QCOMPARE(settings.captureRect(), captureRect);
    QCOMPARE(settings.screenIndex(), screenIndex);
    QCOMPARE(settings.logicalRegion(), logicalRegion);
}

void TestScreenCaptureScaled::windowInDevicePixels()
{
    QRasterWindow window;
    // Qt takes these as logical units. At 1.5 the X11 window sits at 150, 150 and measures 300 by
    // 150, which is what targetRect must report.
    window.setGeometry(100, 100, 200, 100);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    ScreenCaptureSettings settings;
    settings.mode = QStringLiteral("window");
    settings.target = window.winId();
    settings.processId = quint32(QCoreApplication::applicationPid());
    QCOMPARE(settings.targetRect(), QRect(150, 150, 300, 150));
}

int main(int argc, char **argv)
{
    XvfbServer server;
    QString error;
    if (!server.start(QSize(1920, 1080), &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    // Has to precede the QGuiApplication, because Qt reads its scale settings from the environment
    // as it starts.
    server.exportForApplication("1.5");
    QGuiApplication app(argc, argv);
    TestScreenCaptureScaled test(&server);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_screencapturescaled.moc"
