#include "acquisitions/screencapture/capturelaunchcheck.h"
#include "acquisitions/screencapture/capturesources.h"
#include "acquisitions/screencapture/capturewindowcommands.h"
#include "acquisitions/screencapture/screencaptureselection.h"
#include "acquisitions/screencapture/windowrestorewait.h"

#include "desktoptestmain.h"
#include "xvfbserver.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRasterWindow>
#include <QScopeGuard>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <limits>
#include <memory>
#include <optional>

// The chosen capture target on a desktop of the test's own that Qt scales by
// 1.5: an Xvfb server whose one 1920x1080 monitor "MAIN" shows the RandR
// output and which Qt sees as 1280x720, managed by openbox; and a window of
// this process as the window target.
class TestScreenCaptureSelection : public QObject
{
    Q_OBJECT

public:
    explicit TestScreenCaptureSelection(XvfbServer *server) : m_server(server) {}

private slots:
    void initTestCase();

    void applyToEnvironment_data();
    void applyToEnvironment();
    void fromEnvironmentEntries_data();
    void fromEnvironmentEntries();

    void logicalRegion_data();
    void logicalRegion();
    void logicalRegionWithoutMonitor_data();
    void logicalRegionWithoutMonitor();
    void monitorResolutionText_data();
    void monitorResolutionText();

    void fromCaptureSource_data();
    void fromCaptureSource();

    void acquisitionAttributes_data();
    void acquisitionAttributes();

    void windowTarget();
    void minimisedWindowRestored();
    void minimisedWindowTimesOut();
    void launchCheck_data();
    void launchCheck();
    void monitorLaunchCheck_data();
    void monitorLaunchCheck();
    void windowCommands();

private:
    ScreenCaptureSelection windowSelection() const;
    ScreenCaptureSelection monitorSelection(const QString &mode) const;
    void minimise();
    void showNormally();

    XvfbServer *m_server;
    std::unique_ptr<QRasterWindow> m_window;
};

namespace {

const QStringList otherVariables = {QStringLiteral("KEEP=1"),
                                    QStringLiteral("NORVA_SCREEN_CAPTURE=other")};
const QStringList staleVariables = {
    QStringLiteral("NORVA_SCREEN_CAPTURE_MODE=window"),
    QStringLiteral("NORVA_SCREEN_CAPTURE_PROCESS=99"),
    QStringLiteral("NORVA_SCREEN_CAPTURE_REGION=1,2,3,4"),
    QStringLiteral("NORVA_SCREEN_CAPTURE_TARGET=77"),
    QStringLiteral("NORVA_SCREEN_CAPTURE_TITLE=stale"),
};

QProcessEnvironment environmentOf(const QStringList &entries)
{
    QProcessEnvironment environment;
    for (const QString &entry : entries)
        environment.insert(entry.section(QLatin1Char('='), 0, 0),
                           entry.section(QLatin1Char('='), 1));
    return environment;
}

ScreenCaptureSelection selectionOf(const QString &mode, quint64 target, quint32 processId,
                                   const QRect &region, const QString &title)
{
    ScreenCaptureSelection selection;
    selection.mode = mode;
    selection.target = target;
    selection.processId = processId;
    selection.region = region;
    selection.title = title;
    return selection;
}

quint32 ownPid()
{
    return quint32(QCoreApplication::applicationPid());
}

// Where the window target is when the launch looks at it.
enum class Situation { Shown, Minimised, Hidden, OtherDesktop, OtherProcess, Gone };

// The completion's answer once it came.
struct RestoreAnswer
{
    std::optional<bool> value;
    int calls = 0;
};

} // namespace

void TestScreenCaptureSelection::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QCOMPARE(QGuiApplication::screens().size(), 1);
    QCOMPARE(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 1280, 720));

    // A second desktop, as a pager asks openbox for one.
    const quint32 root = m_server->rootWindow();
    QVERIFY(X11Desktop().sendClientMessage(root, "_NET_NUMBER_OF_DESKTOPS", {2, 0, 0, 0, 0}));
    QTRY_COMPARE(m_server->property(root, "_NET_NUMBER_OF_DESKTOPS"), QList<quint32>{2});

    m_window = std::make_unique<QRasterWindow>();
    m_window->setTitle(QStringLiteral("evidence"));
    m_window->setGeometry(QRect(100, 100, 200, 100));
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

ScreenCaptureSelection TestScreenCaptureSelection::windowSelection() const
{
    return selectionOf(QStringLiteral("window"), m_window->winId(), ownPid(), {},
                       QStringLiteral("evidence"));
}

ScreenCaptureSelection TestScreenCaptureSelection::monitorSelection(const QString &mode) const
{
    return selectionOf(mode, m_server->outputId(), 0, {}, QStringLiteral("MAIN (1920 x 1080)"));
}

void TestScreenCaptureSelection::applyToEnvironment_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QRect>("region");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("region") << "region" << QRect(15, 16, 152, 153)
                            << QStringList{"NORVA_SCREEN_CAPTURE_MODE=region",
                                           "NORVA_SCREEN_CAPTURE_PROCESS=4294967295",
                                           "NORVA_SCREEN_CAPTURE_REGION=15,16,152,153",
                                           "NORVA_SCREEN_CAPTURE_TARGET=18446744073709551615",
                                           "NORVA_SCREEN_CAPTURE_TITLE=a=b, c"};
    QTest::newRow("window: the null region reads 0,0,0,0")
        << "window" << QRect()
        << QStringList{"NORVA_SCREEN_CAPTURE_MODE=window",
                       "NORVA_SCREEN_CAPTURE_PROCESS=4294967295",
                       "NORVA_SCREEN_CAPTURE_REGION=0,0,0,0",
                       "NORVA_SCREEN_CAPTURE_TARGET=18446744073709551615",
                       "NORVA_SCREEN_CAPTURE_TITLE=a=b, c"};
    QTest::newRow("no mode removes the stale ones") << "" << QRect(1, 1, 5, 5) << QStringList();
}

void TestScreenCaptureSelection::applyToEnvironment()
{
    QFETCH(QString, mode);
    QFETCH(QRect, region);
    QFETCH(QStringList, expected);

    const ScreenCaptureSelection selection = selectionOf(
        mode, std::numeric_limits<quint64>::max(), std::numeric_limits<quint32>::max(), region,
        QStringLiteral("a=b, c"));
    QProcessEnvironment environment = environmentOf(staleVariables + otherVariables);
    selection.applyToEnvironment(environment);
    QStringList all = otherVariables + expected;
    all.sort();
    QStringList written = environment.toStringList();
    written.sort();
    QCOMPARE(written, all);
    QCOMPARE(selection.environmentEntries().size(), expected.size());

    ScreenCaptureSelection::clearEnvironment(environment);
    written = environment.toStringList();
    written.sort();
    QCOMPARE(written, otherVariables);
}

void TestScreenCaptureSelection::fromEnvironmentEntries_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<quint64>("target");
    QTest::addColumn<quint32>("processId");
    QTest::addColumn<QRect>("region");
    QTest::addColumn<QString>("title");

    const ScreenCaptureSelection region = selectionOf(QStringLiteral("region"), 42, 0,
                                                      QRect(15, 15, 152, 152),
                                                      QStringLiteral("MAIN = left, top"));
    QTest::newRow("its own entries") << region.environmentEntries() << "region" << quint64(42)
                                     << quint32(0) << QRect(15, 15, 152, 152)
                                     << "MAIN = left, top";
    QTest::newRow("entries without a name or an equals sign are skipped")
        << QStringList{"NORVA_SCREEN_CAPTURE_MODE=window", "=NORVA_SCREEN_CAPTURE_TARGET=9",
                       "NORVA_SCREEN_CAPTURE_TARGET", "NORVA_SCREEN_CAPTURE_PROCESS=7",
                       "NORVA_SCREEN_CAPTURE_TITLE=x=y"}
        << "window" << quint64(0) << quint32(7) << QRect() << "x=y";
    QTest::newRow("missing numbers read as 0")
        << QStringList{"NORVA_SCREEN_CAPTURE_MODE=screen", "NORVA_SCREEN_CAPTURE_TARGET=",
                       "NORVA_SCREEN_CAPTURE_REGION=1,2,3"}
        << "screen" << quint64(0) << quint32(0) << QRect() << "";
    QTest::newRow("none") << QStringList() << "" << quint64(0) << quint32(0) << QRect() << "";
}

void TestScreenCaptureSelection::fromEnvironmentEntries()
{
    QFETCH(QStringList, entries);
    QFETCH(QString, mode);
    QFETCH(quint64, target);
    QFETCH(quint32, processId);
    QFETCH(QRect, region);
    QFETCH(QString, title);

    const ScreenCaptureSelection selection = ScreenCaptureSelection::fromEnvironmentEntries(entries);
    QCOMPARE(selection.mode, mode);
    QCOMPARE(selection.target, target);
    QCOMPARE(selection.processId, processId);
    QCOMPARE(selection.region, region);
    QCOMPARE(selection.title, title);
}

void TestScreenCaptureSelection::logicalRegion_data()
{
    QTest::addColumn<QRectF>("logical");
    QTest::addColumn<QRect>("region");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QRect>("captureRect");

    QTest::newRow("scaled by 1.5") << QRectF(10, 10, 101, 101) << QRect(15, 15, 152, 152) << true
                                   << QRect(15, 15, 152, 152);
    QTest::newRow("halves away from zero") << QRectF(0.5, 0.5, 3, 3) << QRect(1, 1, 5, 5) << true
                                           << QRect(1, 1, 5, 5);
    QTest::newRow("the whole monitor") << QRectF(0, 0, 1280, 720) << QRect(0, 0, 1920, 1080)
                                       << true << QRect(0, 0, 1920, 1080);
    QTest::newRow("past the right edge") << QRectF(1200, 10, 81, 10) << QRect(1800, 15, 122, 15)
                                         << true << QRect();
    QTest::newRow("past the bottom edge") << QRectF(10, 711, 10, 10) << QRect(15, 1067, 15, 15)
                                          << true << QRect();
    QTest::newRow("one pixel wide") << QRectF(10, 10, 0.6, 10) << QRect(15, 15, 1, 15) << false
                                    << QRect();
    QTest::newRow("left of the monitor") << QRectF(-1, 10, 10, 10) << QRect(-2, 15, 15, 15)
                                         << false << QRect();
}

void TestScreenCaptureSelection::logicalRegion()
{
    QFETCH(QRectF, logical);
    QFETCH(QRect, region);
    QFETCH(bool, valid);
    QFETCH(QRect, captureRect);

    ScreenCaptureSelection selection = monitorSelection(QStringLiteral("region"));
    QVERIFY(selection.setLogicalRegion(logical, 0));
    QCOMPARE(selection.region, region);
    QCOMPARE(selection.isValid(), valid);
    QCOMPARE(selection.captureRect(), captureRect);
    QCOMPARE(selection.isTargetAvailable(), !captureRect.isNull());
    QVERIFY(!selection.isMinimizedWindow());
}

void TestScreenCaptureSelection::logicalRegionWithoutMonitor_data()
{
    QTest::addColumn<quint64>("target");
    QTest::addColumn<int>("screenIndex");

    QTest::newRow("no such screen") << quint64(m_server->outputId()) << 1;
    QTest::newRow("negative screen index") << quint64(m_server->outputId()) << -1;
    QTest::newRow("not an output") << quint64(m_window->winId()) << 0;
}

void TestScreenCaptureSelection::logicalRegionWithoutMonitor()
{
    QFETCH(quint64, target);
    QFETCH(int, screenIndex);

    ScreenCaptureSelection selection = monitorSelection(QStringLiteral("region"));
    selection.target = target;
    selection.region = QRect(1, 2, 3, 4);
    QVERIFY(!selection.setLogicalRegion(QRectF(10, 10, 101, 101), screenIndex));
    QCOMPARE(selection.region, QRect(1, 2, 3, 4));
}

void TestScreenCaptureSelection::monitorResolutionText_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("theOutput");
    QTest::addColumn<QString>("text");

    QTest::newRow("screen") << "screen" << true << "1920 x 1080";
    QTest::newRow("region") << "region" << true << "1920 x 1080";
    QTest::newRow("screen of no output") << "screen" << false << "";
    QTest::newRow("window") << "window" << true << "";
}

void TestScreenCaptureSelection::monitorResolutionText()
{
    QFETCH(QString, mode);
    QFETCH(bool, theOutput);
    QFETCH(QString, text);

    ScreenCaptureSelection selection = monitorSelection(mode);
    selection.region = QRect(0, 0, 10, 10);
    selection.processId = 1;
    if (!theOutput)
        selection.target = m_window->winId();
    QCOMPARE(selection.monitorResolutionText(), text);
}

void TestScreenCaptureSelection::fromCaptureSource_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QVariantMap>("source");
    QTest::addColumn<QRectF>("logical");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<QRect>("region");

    const QVariantList screens = CaptureSources().list(false, ownPid());
    QCOMPARE(screens.size(), 1);
    const QVariantMap screen = screens.constFirst().toMap();
    // Named in the monitor's pixels, not in Qt's scaled ones.
    QCOMPARE(screen.value(QStringLiteral("name")).toString(), QStringLiteral("MAIN (1920 x 1080)"));
    QVariantMap noScreen = screen;
    noScreen.insert(QStringLiteral("screenIndex"), 1);
    // Offered as any other process's window would be.
    const QVariantMap window = CaptureSources().captureSourceForWindow(m_window->winId(), 0);
    QVERIFY(!window.isEmpty());
    QVariantMap foreign = window;
    foreign.insert(QStringLiteral("processId"), ownPid() + 1);
    QVariantMap unnumbered = window;
    unnumbered.insert(QStringLiteral("id"), QStringLiteral("0x%1").arg(m_window->winId(), 0, 16));

    QTest::newRow("screen") << 0 << screen << QRectF(1, 1, 5, 5) << true << QRect();
    QTest::newRow("region") << 1 << screen << QRectF(10, 10, 101, 101) << true
                            << QRect(15, 15, 152, 152);
    QTest::newRow("region past the edge")
        << 1 << screen << QRectF(1200, 10, 81, 10) << false << QRect();
    QTest::newRow("region one pixel wide") << 1 << screen << QRectF(10, 10, 0.6, 10) << false
                                           << QRect();
    QTest::newRow("region of no screen") << 1 << noScreen << QRectF(10, 10, 101, 101) << false
                                         << QRect();
    QTest::newRow("window") << 2 << window << QRectF(10, 10, 101, 101) << true << QRect();
    QTest::newRow("window of another process") << 2 << foreign << QRectF() << false << QRect();
    QTest::newRow("id not decimal") << 2 << unnumbered << QRectF() << false << QRect();
    QTest::newRow("window as a screen") << 0 << window << QRectF() << false << QRect();
    QTest::newRow("mode 3") << 3 << screen << QRectF() << false << QRect();
    QTest::newRow("mode -1") << -1 << screen << QRectF() << false << QRect();
}

void TestScreenCaptureSelection::fromCaptureSource()
{
    QFETCH(int, mode);
    QFETCH(QVariantMap, source);
    QFETCH(QRectF, logical);
    QFETCH(bool, taken);
    QFETCH(QRect, region);

    const std::optional<ScreenCaptureSelection> selection =
        ScreenCaptureSelection::fromCaptureSource(mode, source, logical);
    QCOMPARE(selection.has_value(), taken);
    if (!taken)
        return;
    QCOMPARE(QString::number(selection->target), source.value(QStringLiteral("id")).toString());
    QCOMPARE(selection->processId, source.value(QStringLiteral("processId")).toUInt());
    QCOMPARE(selection->title, source.value(QStringLiteral("name")).toString());
    QCOMPARE(selection->region, region);
}

void TestScreenCaptureSelection::acquisitionAttributes_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QVariantMap>("source");
    QTest::addColumn<QStringList>("attributes");

    const QVariantMap screen = CaptureSources().list(false, ownPid()).value(0).toMap();
    const QVariantMap window = CaptureSources().captureSourceForWindow(m_window->winId(), 0);
    const QString program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    QTest::newRow("screen") << 0 << screen
                            << QStringList{"screen", "", "", "MAIN", "1920 x 1080"};
    QTest::newRow("region") << 1 << screen
                            << QStringList{"region", "", "", "MAIN", "1920 x 1080"};
    QTest::newRow("window") << 2 << window << QStringList{"window", program, "evidence", "", ""};
}

// In the order mode, process name, window title, monitor name, resolution.
void TestScreenCaptureSelection::acquisitionAttributes()
{
    QFETCH(int, mode);
    QFETCH(QVariantMap, source);
    QFETCH(QStringList, attributes);

    const std::optional<ScreenCaptureSelection> selection =
        ScreenCaptureSelection::fromCaptureSource(mode, source, QRectF(10, 10, 101, 101));
    QVERIFY(selection);
    const QMap<QString, QString> stored = selection->acquisitionAttributes(source);
    const QStringList keys = {"ScreenCaptureMode", "ScreenCaptureProcessName",
                              "ScreenCaptureWindowTitle", "ScreenCaptureMonitorName",
                              "ScreenCaptureMonitorResolution"};
    QCOMPARE(stored.keys().size(), keys.size());
    for (qsizetype i = 0; i < keys.size(); ++i)
        QCOMPARE(stored.value(keys.at(i), QStringLiteral("(missing)")), attributes.at(i));
}

void TestScreenCaptureSelection::windowTarget()
{
    const ScreenCaptureSelection selection = windowSelection();
    QVERIFY(selection.isValid());
    QVERIFY(!selection.targetsMonitor());
    QVERIFY(selection.isTargetAvailable());
    QVERIFY(!selection.isMinimizedWindow());
    // In device pixels: the 200x100 window is 300x150 on the desktop.
    const QRect onDesktop = m_server->windowGeometry(quint32(m_window->winId()));
    QCOMPARE(onDesktop.size(), QSize(300, 150));
    QCOMPARE(selection.targetRect(), onDesktop);
    QCOMPARE(selection.captureRect(), onDesktop);

    ScreenCaptureSelection otherProcess = selection;
    otherProcess.processId = ownPid() + 1;
    QVERIFY(!otherProcess.isTargetAvailable());
    QVERIFY(otherProcess.targetRect().isNull());

    ScreenCaptureSelection gone = selection;
    gone.target = m_server->destroyedWindowId();
    QVERIFY(!gone.isTargetAvailable());
    ScreenCaptureSelection noProcess = selection;
    noProcess.processId = 0;
    QVERIFY(!noProcess.isValid());
    QVERIFY(!noProcess.isTargetAvailable());
}

void TestScreenCaptureSelection::minimise()
{
    QVERIFY(CaptureWindowCommands().minimize(m_window->winId()));
    QTRY_VERIFY(windowSelection().isMinimizedWindow());
}

void TestScreenCaptureSelection::minimisedWindowRestored()
{
    minimise();
    const ScreenCaptureSelection selection = windowSelection();
    // Minimised, the window is still the target, but has nothing to record.
    QVERIFY(selection.isTargetAvailable());
    QVERIFY(selection.targetRect().isNull());
    QVERIFY(selection.captureRect().isNull());

    // The form may still take it: it comes back for the recording.
    QVERIFY(ScreenCaptureSelection::fromCaptureSource(
        2, CaptureSources().captureSourceForWindow(m_window->winId(), 0), QRectF()));

    RestoreAnswer answer;
    WindowRestoreWait::start(this, selection, [&answer](bool restored) {
        answer.value = restored;
        ++answer.calls;
    });
    QVERIFY(CaptureWindowCommands().restore(m_window->winId()));
    QTRY_VERIFY(answer.value.has_value());
    QCOMPARE(*answer.value, true);
    QVERIFY(!selection.isMinimizedWindow());
    QCOMPARE(selection.captureRect().size(), QSize(300, 150));
    // One answer, and its timer goes.
    QTRY_VERIFY(findChildren<QTimer *>().isEmpty());
    QCOMPARE(answer.calls, 1);
}

void TestScreenCaptureSelection::minimisedWindowTimesOut()
{
    minimise();
    RestoreAnswer answer;
    QElapsedTimer clock;
    clock.start();
    WindowRestoreWait::start(this, windowSelection(), [&answer](bool restored) {
        answer.value = restored;
        ++answer.calls;
    });
    QTRY_VERIFY_WITH_TIMEOUT(answer.value.has_value(), 4 * WindowRestoreWait::timeoutMs);
    QCOMPARE(*answer.value, false);
    QVERIFY(clock.elapsed() >= WindowRestoreWait::timeoutMs);
    QCOMPARE(answer.calls, 1);

    QVERIFY(CaptureWindowCommands().restore(m_window->winId()));
    QTRY_VERIFY(!windowSelection().isMinimizedWindow());
}

void TestScreenCaptureSelection::showNormally()
{
    const quint64 window = m_window->winId();
    m_window->show();
    QVERIFY(X11Desktop().sendClientMessage(window, "_NET_WM_DESKTOP", {0, 2, 0, 0, 0}));
    QVERIFY(CaptureWindowCommands().restore(window));
    QTRY_VERIFY(m_server->isViewable(quint32(window)));
    QTRY_VERIFY(!windowSelection().isMinimizedWindow());
}

void TestScreenCaptureSelection::launchCheck_data()
{
    QTest::addColumn<Situation>("situation");
    QTest::addColumn<CaptureLaunchCheck::Outcome>("outcome");

    using Outcome = CaptureLaunchCheck::Outcome;
    QTest::newRow("shown") << Situation::Shown << Outcome::Ready;
    QTest::newRow("minimised") << Situation::Minimised << Outcome::Restoring;
    QTest::newRow("hidden") << Situation::Hidden << Outcome::Unusable;
    QTest::newRow("on another desktop") << Situation::OtherDesktop << Outcome::Unusable;
    QTest::newRow("of another process") << Situation::OtherProcess << Outcome::Unusable;
    QTest::newRow("gone") << Situation::Gone << Outcome::Unusable;
}

void TestScreenCaptureSelection::launchCheck()
{
    QFETCH(Situation, situation);
    QFETCH(CaptureLaunchCheck::Outcome, outcome);

    const auto showAgain = qScopeGuard([this] { showNormally(); });
    const quint64 window = m_window->winId();
    ScreenCaptureSelection selection = windowSelection();
    switch (situation) {
    case Situation::Shown:
        break;
    case Situation::Minimised:
        minimise();
        break;
    case Situation::Hidden:
        m_window->hide();
        QTRY_VERIFY(!m_server->isViewable(quint32(window)));
        break;
    case Situation::OtherDesktop:
        QVERIFY(X11Desktop().sendClientMessage(window, "_NET_WM_DESKTOP", {1, 2, 0, 0, 0}));
        QTRY_COMPARE(m_server->property(quint32(window), "_NET_WM_DESKTOP"), QList<quint32>{1});
        break;
    case Situation::OtherProcess:
        selection.processId = ownPid() + 1;
        break;
    case Situation::Gone:
        selection.target = m_server->destroyedWindowId();
        break;
    }
    QCOMPARE(CaptureLaunchCheck::check(selection), outcome);
    if (outcome == CaptureLaunchCheck::Outcome::Restoring)
        QTRY_VERIFY(!selection.isMinimizedWindow());
}

void TestScreenCaptureSelection::monitorLaunchCheck_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QRect>("region");
    QTest::addColumn<CaptureLaunchCheck::Outcome>("outcome");

    using Outcome = CaptureLaunchCheck::Outcome;
    QTest::newRow("screen") << "screen" << QRect() << Outcome::Ready;
    QTest::newRow("region") << "region" << QRect(15, 15, 152, 152) << Outcome::Ready;
    QTest::newRow("region past the edge") << "region" << QRect(1800, 15, 122, 15)
                                          << Outcome::Unusable;
    QTest::newRow("region one pixel wide") << "region" << QRect(15, 15, 1, 15)
                                           << Outcome::Unusable;
}

void TestScreenCaptureSelection::monitorLaunchCheck()
{
    QFETCH(QString, mode);
    QFETCH(QRect, region);
    QFETCH(CaptureLaunchCheck::Outcome, outcome);

    ScreenCaptureSelection selection = monitorSelection(mode);
    selection.region = region;
    QCOMPARE(CaptureLaunchCheck::check(selection), outcome);
}

void TestScreenCaptureSelection::windowCommands()
{
    const quint64 window = m_window->winId();
    CaptureWindowCommands commands;
    QVERIFY(commands.maximize(window));
    QTRY_COMPARE(m_window->windowState(), Qt::WindowMaximized);
    QVERIFY(commands.activate(window));
    QTRY_COMPARE(m_server->property(m_server->rootWindow(), "_NET_ACTIVE_WINDOW"),
                 QList<quint32>{quint32(window)});

    const quint32 gone = m_server->destroyedWindowId();
    QVERIFY(!commands.minimize(gone));
    QVERIFY(!commands.restore(gone));
    QVERIFY(!commands.maximize(gone));
}

int main(int argc, char **argv)
{
    return runOnOwnMonitors<TestScreenCaptureSelection>(
        argc, argv, QSize(1920, 1080), {{"MAIN", QRect(0, 0, 1920, 1080), true, true}}, "1.5");
}

#include "tst_screencaptureselection.moc"
