#include "casemanagerharness.h"
#include "enginetestsupport.h"
#include "localhttpserver.h"
#include "openboxsession.h"
#include "quickitemsearch.h"
#include "recordingxdgopen.h"
#include "windowgrab.h"
#include "xvfbtestmain.h"

#include "controller/quilloncontroller.h"
#include "platform/settings/configuration.h"
#include "platform/settings/configurationfile.h"

#include "foundation/proxy.h"
#include "foundation/systemvars.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTest>
#include <QUrl>

#include <cstdio>
#include <memory>

namespace {

// The address in this answer is the one the "service" row expects the dialog to show.
const QByteArray LookupAnswer = R"({"ip":"198.51.100.23","ciso2":"NO"})";
// The window manager answers a maximise in its own time.
constexpr int WindowManagerMs = 20000;

// The file ends with a line feed, hence the trimming. An unreadable file gives an empty string,
// which factsOfTheMachine() rejects before it compares, so that an empty row cannot pass as a
// match.
QString machineId()
{
    QFile file(QStringLiteral("/etc/machine-id"));
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()).trimmed()
                                          : QString();
}

} // namespace

// The main window's About dialog over the real controller and settings, on a
// 1920 x 1080 display of the test's own that openbox manages; the public
// address from a lookup service of the test's own, folders opened by a
// recording xdg-open. One controller for all cases: it holds the splash for
// eight seconds.
class TestAboutDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void factsOfTheMachine();
    void timeIsLocalAndTicks_data();
    void timeIsLocalAndTicks();
    void addressFollowsTheLookup_data();
    void addressFollowsTheLookup();
    void escapeClosesDimmingDoesNot();
    void dimmingFollowsTheFrame_data();
    void dimmingFollowsTheFrame();
    void logsFolderCreatedAndOpened();
    void debugModeWrittenEachClick();
    void viewerMode();

private:
    QQuickWindow *window() const { return m_harness->mainWindow(); }
    QuillonController *controller() const { return m_harness->controller(); }
    // Looked up by name on each use. The dialog exists before it is first opened, as
    // initTestCase() verifies.
    QObject *about() const { return window()->findChild<QObject *>(QStringLiteral("about")); }
    QQuickItem *aboutItem(const QString &name) const;
    // The value text of an information row.
    QString rowValue(const QString &row) const;
    bool openAbout();
    bool click(QQuickItem *item);
    // The window as drawn now, saved as a PNG.
    QImage grab(const QString &name);
    static QJsonObject savedGeneral();

    // Declared ahead of the harness and so destroyed after it: the opener stays in place as long
    // as the case manager runs.
    std::unique_ptr<RecordingXdgOpen> m_opener;
    std::unique_ptr<CaseManagerHarness> m_harness;
    LocalHttpServer m_lookup;
};

void TestAboutDialog::initTestCase()
{
    QVERIFY(QDir().mkpath(QStringLiteral(TEST_ARTIFACTS)));
    // Before anything opens a folder: Qt keeps the opener it found first.
    m_opener = std::make_unique<RecordingXdgOpen>();
    QVERIFY(m_opener->isValid());
    QVERIFY(m_lookup.listen());
    m_harness = std::make_unique<CaseManagerHarness>();
    QVERIFY(m_harness->prepare());
    QVERIFY(m_harness->start());
    QVERIFY(window());
    QTRY_VERIFY(window()->isExposed());
    QVERIFY(about());
}

// The "maximised" row leaves the window maximised. The next case must not start from that, as the
// dimming's margin and the positions clicked depend on the window's size.
void TestAboutDialog::init()
{
    if (window()->visibility() != QWindow::Windowed) {
        window()->showNormal();
        QTRY_VERIFY_WITH_TIMEOUT(window()->visibility() == QWindow::Windowed, WindowManagerMs);
    }
}

// Runs after failed cases too, so a dialog left open or a viewer flag left set does not reach the
// next one. It waits for the dialog to be invisible, not just for the call to close it.
void TestAboutDialog::cleanup()
{
    QMetaObject::invokeMethod(about(), "close");
    QTRY_VERIFY(!about()->property("visible").toBool());
    m_harness->engine()->rootContext()->setContextProperty(QStringLiteral("ZKQ_VIEWER"), false);
}

// Searches below the dialog's content item and gives null when the name is not found there.
QQuickItem *TestAboutDialog::aboutItem(const QString &name) const
{
    auto *content = about()->property("contentItem").value<QQuickItem *>();
    return content ? findQuickItem(content, name) : nullptr;
}

// A row consists of two items, the label and then the value. A missing row or any other number of
// children gives an empty string, which then fails the caller's comparison.
QString TestAboutDialog::rowValue(const QString &row) const
{
    QQuickItem *item = aboutItem(row);
    const QList<QQuickItem *> texts = item ? item->childItems() : QList<QQuickItem *>();
    return texts.size() == 2 ? texts.at(1)->property("text").toString() : QString();
}

// Goes through the real button, then waits until the dialog reports itself opened. If the button
// cannot be clicked, it returns false without waiting.
bool TestAboutDialog::openAbout()
{
    return click(findQuickItem(window()->contentItem(), QStringLiteral("aboutButton")))
           && QTest::qWaitFor([this] { return about()->property("opened").toBool(); });
}

// Refuses an item that is missing, hidden or disabled, where a click could not work. True means
// only that the click was sent to the item's centre, so callers check the effect themselves.
bool TestAboutDialog::click(QQuickItem *item)
{
    if (!item || !item->isVisible() || !item->isEnabled())
        return false;
    QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier,
                      item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    return true;
}

// As drawn once the layout has followed the last change of a text.
QImage TestAboutDialog::grab(const QString &name)
{
    // The image is read back from the PNG just saved, so pixel checks look at the same picture
    // that is kept as an artifact. A failed save gives a null image.
    if (!saveDrawnWindowGrab(window(), QStringLiteral(TEST_ARTIFACTS), name))
        return {};
    return QImage(QStringLiteral(TEST_ARTIFACTS "/%1.png").arg(name));
}

// Reads the settings file from disk, not the object in memory, and goes down to "configuration",
// then "general". A missing file or key gives an empty object.
QJsonObject TestAboutDialog::savedGeneral()
{
    QFile file(ConfigurationFile::userPath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll())
        .object().value("configuration").toObject().value("general").toObject();
}

void TestAboutDialog::factsOfTheMachine()
{
    QVERIFY(!window()->property("mainFormBlocked").toBool());
    QVERIFY(openAbout());
    // The main form is blocked exactly while the dialog is up: not before opening, and no longer
    // after closing.
    QVERIFY(window()->property("mainFormBlocked").toBool());
    QCOMPARE(aboutItem("aboutProduct")->property("text").toString(), QString("Sablonet"));
    QVERIFY(!controller()->version().isEmpty());
    QCOMPARE(aboutItem("aboutVersion")->property("text").toString(), controller()->version());
    QCOMPARE(rowValue("aboutOperatingSystem"), QString("Debian GNU/Linux 12 (bookworm)"));
    // The size of the display that main() asks the server for.
    QCOMPARE(rowValue("aboutResolution"), QString("1920x1080"));
    QVERIFY(!machineId().isEmpty());
    QCOMPARE(rowValue("aboutHostId"), machineId());
    QCOMPARE(about()->property("width").toInt(), 650);
    QCOMPARE(about()->property("height").toInt(), 270);
    // Hidden, the web panel takes no room.
    QVERIFY(!aboutItem("aboutWeb")->isVisible());
    // Each row below the one before it, its texts within it: as first laid out, a label
    // wrapped in a row that kept one line's height and ran over the next row.
    QRectF above;
    // Checked in scene coordinates, from top to bottom. The empty rectangle at the start has its
    // bottom at 0, so the first row always has something to be compared with.
    for (const char *name : {"aboutOperatingSystem", "aboutIpAddress", "aboutResolution",
                             "aboutTime", "aboutHostId"}) {
        QQuickItem *row = aboutItem(name);
        const QRectF area = row->mapRectToScene(row->boundingRect());
        QVERIFY2(area.top() >= above.bottom(), name);
        for (QQuickItem *text : row->childItems())
            QVERIFY2(area.contains(text->mapRectToScene(text->boundingRect())), name);
        above = area;
    }
    grab("about-facts");
    QVERIFY(click(aboutItem("aboutClose")));
    QTRY_VERIFY(!about()->property("visible").toBool());
    QVERIFY(!window()->property("mainFormBlocked").toBool());
}

void TestAboutDialog::timeIsLocalAndTicks_data()
{
    // Kiritimati is 14 hours ahead of UTC and Newfoundland three and a half behind, so a dialog
    // that used the display zone would be off by 17.5 hours in winter.
    QTest::addColumn<QString>("displayZone");
    QTest::newRow("utc") << "UTC";
    QTest::newRow("far east") << "Pacific/Kiritimati";
}

// The process runs in Newfoundland's zone, so local time differs from every
// display zone of the table.
void TestAboutDialog::timeIsLocalAndTicks()
{
    QFETCH(QString, displayZone);
    m_harness->configuration()->setDisplayTimeZone(displayZone);
    QCOMPARE(m_harness->configuration()->displayTimeZone(), displayZone);
    QVERIFY(openAbout());
    const QString first = rowValue("aboutTime");
    const QDateTime shown = QDateTime::fromString(first, "yyyy.MM.dd hh:mm:ss");
    QVERIFY2(shown.isValid(), qPrintable(first));
    // Two seconds of tolerance cover the time between reading the row and this line; a wrong zone
    // would miss by hours.
    QVERIFY(qAbs(shown.secsTo(QDateTime::currentDateTime())) <= 2);
    // Not UTC, the default display zone, nor the zone set.
    QVERIFY(QDateTime::currentDateTime().offsetFromUtc() != 0);
    // The text resolves whole seconds, so it has to change within about one. The comparison below
    // then makes sure that the clock moved forward.
    QTRY_VERIFY(rowValue("aboutTime") != first);
    const QDateTime next = QDateTime::fromString(rowValue("aboutTime"), "yyyy.MM.dd hh:mm:ss");
    QVERIFY(shown.secsTo(next) >= 1);
    // The row's name becomes part of a file name, so its spaces are replaced.
    grab("about-time-" + QString(QTest::currentDataTag()).replace(' ', '-'));
    m_harness->configuration()->setDisplayTimeZone("UTC");
}

void TestAboutDialog::addressFollowsTheLookup_data()
{
    QTest::addColumn<bool>("serviceUp");
    QTest::addColumn<QString>("address");
    QTest::newRow("service") << true << "198.51.100.23";
    QTest::newRow("service down") << false << "Not reachable";
}

// A lookup of the direct route while the dialog is open: its row reads
// "ACQUIRING..." and then what the lookup found, without reopening.
void TestAboutDialog::addressFollowsTheLookup()
{
    QFETCH(bool, serviceUp);
    QFETCH(QString, address);
    LocalHttpServer::Response answer;
    answer.body = LookupAnswer;
    // Held until the running lookup has been grabbed.
    answer.held = true;
    m_lookup.setResponse("/ip", answer);
    // The list holds a single service: the test's own server, or a local port on which nothing
    // listens, so that the lookup fails without leaving the machine.
    SystemVars::GetInstance()->ipServices = {
        serviceUp ? m_lookup.url("/ip")
                  : QStringLiteral("http://127.0.0.1:%1/ip").arg(LocalHttpServer::unusedPort())};
    QVERIFY(openAbout());
    // Connected before the lookup starts, so that its end cannot be missed.
    QSignalSpy ended(controller()->noproxy(), &Proxy::exitNodeAcquired);
    controller()->noproxy()->retrieveExitNode(1);
    // Not polled: the row must change as soon as the lookup is started.
    QCOMPARE(rowValue("aboutIpAddress"), QString("ACQUIRING..."));
    const QString tag = QString(QTest::currentDataTag()).replace(' ', '-');
    grab("about-ip-acquiring-" + tag);
    if (serviceUp) {
        // The answer is let go only once the request has arrived. In the "service down" row no
        // request reaches the server, so there is nothing to release.
        QTRY_COMPARE(m_lookup.heldCount(), 1);
        m_lookup.releaseHeld();
    }
    // Ten seconds instead of the usual five. The signal's first argument tells whether an address
    // was found, which must agree with the service being up.
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 10000);
    QCOMPARE(ended.constFirst().constFirst().toBool(), serviceUp);
    QVERIFY(about()->property("opened").toBool());
    QCOMPARE(rowValue("aboutIpAddress"), address);
    grab("about-ip-" + tag);
    SystemVars::GetInstance()->ipServices.clear();
}

void TestAboutDialog::escapeClosesDimmingDoesNot()
{
    QVERIFY(openAbout());
    // Position from the dialog, size as factsOfTheMachine() expects it. Each point is checked to
    // lie outside before it is clicked, or the click would say nothing about the dimming.
    const QRectF frame(about()->property("x").toReal(), about()->property("y").toReal(), 650, 270);
    for (const QPoint outside : {QPoint(30, 30), QPoint(window()->width() - 40, 300)}) {
        QVERIFY(!frame.contains(outside));
        QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, outside);
    }
    QVERIFY(about()->property("opened").toBool());
    QTest::keyClick(window(), Qt::Key_Escape);
    QTRY_VERIFY(!about()->property("visible").toBool());
    QVERIFY(!window()->property("mainFormBlocked").toBool());
    // The same instance again.
    QVERIFY(openAbout());
}

void TestAboutDialog::dimmingFollowsTheFrame_data()
{
    QTest::addColumn<bool>("maximised");
    QTest::newRow("normal") << false;
    QTest::newRow("maximised") << true;
}

// The dimming covers the window's frame and nothing of its transparent
// margin: square over a maximised window, rounded 6 pixels in otherwise.
void TestAboutDialog::dimmingFollowsTheFrame()
{
    QFETCH(bool, maximised);
    if (maximised) {
        window()->showMaximized();
        // The state may change before the size does, so both are awaited; the areas and pixels
        // below depend on the final size.
        QTRY_VERIFY_WITH_TIMEOUT(window()->visibility() == QWindow::Maximized
                                     && window()->geometry() == window()->screen()->geometry(),
                                 WindowManagerMs);
    }
    const int margin = maximised ? 0 : 6;
    QTRY_COMPARE(window()->property("frameMargin").toInt(), margin);
    const QString tag = QString(QTest::currentDataTag());
    // Taken before the dialog opens: all the pixel checks compare against this picture.
    const QImage before = grab("about-dimming-before-" + tag);
    QVERIFY(openAbout());
    QQuickItem *dimming = findQuickItem(window()->contentItem(), "aboutDimming");
    QVERIFY(dimming);
    QTRY_VERIFY(dimming->isVisible());
    const QRectF area = dimming->mapRectToScene(dimming->boundingRect());
    // Maximised on the 1920 x 1080 display, this is the whole window from (0, 0). Otherwise it
    // starts at (6, 6) and is 12 pixels narrower and lower than the window.
    QCOMPARE(area, QRectF(margin, margin, window()->width() - 2 * margin,
                          window()->height() - 2 * margin));
    QCOMPARE(dimming->property("radius").toInt(), maximised ? 0 : 14);
    const QImage after = grab("about-dimming-" + tag);
    // Only with equal sizes do the same coordinates mean the same spot in both pictures.
    QCOMPARE(after.size(), before.size());
    const int middle = after.height() / 2;
    // Inside the frame the window darkens; in the margin, and in the rounded
    // corner's cut, it does not.
    QVERIFY(qGray(after.pixel(margin + 20, middle)) < qGray(before.pixel(margin + 20, middle)));
    if (maximised) {
        // Without a margin or rounding, even the pixel next to the corner must darken.
        QVERIFY(qGray(after.pixel(1, 1)) < qGray(before.pixel(1, 1)));
    } else {
        // x = 2 lies in the margin of 6. The pixel (7, 7) is inside the dimming's rectangle but in
        // the corner's cut: the rounding has its centre at (20, 20), about 18.4 pixels away, more
        // than the radius of 14.
        QCOMPARE(after.pixel(2, middle), before.pixel(2, middle));
        QCOMPARE(after.pixel(margin + 1, margin + 1), before.pixel(margin + 1, margin + 1));
    }
}

void TestAboutDialog::logsFolderCreatedAndOpened()
{
    const QString logs = QDir(m_harness->appDataDir()).filePath("log");
    // Removed first, so that the folder found after the click must have been created by it. A
    // folder that does not exist counts as removed.
    QVERIFY(QDir(logs).removeRecursively());
    QVERIFY(!QFileInfo::exists(logs));
    // The opener is shared by all cases, so the new call is counted from here.
    const int calls = int(m_opener->calls().size());
    QVERIFY(openAbout());
    QVERIFY(click(aboutItem("aboutLogsFolder")));
    QVERIFY(m_opener->waitForCalls(calls + 1));
    QVERIFY(QFileInfo(logs).isDir());
    // Exactly one argument, the folder as a file URL.
    QCOMPARE(m_opener->calls().constLast(),
             QStringList{QUrl::fromLocalFile(logs).toString()});
    QVERIFY(about()->property("opened").toBool());
}

void TestAboutDialog::debugModeWrittenEachClick()
{
    Configuration *settings = m_harness->configuration();
    // The starting state is not assumed; the case switches away from it and back, and so leaves
    // the setting as it found it.
    const bool before = settings->logEnabled();
    QVERIFY(openAbout());
    QQuickItem *box = aboutItem("aboutDebugMode");
    QCOMPARE(box->property("checked").toBool(), before);
    QSignalSpy changed(settings, &Configuration::logEnabledChanged);
    QVERIFY(click(box));
    // One signal per click, two in total: a change reported twice would fail the count.
    QTRY_COMPARE(changed.count(), 1);
    QCOMPARE(settings->logEnabled(), !before);
    // The file must already hold the new value after the first click, without the dialog being
    // closed.
    QCOMPARE(savedGeneral().value("logEnabled").toBool(), !before);
    grab("about-debug-toggled");
    QVERIFY(click(box));
    QTRY_COMPARE(changed.count(), 2);
    QCOMPARE(settings->logEnabled(), before);
    QCOMPARE(box->property("checked").toBool(), before);
    QCOMPARE(savedGeneral().value("logEnabled").toBool(), before);
}

// Published true, the viewer flag hides the address and every action.
void TestAboutDialog::viewerMode()
{
    // Set before opening, so the dialog is shown in viewer mode from the start. cleanup() sets it
    // back to false.
    m_harness->engine()->rootContext()->setContextProperty(QStringLiteral("ZKQ_VIEWER"), true);
    QVERIFY(openAbout());
    QCOMPARE(aboutItem("aboutProduct")->property("text").toString(), QString("Sablonet Viewer"));
    // isVisible() also reports an item as hidden when one of its parents is.
    for (const char *name : {"aboutIpAddress", "aboutLogsFolder", "aboutDebugMode"})
        QVERIFY2(!aboutItem(name)->isVisible(), name);
    for (const char *name : {"aboutVersion", "aboutOperatingSystem", "aboutResolution",
                             "aboutTime", "aboutHostId", "aboutClose"})
        QVERIFY2(aboutItem(name)->isVisible(), name);
    grab("about-viewer");
}

// The order matters: the zone has to be set before local time is first used, openbox needs the
// server's display, and the application connects to both. Being locals, they are torn down the
// other way round, the application before openbox and openbox before the server.
int main(int argc, char *argv[])
{
    // Local time far from UTC and from the table's display zones.
    qputenv("TZ", "America/St_Johns");
    XvfbServer server;
    if (!startOwnXvfb(server, QSize(1920, 1080)))
        return 1;
    OpenboxSession openbox;
    QString error;
    if (!openbox.start(server, &error)) {
        std::fprintf(stderr, "openbox did not start: %s\n", qPrintable(error));
        return 1;
    }
    EngineTestSupport::prepare();
    const auto app = EngineTestSupport::createWidgetsApplication(argc, argv);
    TestAboutDialog test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_aboutdialog.moc"
