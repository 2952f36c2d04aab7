#include "acquisitionfixture.h"
#include "browserlaunch.h"
#include "desktopdriver.h"
#include "desktoptestmain.h"
#include "reviewableacquisition.h"
#include "screengrab.h"
#include "shownwindows.h"
#include "signalwait.h"
#include "sqlite3program.h"
#include "startupservices.h"
#include "xvfbserver.h"

#include <QGuiApplication>
#include <QImage>
#include <QTest>

#include <functional>
#include <memory>

namespace {

const QSize ScreenSize(1400, 900);
const QSize WindowSize(1100, 700);
// The pointer's first step of a drag, which asks the window manager to move the window.
const int FirstStep = 5;
// How far the tests move and grow the window, within the screen.
const QPoint Growth(60, 40);
// Inside the window: the header's drag area right of the window buttons, the tabs (85 wide,
// 5 apart, from 87 right of the window's edge, 40 below its top) and EXIT at the rail's foot.
const QPoint HeaderPoint(420, 20);
const QPoint ExitPoint(44, 630);
QPoint tabPoint(int index)
{
    return QPoint(87 + index * 90 + 42, 56);
}
// A point of the tab's fill above its text.
QPoint tabFillPoint(int index)
{
    return tabPoint(index) - QPoint(0, 10);
}
const int CocIndex = 6;
const int CertificatesIndex = 9;

// The tab rail's colours: the current tab's fill and a resting tab's border.
const QColor CurrentTab(0xF9, 0xC7, 0x12);

} // namespace

// The program as the case manager starts it for a review, on an Xvfb display of its own that
// openbox manages, driven by the X server's pointer: the window's frame, its header's move,
// maximise and restore, its least size, its tabs, and EXIT.
class TestReviewProgram : public QObject
{
    Q_OBJECT

public:
    explicit TestReviewProgram(XvfbServer &server)
        : m_server(server)
        , m_driver(server.displayName())
    {
    }

private slots:
    void reviewWindowUnderAWindowManager();

private:
    // The program's window, found by its title; 0 when there is none yet.
    quint32 reviewWindow() const;
    QImage grab(const QString &name) const;
    int pressesLogged(const BrowserLaunch &launch) const;
    bool waitForGeometry(quint32 window, const QRect &expected) const;
    // Presses at from, takes one small step, then holds the button at from + by until
    // arrived holds, stepping beside it: the window manager follows only the moves made once
    // it holds the pointer.
    bool dragHeader(const QPoint &from, const QPoint &by, const std::function<bool()> &arrived);

    XvfbServer &m_server;
    DesktopDriver m_driver;
};

quint32 TestReviewProgram::reviewWindow() const
{
    return shownWindows(m_server, {QStringLiteral("--name"), QStringLiteral("^SABLONET$")})
        .value(0);
}

QImage TestReviewProgram::grab(const QString &name) const
{
    return grabScreenTo(QStringLiteral(TEST_ARTIFACTS), name);
}

// The program's audit logs every press its window takes.
int TestReviewProgram::pressesLogged(const BrowserLaunch &launch) const
{
    return launch.log().count(QLatin1String("\"action\":\"mouse_press\""));
}

bool TestReviewProgram::waitForGeometry(quint32 window, const QRect &expected) const
{
    const bool reached = SignalWait::polling(
        [&] { return m_server.windowGeometry(window) == expected; }, 10000, 50);
    if (!reached)
        qWarning() << "The window is at" << m_server.windowGeometry(window) << "not at"
                   << expected;
    return reached;
}

bool TestReviewProgram::dragHeader(const QPoint &from, const QPoint &by,
                                   const std::function<bool()> &arrived)
{
    if (!m_driver.moveTo(from) || !m_driver.press(Qt::LeftButton)
        || !m_driver.moveTo(from + QPoint(FirstStep, 0)))
        return false;
    const QPoint to = from + by;
    const bool reached = QTest::qWaitFor(
        [&] { return arrived() || !m_driver.moveTo(to + QPoint(1, 0)) || !m_driver.moveTo(to); },
        10000);
    return m_driver.release(Qt::LeftButton) && reached && arrived();
}

void TestReviewProgram::reviewWindowUnderAWindowManager()
{
    StartupServices services;
    BrowserLaunch launch(QStringLiteral(SABLONET_BROWSER_PATH));
    QVERIFY(launch.prepare(services,
                           "{\"configuration\": {\"general\": {\"logEnabled\": true}}}"));
    AcquisitionFixture acquisition(launch.domainFolder());
    QVERIFY(writeReviewableAcquisitionDatabase(acquisition.storage->AcquisitionDbFile(),
                                               {AcquisitionFixture::AcquisitionId}));
    bool updated = false;
    runSqlite3(acquisition.storage->AcquisitionDbFile(),
               QStringLiteral("UPDATE AcquisitionMeta SET Type = 0, doCertificates = 1;"),
               &updated, false);
    QVERIFY(updated);
    QVERIFY(acquisition.write(QStringLiteral("Chain of Custody/User-Activity.html"), "<html/>"));
    const QHash<QString, QString> before = folderDigests(acquisition.folder());
    launch.set(QStringLiteral("NORVA_ISREVIEW"), QStringLiteral("1"));
    launch.set(QStringLiteral("NORVA_CASEID"), QString::fromLatin1(AcquisitionFixture::CaseId));
    launch.set(QStringLiteral("NORVA_ACQID"),
               QString::fromLatin1(AcquisitionFixture::AcquisitionId));
    launch.set(QStringLiteral("NORVA_USERNAME"), QStringLiteral("Ada"));
    launch.set(QStringLiteral("NORVA_USERSURNAME"), QStringLiteral("Lovelace"));
    launch.set(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    launch.set(QStringLiteral("DISPLAY"), QString::fromLatin1(m_server.displayName()));
    QVERIFY(launch.start());

    quint32 window = 0;
    VERIFY_LAUNCH(SignalWait::polling([&] { return (window = reviewWindow()) != 0; }, 60000, 250),
                  launch);
    QVERIFY(SignalWait::polling(
        [&] { return m_server.windowGeometry(window).size() == WindowSize; }, 30000, 50));
    const QRect start = m_server.windowGeometry(window);
    // The window manager keeps the window at its least size.
    const QList<quint32> hints = m_server.property(window, "WM_NORMAL_HINTS");
    QVERIFY(hints.size() >= 7);
    QVERIFY(hints.at(0) & 16); // PMinSize
    QCOMPARE(QSize(int(hints.at(5)), int(hints.at(6))), WindowSize);
    // SUMMARY is current; the rounded corner shows what lies under the window.
    QVERIFY(SignalWait::polling(
        [&] {
            return grab(QStringLiteral("review-start"))
                       .pixelColor(start.topLeft() + tabFillPoint(0))
                   == CurrentTab;
        },
        30000, 250));

    // A drag of the header moves the window through the window manager, from the pointer's
    // first step on.
    const QPoint moveBy(60, 40);
    QVERIFY2(dragHeader(start.topLeft() + HeaderPoint, moveBy,
                        [&] {
                            const QPoint now = m_server.windowGeometry(window).topLeft();
                            return (now - start.topLeft() - moveBy).manhattanLength() <= FirstStep;
                        }),
             qPrintable(m_driver.error()));
    const QRect moved = m_server.windowGeometry(window);
    QCOMPARE(moved.size(), WindowSize);

    // A double click maximises: the whole screen, square corners drawn by the window.
    QVERIFY(m_driver.doubleClick(moved.topLeft() + HeaderPoint));
    QVERIFY(waitForGeometry(window, QRect(QPoint(0, 0), ScreenSize)));
    QVERIFY(SignalWait::polling(
        [&] {
            const QImage screen = grab(QStringLiteral("review-maximised"));
            return screen.pixelColor(tabFillPoint(0)) == CurrentTab
                   && screen.pixelColor(0, 0) != QColor(Qt::black)
                   && screen.pixelColor(ScreenSize.width() - 1, ScreenSize.height() - 1)
                          != QColor(Qt::black);
        },
        30000, 250));
    QVERIFY(m_driver.doubleClick(HeaderPoint));
    QVERIFY(waitForGeometry(window, moved));

    // The corner's resize stops at the least size.
    const QPoint corner = moved.bottomRight() - QPoint(2, 2);
    int presses = pressesLogged(launch);
    QVERIFY2(m_driver.dragHandedOver(
                 corner, corner + Growth, [&] { return pressesLogged(launch) > presses; },
                 [&] {
                     return m_server.windowGeometry(window).size()
                            == WindowSize + QSize(Growth.x(), Growth.y());
                 }),
             qPrintable(m_driver.error()));
    presses = pressesLogged(launch);
    const QPoint grown = corner + Growth;
    QVERIFY2(m_driver.dragHandedOver(
                 grown, grown - QPoint(400, 300), [&] { return pressesLogged(launch) > presses; },
                 [&] { return m_server.windowGeometry(window).size() == WindowSize; }),
             qPrintable(m_driver.error()));
    QCOMPARE(m_server.windowGeometry(window), moved);

    // The tabs of a web acquisition that collected certificates, each current on its click.
    for (const int tab : {CertificatesIndex, CocIndex}) {
        QVERIFY(m_driver.click(moved.topLeft() + tabPoint(tab)));
        QVERIFY(SignalWait::polling(
            [&] {
                return grab(QStringLiteral("review-tab-%1").arg(tab))
                           .pixelColor(moved.topLeft() + tabFillPoint(tab))
                       == CurrentTab;
            },
            30000, 250));
    }

    QVERIFY(m_driver.click(moved.topLeft() + ExitPoint));
    QCOMPARE(launch.finish(), 0);
    QCOMPARE(folderDigests(acquisition.folder()), before);
}

int main(int argc, char **argv)
{
    return runOnOwnDesktop<TestReviewProgram>(argc, argv, ScreenSize);
}

#include "tst_reviewprogram.moc"
