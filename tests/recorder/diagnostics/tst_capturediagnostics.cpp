/*
 * Drives CaptureDiagnostics with made-up times and images and checks what it logs and counts. A
 * message handler installed before each test collects the Qt log output in `lines`, and countOf()
 * or the last entry is then compared with the expected text. Counters are checked next to the log,
 * since they have to include the events whose log lines were held back. init() empties the shared
 * list, so tests and data rows do not see each other's lines.
 */
#include "diagnostics/capturediagnostics.h"

#include <QTest>

namespace {

// The lines the diagnostics wrote, by their first words.
QStringList lines;

void keepLine(QtMsgType, const QMessageLogContext &, const QString &message)
{
    lines << message;
}

// Compares the beginning only, so a line counts whatever values follow the given words.
int countOf(const QString &start)
{
    int count = 0;
    for (const QString &line : lines)
        count += line.startsWith(start) ? 1 : 0;
    return count;
}

QImage filled(const QColor &colour)
{
    QImage image(64, 36, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

} // namespace

// Times are given, not measured: the 30 s and 5 s limits are tested exactly.
class TestCaptureDiagnostics : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void unavailableWindowLoggedOncePerThirtySeconds_data();
    void unavailableWindowLoggedOncePerThirtySeconds();
    void identicalFailuresLoggedOncePerThirtySeconds_data();
    void identicalFailuresLoggedOncePerThirtySeconds();
    void newBackendIsLoggedAtOnce();
    void staticWindowChangesItsSampleOnce();
    void sampleCoversTheImage();
};

void TestCaptureDiagnostics::init()
{
    lines.clear();
    qInstallMessageHandler(keepLine);
}

void TestCaptureDiagnostics::cleanup()
{
    // A null pointer brings back Qt's default handler, so later messages no longer go to `lines`.
    qInstallMessageHandler(nullptr);
}

void TestCaptureDiagnostics::unavailableWindowLoggedOncePerThirtySeconds_data()
{
    QTest::addColumn<QList<qint64>>("ticks");
    QTest::addColumn<int>("logged");
    // Logged at 0 and 30000: 29999 is one millisecond too early, and 59999 is again only 29999
    // after the second line.
    QTest::newRow("every tick of a minute") << QList<qint64>{0, 41, 10000, 29999, 30000, 59999}
                                            << 2;
    // The first report is logged whatever its time, not only from 30000 on.
    QTest::newRow("one tick") << QList<qint64>{500} << 1;
    QTest::newRow("far apart") << QList<qint64>{0, 30000, 60000} << 3;
}

void TestCaptureDiagnostics::unavailableWindowLoggedOncePerThirtySeconds()
{
    QFETCH(QList<qint64>, ticks);
    QFETCH(int, logged);
    CaptureDiagnostics diagnostics;
    for (qint64 tick : ticks)
        diagnostics.reportWindowUnavailable(QStringLiteral("window destroyed or minimized"), 0,
                                            0, tick);
    QCOMPARE(countOf("Capture window unavailable \"window destroyed or minimized\""), logged);
    QCOMPARE(countOf("Capture diagnostics periodic"), logged);
    // Every tick is counted, including those that were not logged.
    QCOMPARE(diagnostics.emptyFrames(), quint64(ticks.size()));
}

void TestCaptureDiagnostics::identicalFailuresLoggedOncePerThirtySeconds_data()
{
    QTest::addColumn<QList<qint64>>("ticks");
    QTest::addColumn<QStringList>("stages");
    QTest::addColumn<int>("logged");
    QTest::newRow("the same for a minute")
        << QList<qint64>{0, 41, 29999, 30000, 59999} << QStringList(5, "pixmap") << 2;
    QTest::newRow("a new key at once")
        << QList<qint64>{0, 41, 82} << QStringList{"pixmap", "read", "pixmap"} << 3;
}

void TestCaptureDiagnostics::identicalFailuresLoggedOncePerThirtySeconds()
{
    QFETCH(QList<qint64>, ticks);
    QFETCH(QStringList, stages);
    QFETCH(int, logged);
    CaptureDiagnostics diagnostics;
    // The row needs as many stages as ticks, as both are read by the same index.
    for (int i = 0; i < ticks.size(); ++i)
        diagnostics.recordFailure({"frame", stages.at(i), 8, "refused", 4194305, QSize(64, 36)},
                                  ticks.at(i));
    QCOMPARE(countOf("XComposite failure UTC"), logged);
    // Each logged record comes with the environment it happened in.
    QCOMPARE(countOf("Capture environment diagnosticsVersion 1"), logged);
    QCOMPARE(diagnostics.compositeErrors(), quint64(ticks.size()));
    // The code 8 appears as eight hexadecimal digits and 4194305 in decimal, giving for example
    // "frame:pixmap:0x00000008:4194305". The text "refused" and the size are not part of the key.
    const QString key = "frame:" + stages.last() + ":0x00000008:4194305";
    QCOMPARE(diagnostics.lastFailure(), key);
    diagnostics.logSummary(60000, true);
    QVERIFY(lines.last().contains(
        QStringLiteral("startupAttempts/compositeErrors 0 %1").arg(ticks.size())));
    QVERIFY(lines.last().endsWith("lastFailure \"" + key + "\""));
}

void TestCaptureDiagnostics::newBackendIsLoggedAtOnce()
{
    CaptureDiagnostics diagnostics;
    const QRect rect(10, 10, 64, 36);
    diagnostics.updateCaptureStatus(filled(Qt::red), CaptureDiagnostics::composite, true, rect, 0,
                                    2);
    diagnostics.updateCaptureStatus(filled(Qt::red), CaptureDiagnostics::composite, false, rect,
                                    41, 43);
    // The second call differs only in reusing its image, which is no change of backend and so adds
    // no line.
    QCOMPARE(countOf("Capture backend"), 1);
    // The change to the root window is logged 82 ms after the first line, without waiting for the
    // 30 s to pass.
    diagnostics.updateCaptureStatus(filled(Qt::red), CaptureDiagnostics::rootRead, false, rect, 82,
                                    84);
    QCOMPARE(countOf("Capture backend \"X11-Root\""), 1);
    diagnostics.updateCaptureStatus(filled(Qt::red), CaptureDiagnostics::rootRead, false, rect,
                                    30084, 30090);
    // The same backend is logged again, as more than 30 s lie between 82 and 30084.
    QCOMPARE(countOf("Capture backend \"X11-Root\""), 2);
    diagnostics.logSummary(31000, true);
    QCOMPARE(countOf("Capture diagnostics final"), 1);
    // All four updates are counted, logged or not: one fresh and one reused composite image and
    // two root reads.
    QVERIFY(lines.last().contains("composite fresh/reused 1 1 root/window/empty 2 0 0"));
}

void TestCaptureDiagnostics::staticWindowChangesItsSampleOnce()
{
    CaptureDiagnostics diagnostics;
    for (qint64 ms = 0; ms <= 60000; ms += 41)
        diagnostics.updateCaptureStatus(filled(Qt::green), CaptureDiagnostics::composite, false,
                                        QRect(0, 0, 64, 36), ms, ms);
    // The first sample counts as a change, as there was none before it; the green images after it
    // add nothing.
    QCOMPARE(diagnostics.sampleChanges(), quint64(1));
    diagnostics.logSummary(60000, true);
    // Measured from the change at 0 up to the time of the summary, not up to the last update at
    // 59983.
    QVERIFY(lines.last().contains("sampleUnchangedMs 60000"));
    diagnostics.updateCaptureStatus(filled(Qt::blue), CaptureDiagnostics::composite, true,
                                    QRect(0, 0, 64, 36), 65000, 65000);
    QCOMPARE(diagnostics.sampleChanges(), quint64(2));
}

void TestCaptureDiagnostics::sampleCoversTheImage()
{
    QImage image(640, 360, QImage::Format_ARGB32);
    image.fill(Qt::white);
    // Only the far corner differs from white. A grid of 32 by 18 points with a plain step of 20
    // would end at (620, 340) and miss it.
    image.setPixel(639, 359, qRgb(1, 2, 3));
    const QByteArray sample = CaptureDiagnostics::pixelSample(image);
    const QByteArray head = "640x360:";
    QVERIFY(sample.startsWith(head));
    // 18 rows of 32 points with 4 bytes each are 2304 bytes, after the 8 bytes of the size.
    QCOMPARE(sample.size(), head.size() + 18 * 32 * 4);
    // The last value is the bottom-right pixel as it lies in memory.
    const QRgb last = qRgb(1, 2, 3);
    QCOMPARE(sample.right(4), QByteArray(reinterpret_cast<const char *>(&last), 4));
}

// QImage needs no QGuiApplication, so the test runs without a display.
QTEST_GUILESS_MAIN(TestCaptureDiagnostics)
#include "tst_capturediagnostics.moc"
