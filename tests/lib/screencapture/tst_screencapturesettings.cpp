/*
 * Checks how ScreenCaptureSettings is read from environment variables, which combinations it
 * accepts, and what it answers when the desktop can't be reached. The parsing and validity cases
 * are table driven and use a QProcessEnvironment or plain fields, so they leave the real
 * environment alone. The display cases do change DISPLAY and WAYLAND_DISPLAY of this process, and
 * init and cleanup save and restore them around each run. The last case starts an X server of its
 * own to show that geometry works without Qt's screens.
 */
#include "screencapture/screencapturesettings.h"
#include "logcapture.h"
#include "xvfbserver.h"

#include <QProcessEnvironment>
#include <QTest>

#include <limits>

// Reading the five variables and judging them, without any display; and what
// every geometric question answers when there is no X11 desktop to ask.
class TestScreenCaptureSettings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void fromEnvironment_data();
    void fromEnvironment();
    void regionParsing_data();
    void regionParsing();
    void isValid_data();
    void isValid();
    void isMonitorCaptureMode_data();
    void isMonitorCaptureMode();

    void withoutDisplayNothingIsFound_data();
    void withoutDisplayNothingIsFound();
    void displayOfItsOwnWithoutQtScreens();

private:
    // DISPLAY as it was before the current run. A null value means the variable was unset, which
    // differs from set but empty.
    QByteArray m_display;
};

namespace {

// A value that stands for "the variable is absent".
const QString absent = QStringLiteral("<absent>");

// Passes isValid() in both monitor modes: the target is non-zero and the region is larger than the
// 2x2 minimum. A null answer in the display cases therefore comes from the desktop, not from bad
// fields.
ScreenCaptureSettings monitorSettings(const QString &mode)
{
    ScreenCaptureSettings settings;
    settings.mode = mode;
    settings.target = 42;
    settings.region = QRect(0, 0, 100, 100);
    return settings;
}

} // namespace

void TestScreenCaptureSettings::initTestCase()
{
    // The session of whoever runs the test is not the one a case asks for.
    qunsetenv("WAYLAND_DISPLAY");
    qunsetenv("XDG_SESSION_TYPE");
}

// Qt Test calls init and cleanup around each data row, and cleanup also runs after a failed check,
// so a changed DISPLAY can't leak into the next row.
void TestScreenCaptureSettings::init()
{
    m_display = qgetenv("DISPLAY");
}

void TestScreenCaptureSettings::cleanup()
{
    // qgetenv returns a null array for an unset variable and an empty one for an empty value.
    // Testing isNull() keeps the two apart, so an unset variable isn't brought back as an empty
    // one.
    if (m_display.isNull())
        qunsetenv("DISPLAY");
    else
        qputenv("DISPLAY", m_display);
    // Needs no saved value, because initTestCase removed the variable for the whole run.
    qunsetenv("WAYLAND_DISPLAY");
}

// Reading never fails as a whole: a number that can't be used becomes 0, which isValid() then
// refuses where the mode needs it. Mode and title are taken over as they are.
void TestScreenCaptureSettings::fromEnvironment_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("process");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("expectedMode");
    QTest::addColumn<quint64>("expectedTarget");
    QTest::addColumn<quint32>("expectedProcess");
    QTest::addColumn<QString>("expectedTitle");

    const quint64 largest = std::numeric_limits<quint64>::max();
    QTest::newRow("all absent") << absent << absent << absent << absent //
                                << "" << quint64(0) << quint32(0) << "";
    // The title has a comma and a character outside ASCII. Unlike the region, it isn't split at
    // commas.
    QTest::newRow("window") << "window" << "77594625" << "4321" << "Report, final – draft"
                            << "window" << quint64(77594625) << quint32(4321)
                            << "Report, final – draft";
    // The mode isn't lower-cased on reading, so "REGION" is kept and later refused by isValid().
    // An empty process text reads as 0.
    QTest::newRow("mode text as is") << "REGION" << "7" << "" << ""
                                     << "REGION" << quint64(7) << quint32(0) << "";
    // The highest values that fit: 2^64 - 1 for the target and 2^32 - 1 for the process.
    QTest::newRow("largest target") << "screen" << "18446744073709551615" << "4294967295" << ""
                                    << "screen" << largest << quint32(4294967295u) << "";
    // No partial numbers: "12ab" gives 0, not 12.
    QTest::newRow("target not a number") << "screen" << "12ab" << "3x" << ""
                                         << "screen" << quint64(0) << quint32(0) << "";
    // -5 must become 0 and not wrap round to 2^64 - 5, which would look like a usable target.
    QTest::newRow("negative numbers") << "window" << "-5" << "-1" << ""
                                      << "window" << quint64(0) << quint32(0) << "";
    // Only decimal is read: "0x10" gives 0, not 16.
    QTest::newRow("hexadecimal") << "window" << "0x10" << "0x10" << ""
                                 << "window" << quint64(0) << quint32(0) << "";
    // 2^64 and 2^32, each one past the highest value. The result is 0, neither wrapped nor held at
    // the maximum.
    QTest::newRow("beyond their widths")
        << "window" << "18446744073709551616" << "4294967296" << ""
        << "window" << quint64(0) << quint32(0) << "";
}

void TestScreenCaptureSettings::fromEnvironment()
{
    QFETCH(QString, mode);
    QFETCH(QString, target);
    QFETCH(QString, process);
    QFETCH(QString, title);
    QFETCH(QString, expectedMode);
    QFETCH(quint64, expectedTarget);
    QFETCH(quint32, expectedProcess);
    QFETCH(QString, expectedTitle);

    QProcessEnvironment environment;
    // Leaves the variable out for the marker value, so the rows can tell an absent variable from
    // one set to an empty string.
    const auto insert = [&](const char *name, const QString &value) {
        if (value != absent)
            environment.insert(QString::fromLatin1(name), value);
    };
    insert("NORVA_SCREEN_CAPTURE_MODE", mode);
    insert("NORVA_SCREEN_CAPTURE_TARGET", target);
    insert("NORVA_SCREEN_CAPTURE_PROCESS", process);
    insert("NORVA_SCREEN_CAPTURE_TITLE", title);

    const ScreenCaptureSettings settings = ScreenCaptureSettings::fromEnvironment(environment);
    QCOMPARE(settings.mode, expectedMode);
    QCOMPARE(settings.target, expectedTarget);
    QCOMPARE(settings.processId, expectedProcess);
    QCOMPARE(settings.windowTitle, expectedTitle);
    QVERIFY(settings.region.isNull());
}

// The text must be exactly four integers separated by commas: x, y, width, height. One bad part
// discards the whole region, so no half-read rectangle results.
void TestScreenCaptureSettings::regionParsing_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QRect>("region");

    QTest::newRow("absent") << absent << QRect();
    QTest::newRow("empty") << "" << QRect();
    QTest::newRow("four numbers") << "10,20,300,400" << QRect(10, 20, 300, 400);
    // Reading takes any integers, and refusing unusable ones is left to isValid(). This rectangle
    // isn't null either, as QRect calls only a zero width and height null, so regionParsing skips
    // its validity check for this row.
    QTest::newRow("negative numbers kept") << "-10,-20,1,-4" << QRect(-10, -20, 1, -4);
    QTest::newRow("three parts") << "10,20,300" << QRect();
    QTest::newRow("five parts") << "10,20,300,400,5" << QRect();
    QTest::newRow("trailing comma") << "10,20,300,400," << QRect();
    QTest::newRow("empty part") << "10,,300,400" << QRect();
    QTest::newRow("non-number part") << "10,20,300,x" << QRect();
    QTest::newRow("fraction") << "10,20,300.5,400" << QRect();
    // 2147483648 is 2^31, one more than the largest int.
    QTest::newRow("beyond int") << "10,20,2147483648,400" << QRect();
    QTest::newRow("semicolons") << "10;20;300;400" << QRect();
}

void TestScreenCaptureSettings::regionParsing()
{
    QFETCH(QString, text);
    QFETCH(QRect, region);

    QProcessEnvironment environment;
    environment.insert(QStringLiteral("NORVA_SCREEN_CAPTURE_MODE"), QStringLiteral("region"));
    environment.insert(QStringLiteral("NORVA_SCREEN_CAPTURE_TARGET"), QStringLiteral("9"));
    if (text != absent)
        environment.insert(QStringLiteral("NORVA_SCREEN_CAPTURE_REGION"), text);

    const ScreenCaptureSettings settings = ScreenCaptureSettings::fromEnvironment(environment);
    QCOMPARE(settings.region, region);
    // A region that did not parse leaves nothing to record.
    if (region.isNull())
        QVERIFY(!settings.isValid());
}

// Screen and region modes need a target, window mode needs a target and a process, and region mode
// also needs a rectangle of at least 2x2 with no negative corner. The refused rows near these
// limits each break just one of the rules.
void TestScreenCaptureSettings::isValid_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<quint64>("target");
    QTest::addColumn<quint32>("process");
    QTest::addColumn<QRect>("region");
    QTest::addColumn<bool>("valid");

    // The smallest region accepted. The rows below take one pixel off a side or move the corner to
    // -1 to show where the limit lies.
    const QRect usable(0, 0, 2, 2);
    QTest::newRow("screen") << "screen" << quint64(5) << quint32(0) << QRect() << true;
    QTest::newRow("screen, target 0") << "screen" << quint64(0) << quint32(0) << usable << false;
    QTest::newRow("window") << "window" << quint64(5) << quint32(8) << QRect() << true;
    QTest::newRow("window, process 0") << "window" << quint64(5) << quint32(0) << QRect() << false;
    QTest::newRow("window, target 0") << "window" << quint64(0) << quint32(8) << QRect() << false;
    QTest::newRow("region 2x2 at 0,0") << "region" << quint64(5) << quint32(0) << usable << true;
    QTest::newRow("region, target 0") << "region" << quint64(0) << quint32(0) << usable << false;
    QTest::newRow("region 1 wide") << "region" << quint64(5) << quint32(0)
                                   << QRect(0, 0, 1, 2) << false;
    QTest::newRow("region 1 high") << "region" << quint64(5) << quint32(0)
                                   << QRect(0, 0, 2, 1) << false;
    QTest::newRow("region at x -1") << "region" << quint64(5) << quint32(0)
                                    << QRect(-1, 0, 2, 2) << false;
    QTest::newRow("region at y -1") << "region" << quint64(5) << quint32(0)
                                    << QRect(0, -1, 2, 2) << false;
    QTest::newRow("region not given") << "region" << quint64(5) << quint32(0) << QRect() << false;
    // Target, process and region are all usable in this row and the three below, so the mode text
    // alone makes them fail.
    QTest::newRow("Screen") << "Screen" << quint64(5) << quint32(8) << usable << false;
    QTest::newRow("REGION") << "REGION" << quint64(5) << quint32(8) << usable << false;
    QTest::newRow("Window") << "Window" << quint64(5) << quint32(8) << usable << false;
    QTest::newRow("no mode") << "" << quint64(5) << quint32(8) << usable << false;
}

void TestScreenCaptureSettings::isValid()
{
    QFETCH(QString, mode);
    QFETCH(quint64, target);
    QFETCH(quint32, process);
    QFETCH(QRect, region);
    QFETCH(bool, valid);

    ScreenCaptureSettings settings;
    settings.mode = mode;
    settings.target = target;
    settings.processId = process;
    settings.region = region;
    QCOMPARE(settings.isValid(), valid);
}

void TestScreenCaptureSettings::isMonitorCaptureMode_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("monitor");
    QTest::newRow("screen") << "screen" << true;
    QTest::newRow("region") << "region" << true;
    QTest::newRow("window") << "window" << false;
    QTest::newRow("Screen") << "Screen" << false;
    QTest::newRow("REGION") << "REGION" << false;
    QTest::newRow("padded") << " screen" << false;
    QTest::newRow("empty") << "" << false;
}

void TestScreenCaptureSettings::isMonitorCaptureMode()
{
    QFETCH(QString, mode);
    QFETCH(bool, monitor);
    // The leading :: is needed: inside the class, the plain name would find the test slot, which
    // takes no arguments, and not the function being tested.
    QCOMPARE(::isMonitorCaptureMode(mode), monitor);
}

// Three ways of having no desktop, each with its own warning text. An empty display here means
// that DISPLAY is removed, not set to an empty value.
void TestScreenCaptureSettings::withoutDisplayNothingIsFound_data()
{
    QTest::addColumn<QByteArray>("display");
    QTest::addColumn<QByteArray>("waylandDisplay");
    QTest::addColumn<QString>("warning");
    // A display that would answer: the Wayland session must be refused first.
    QTest::newRow("wayland") << QByteArray(":0") << QByteArray("wayland-0")
                             << "Screen capture needs an X11 desktop; "
                                "Wayland sessions are not supported";
    QTest::newRow("no DISPLAY") << QByteArray() << QByteArray()
                                << "Screen capture needs an X11 display; DISPLAY is not set";
    QTest::newRow("no server") << QByteArray(":4093") << QByteArray()
                               << "Screen capture cannot open the X11 display \":4093\"";
}

void TestScreenCaptureSettings::withoutDisplayNothingIsFound()
{
    QFETCH(QByteArray, display);
    QFETCH(QByteArray, waylandDisplay);
    QFETCH(QString, warning);
    if (display.isEmpty())
        qunsetenv("DISPLAY");
    else
        qputenv("DISPLAY", display);
    if (!waylandDisplay.isEmpty())
        qputenv("WAYLAND_DISPLAY", waylandDisplay);

    LogCapture log;
    // Qt Test fails the row if this warning never comes. The ten geometry and presence questions
    // below all meet the same obstacle, and the count at the end makes sure that only the first is
    // logged.
    QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
    for (const QString &mode : {QStringLiteral("screen"), QStringLiteral("region")}) {
        const ScreenCaptureSettings settings = monitorSettings(mode);
        // The settings are valid even so, which shows that isValid() doesn't need a display and
        // that the null answers come from the failed connection.
        QVERIFY(settings.isValid());
        QVERIFY(settings.targetRect().isNull());
        QVERIFY(settings.captureRect().isNull());
        QCOMPARE(settings.screenIndex(), -1);
        QVERIFY(settings.logicalRegion().isNull());
    }
    ScreenCaptureSettings window;
    window.mode = QStringLiteral("window");
    window.target = 42;
    window.processId = quint32(QCoreApplication::applicationPid());
    QVERIFY(window.targetRect().isNull());
    QVERIFY(!window.isTargetWindowPresent());
    // The panel asks every second: the reason is logged once.
    QCOMPARE(log.messagesContaining(warning).size(), 1);
}

// Qt runs offscreen here: the geometry comes from a connection of the
// settings' own to DISPLAY, and no Qt screen is one of its monitors.
void TestScreenCaptureSettings::displayOfItsOwnWithoutQtScreens()
{
    XvfbServer server;
    QString error;
    QVERIFY2(server.start(QSize(1024, 768), &error), qPrintable(error));
    // Set only now, since the name is known once the server is running. Qt's platform was chosen
    // earlier and doesn't follow the change.
    qputenv("DISPLAY", server.displayName());

    ScreenCaptureSettings settings = monitorSettings(QStringLiteral("region"));
    settings.target = server.outputId();
    // Reaches both far edges exactly: 24 + 1000 = 1024 and 68 + 700 = 768.
    settings.region = QRect(24, 68, 1000, 700);
    QCOMPARE(settings.targetRect(), QRect(0, 0, 1024, 768));
    QCOMPARE(settings.captureRect(), QRect(24, 68, 1000, 700));
    // The rectangles are known from X11, but index and logical region need a matching Qt screen,
    // so they stay at -1 and null.
    QCOMPARE(settings.screenIndex(), -1);
    QVERIFY(settings.logicalRegion().isNull());

    // The root window claims no process.
    ScreenCaptureSettings window;
    window.mode = QStringLiteral("window");
    window.target = server.rootWindow();
    window.processId = quint32(QCoreApplication::applicationPid());
    QVERIFY(window.targetRect().isNull());
    QVERIFY(!window.isTargetWindowPresent());
}

// Creates the application object before any slot runs, so the cases change DISPLAY only after Qt
// has started.
QTEST_MAIN(TestScreenCaptureSettings)
#include "tst_screencapturesettings.moc"
