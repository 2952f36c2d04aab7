/*
 * Takes one mail acquisition from login to Stop and checks it at every stage. The cases share a
 * single session and build on what earlier ones leave: the date pickers leave 4 to 5 March for the
 * search, the search leaves three rows for the marks, and the marks leave one message for the
 * sorting and the download. Qt Test runs the slots in the order they are declared, so that order
 * is part of the test. Input goes in mostly as real pointer events, and results are read from QML
 * properties, the custody rows and the stored evidence.
 */
#include "capturesession.h"
#include "desktopdriver.h"
#include "dovecotserver.h"
#include "enginexvfbtestmain.h"
#include "mailwindowsession.h"
#include "quickitemsearch.h"
#include "screengrab.h"
#include "sessionloop.h"
#include "sqlite3program.h"
#include "testfiles.h"

#include "acquisitionkinds/mailcontroller.h"
#include "controller/quillon.h"
#include "process/startup/configuration.h"
#include "session/sessioninfo.h"
#include "traffic/interception/tableviewmodel.h"

#include <QGuiApplication>
#include <QImage>
#include <QLocale>
#include <QQmlContext>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// Fixed numbers below hang on this size, among them the 199 margin beside the page and the resting
// point at x 1800, so a new size means working those out again.
const QSize ScreenSize(1920, 1080);
// Where the pointer rests between the cases: over the header's clock.
const QPoint RestPoint(1800, 8);

// A day of March 2024. Noon is the default because a zone less than 12 hours from UTC then still
// shows the same calendar day.
QDateTime utc(int day, int hour = 12)
{
    return QDateTime(QDate(2024, 3, day), QTime(hour, 0), Qt::UTC);
}

QByteArray message(const QByteArray &subject, const QDateTime &date)
{
    // The C locale keeps the day and month names English on a machine of any language, as a mail's
    // Date header needs. The time is printed as it stands, so the date passed in has to be in UTC
    // to agree with the +0000 after it.
    QByteArray text = "From: someone@example.org\nTo: bob@example.org\nSubject: " + subject
                      + "\nDate: "
                      + QLocale::c().toString(date, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss"))
                            .toLatin1()
                      + " +0000\nMIME-Version: 1.0\nContent-Type: text/plain; charset=UTF-8\n\n"
                      + subject + " body.\n";
    // Mail lines end in CR LF. The text is built with bare line feeds and converted once at the
    // end, so a subject passed in must not bring a CR LF of its own.
    return text.replace("\n", "\r\n");
}

// The item and every item below it in the visual tree.
QList<QQuickItem *> visualTree(QQuickItem *root)
{
    QList<QQuickItem *> items{root};
    // Goes by visual parent rather than QObject parent: items a view makes for its cells can have
    // another QObject parent, and a search by QObject children could miss them.
    for (QQuickItem *child : root->childItems())
        items += visualTree(child);
    return items;
}

// A point in the window's scene, handed to the driver as a point on the screen. The two agree
// because the window fills the screen from 0,0. An item 100 by 30 at 200,40 gives 250,55.
QPoint centreOf(const QQuickItem *item)
{
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

// Where the window last saw the pointer move: the X server has moved it when the driver
// returns, the window learns of it on a later turn.
class PointerWatch : public QObject
{
public:
    QPoint lastSeen() const { return m_lastSeen; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Rounded to whole pixels, so that it can be compared for equality with the point the
        // driver was given.
        if (event->type() == QEvent::MouseMove)
            m_lastSeen = static_cast<QMouseEvent *>(event)->scenePosition().toPoint();
        // The base class returns false, so the window still handles the move; this object just
        // looks on.
        return QObject::eventFilter(watched, event);
    }

private:
    // Starts as 0,0, which cannot be told from a pointer really seen in that corner until the
    // first move arrives.
    QPoint m_lastSeen;
};

} // namespace

// The program's mail window with the real controller, mail controller and evidence recorder
// against a Dovecot server of the test's own, on a 1920 x 1080 Xvfb screen of its own, driven
// by the X server's own pointer: what the investigator sees and does.
class TestContainerMail : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void opensFullScreenAndLogsIn();
    void keepsAnA4Page_data();
    void keepsAnA4Page();
    void snapsBackOncePerTurn();
    void headerValues();
    void welcomeGoneAfterElevenTicks();
    void busyDisablesEveryButton();
    void datePickersEditTheRange_data();
    void datePickersEditTheRange();
    void searchListsTheRange();
    void marksFollowTheCount();
    void progressPopupBlocksTheWindow();
    void markColumnSortsTheTable();
    void downloadTakesTheMarkedMail();
    void screenshotInTheWhitePalette();
    void regionOfTheMailArea();
    void custodyColumnWidths();
    // Ends the session: last.
    void stopEndsTheSession();

private:
    // Looks an object up by its objectName and type. Popups and timers are QObjects but no items,
    // so those are asked for as part<QObject>. The result is null when no child has both the name
    // and the type.
    template <typename T = QQuickItem>
    T *part(const char *name) const
    {
        return m_window->findChild<T *>(QLatin1String(name));
    }
    // Searches below the controlChain part alone, so an object of the same name elsewhere in the
    // window is not picked up.
    QObject *custodyPart(const char *name) const;
    int custodyCount(const QString &description) const;
    bool clickItem(const char *name);
    // The check boxes of the message table, top row first.
    QList<QQuickItem *> markBoxes() const;
    // Moves the pointer there and returns once the window has seen it there: a control
    // enabled meanwhile under the place the window last knew would take itself for hovered.
    bool pointAt(const QPoint &point);
    QImage grab(const QString &name) const;
    QVariant evaluate(const QString &expression) const;
    qreal custodyColumnWidth(int column) const;

    std::unique_ptr<DovecotServer> m_server;
    std::unique_ptr<CaptureSession> m_session;
    std::unique_ptr<DesktopDriver> m_driver;
    // Comes from m_session, as the window does; neither is deleted here, and neither is to be used
    // once cleanupTestCase has dropped the session.
    Quillon *m_quillon = nullptr;
    QQuickWindow *m_window = nullptr;
    // From a message's subject to its file in the server's maildir, which the download case
    // compares with the evidence byte by byte.
    QHash<QString, QString> m_paths;
    PointerWatch m_pointer;
    // Either 1 or -1, and flipped before use, so the first click lands left of the centre.
    int m_clickSide = 1;
};

void TestContainerMail::initTestCase()
{
    m_server = std::make_unique<DovecotServer>();
    Maildir &maildir = m_server->maildir();
    // The dates lie around the range searched later, 4 to 5 March: Early on the 3rd and Late on
    // the 9th fall outside it, while Greeting, Archived and Reply fall inside. Archived sits in a
    // folder of its own, so a total of 5 and a filtered count of 3 need that folder to be read as
    // well.
    const QList<std::tuple<QString, QString, QDateTime>> mail = {
        {QStringLiteral("Early"), QString(), utc(3)},
        {QStringLiteral("Greeting"), QString(), utc(4)},
        {QStringLiteral("Archived"), QStringLiteral("Archive"), utc(4, 18)},
        {QStringLiteral("Reply"), QString(), utc(5)},
        {QStringLiteral("Late"), QString(), utc(9)},
    };
    for (const auto &[subject, folder, received] : mail) {
        // The Date header and the time of receipt are the same, so the expected counts do not
        // depend on which of the two a search goes by.
        const QString path = maildir.add(folder, message(subject.toLatin1(), received), received,
                                         false, QStringLiteral("S"));
        QVERIFY2(!path.isEmpty(), qPrintable(subject));
        m_paths.insert(subject, path);
    }
    // All mail is in place before the server starts, and the session is made after that, so the
    // first login already finds five messages.
    QVERIFY2(m_server->start(), qPrintable(m_server->errorString()));

    CaptureSession::Options options = mailWindowOptions(*m_server, m_server->password());
    // Beyond the display's one screen: the window takes the first.
    options.environment.insert(QStringLiteral("NORVA_SCREEN"), QStringLiteral("3"));
    m_session = std::make_unique<CaptureSession>(options);
    QVERIFY(m_session->isValid());
    m_quillon = m_session->quillon();
    // Before the login, which the window's first showing asks for a second later.
    m_quillon->mailController()->setCaFile(m_server->caFile());
    m_window = m_session->window();
    QCOMPARE(m_window->objectName(), QStringLiteral("containerMail"));
    m_driver = std::make_unique<DesktopDriver>(qgetenv("DISPLAY"));
    // Set before the first case runs, as pointAt waits for moves that this filter has noted.
    m_window->installEventFilter(&m_pointer);
    // The total of 5 shows that the login and the count of the mailbox are through. Filtered is
    // still 0 because no search has been made. The long limit leaves room for the program's start
    // and the login.
    QTRY_COMPARE_WITH_TIMEOUT(m_quillon->mailController()->status(),
                              QStringLiteral("IMAP Total: 5 Filtered: 0"), 60000);
    // The status text alone does not say that the session has come to rest. The cases count
    // custody rows, so they start from an idle session.
    QVERIFY(m_session->waitUntilIdle());
}

void TestContainerMail::cleanupTestCase()
{
    // The session goes first, while the server it is logged in to is still running. The reverse
    // order would take the connection away from a live mail controller.
    m_session.reset();
    if (m_server)
        m_server->stop();
}

QObject *TestContainerMail::custodyPart(const char *name) const
{
    return part<QObject>("controlChain")->findChild<QObject *>(QLatin1String(name));
}

int TestContainerMail::custodyCount(const QString &description) const
{
    // Counts rows whose whole text equals the description; a row that merely contains it does not
    // count. Comparing with 1 therefore shows both that something was recorded and that it was
    // recorded once.
    return int(m_session->custodyDescriptions().count(description));
}

bool TestContainerMail::clickItem(const char *name)
{
    auto *item = part(name);
    if (!item)
        return false;
    // Each click 6 beside the centre, to the left and the right by turns: two clicks on one
    // button in a row make no double click, which the buttons ignore.
    m_clickSide = -m_clickSide;
    // With a centre at x 500, one click lands at 494 and the next at 506, 12 pixels apart. A
    // button has to be wider than that for both to hit it.
    if (!m_driver->click(centreOf(item) + QPoint(6 * m_clickSide, 0))) {
        qWarning().noquote() << m_driver->error();
        return false;
    }
    // Says that the driver has sent the click, not that the window has acted on it. Callers wait
    // for the effect with QTRY checks or let the event loop turn first.
    return true;
}

QList<QQuickItem *> TestContainerMail::markBoxes() const
{
    // Looked up afresh on each call, since listing and sorting can replace the table's cells. A
    // caller should not keep these pointers across either.
    QList<QQuickItem *> found = findQuickItems(part("mailTable"), QStringLiteral("cellCheckBox"));
    // The order in which the search meets the cells need not be the order on the screen, so the
    // boxes are put in order by their height in the scene.
    std::sort(found.begin(), found.end(), [](QQuickItem *a, QQuickItem *b) {
        return a->mapToScene(QPointF()).y() < b->mapToScene(QPointF()).y();
    });
    return found;
}

bool TestContainerMail::pointAt(const QPoint &point)
{
    if (!m_driver->moveTo(point)) {
        qWarning().noquote() << m_driver->error();
        return false;
    }
    // A pointer already resting there passes at once on the stored point, as no further move would
    // come. After 10 seconds without a match the answer is false.
    return QTest::qWaitFor([&] { return m_pointer.lastSeen() == point; }, 10000);
}

QImage TestContainerMail::grab(const QString &name) const
{
    return grabMailWindow(m_window, name);
}

QVariant TestContainerMail::evaluate(const QString &expression) const
{
    QQmlExpression script(qmlContext(m_window), m_window, expression);
    const QVariant result = script.evaluate();
    if (script.hasError())
        qWarning().noquote() << script.error().toString();
    return result;
}

qreal TestContainerMail::custodyColumnWidth(int column) const
{
    // Stays 0 when the call does not go through, so a check for a positive width also catches a
    // table without that method.
    qreal value = 0;
    QMetaObject::invokeMethod(custodyPart("tableView"), "columnWidth", Q_RETURN_ARG(qreal, value),
                              Q_ARG(int, column));
    return value;
}

void TestContainerMail::opensFullScreenAndLogsIn()
{
    // The controller keeps the number it was given, 3, although the display has one screen. The
    // choice of the first screen shows in the window alone.
    QCOMPARE(m_quillon->screen(), 3);
    QCOMPARE(m_window->screen(), QGuiApplication::screens().constFirst());
    QCOMPARE(m_window->geometry(), QRect(QPoint(0, 0), ScreenSize));
    QCOMPARE(m_window->visibility(), QWindow::FullScreen);
    QCOMPARE(m_window->title(), QStringLiteral("SABLONET"));
    QObject *container = part<QObject>("container");
    // The page is as high as the window less 5: 1080 - 5 = 1075. At 297 to 210 it is 1520.4 wide,
    // which leaves 399.6 of the 1920, or 199.8 on either side, cut to 199.
    QCOMPARE(container->property("widthMargin").toInt(), 199);
    QCOMPARE(container->property("heightMargin").toInt(), 0);
    const QString login =
        QStringLiteral("Logged in to IMAP 127.0.0.1:%1").arg(m_server->imapsPort());
    QCOMPARE(custodyCount(login), 1);
    QCOMPARE(part<QObject>("mailStatus")->property("text").toString(),
             QStringLiteral("IMAP Total: 5 Filtered: 0"));
    // Recording starts once: a second showing writes no second session header.
    const QString header = QStringLiteral("Acquisition ID: ")
                           + m_session->fixture().session()->acquisitionId();
    QCOMPARE(custodyCount(header), 1);
    m_window->hide();
    QTRY_VERIFY(!m_window->isVisible());
    m_window->show();
    QTRY_COMPARE(m_window->visibility(), QWindow::FullScreen);
    QTRY_COMPARE(m_window->geometry(), QRect(QPoint(0, 0), ScreenSize));
    // A second header might still be on its way after the window is shown, so the count has to
    // wait until the session is idle; taken at once, it could miss the very row it looks for.
    QVERIFY(m_session->waitUntilIdle());
    QCOMPARE(custodyCount(header), 1);
    // The login's own row is in the window's chain-of-custody table.
    auto *table = qobject_cast<QQuickItem *>(custodyPart("tableView"));
    QVERIFY(table);
    QTRY_VERIFY(!findQuickItems(table, QStringLiteral("ma")).isEmpty());
    grab(QStringLiteral("mail-logged-in"));
}

void TestContainerMail::keepsAnA4Page_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("widthMargin");
    QTest::addColumn<int>("heightMargin");
    // Too wide for the page: 895 high makes it 1265.8 wide, and half of the remaining 334.2 is
    // 167.
    QTest::newRow("wide") << QSize(1600, 900) << 167 << 0;
    // Too tall for the page: 1000 wide makes it 707.1 high, and half of what is left of 995 is
    // 143.9, cut to 143.
    QTest::newRow("tall") << QSize(1000, 1000) << 0 << 143;
    // 297 by 210 once the 5 below the page are left out.
    QTest::newRow("A4") << QSize(1188, 845) << 0 << 0;
}

// The window resized for real takes the size's margins at once, and is back on the whole
// screen on the next turn.
void TestContainerMail::keepsAnA4Page()
{
    QFETCH(QSize, size);
    QFETCH(int, widthMargin);
    QFETCH(int, heightMargin);
    QObject *container = part<QObject>("container");
    QList<std::tuple<QSize, int, int>> seen;
    // Runs inside the window's own change signals, so margins are noted in the same turn as the
    // size they belong to. A look taken after the event loop had turned could find the window
    // already back on the whole screen.
    const auto record = [&] {
        seen.append({m_window->size(), container->property("widthMargin").toInt(),
                     container->property("heightMargin").toInt()});
    };
    const QMetaObject::Connection widths =
        connect(m_window, &QWindow::widthChanged, this, record);
    const QMetaObject::Connection heights =
        connect(m_window, &QWindow::heightChanged, this, record);
    // Asked again until the window reports the size: the snap-back of an earlier change may
    // still be on its way to the X server and overtake the request.
    QVERIFY(QTest::qWaitFor([&] {
        const bool reached = std::any_of(seen.cbegin(), seen.cend(), [&](const auto &entry) {
            return std::get<0>(entry) == size;
        });
        if (!reached)
            m_window->resize(size);
        return reached;
    }, 20000));
    QTRY_COMPARE(m_window->geometry(), QRect(QPoint(0, 0), ScreenSize));
    disconnect(widths);
    disconnect(heights);
    // The wait above ended because such an entry exists, so the iterator can be dereferenced. It
    // has to be searched for, as the return to full screen adds entries of its own behind it.
    const auto atSize = std::find_if(seen.cbegin(), seen.cend(), [&](const auto &entry) {
        return std::get<0>(entry) == size;
    });
    QCOMPARE(std::get<1>(*atSize), widthMargin);
    QCOMPARE(std::get<2>(*atSize), heightMargin);
    // The window's geometry is the platform's at once, its size properties follow.
    QTRY_COMPARE(container->property("widthMargin").toInt(), 199);
    QTRY_COMPARE(container->property("heightMargin").toInt(), 0);
}

// Every change of the window's and its screen's geometry in one turn: one placement.
void TestContainerMail::snapsBackOncePerTurn()
{
    QObject *lock = m_window->findChild<QObject *>(QStringLiteral("fullScreenLock"));
    QVERIFY(lock);
    // The signal is named as text because the lock is known here as a plain QObject, without its
    // own type.
    QSignalSpy placed(lock, SIGNAL(placed()));
    // Four signals here and two more below are fired by hand, with no change of geometry behind
    // them. Were each answered by a placement of its own, the spy would count six instead of one.
    for (const char *change : {"widthChanged", "heightChanged", "xChanged", "yChanged"})
        QVERIFY(QMetaObject::invokeMethod(m_window, change, Q_ARG(int, 0)));
    QVERIFY(QMetaObject::invokeMethod(m_window, "visibilityChanged",
                                      Q_ARG(QWindow::Visibility, QWindow::FullScreen)));
    QScreen *screen = m_window->screen();
    QVERIFY(QMetaObject::invokeMethod(screen, "geometryChanged",
                                      Q_ARG(QRect, screen->geometry())));
    // The signals above ran their handlers directly, so a placement made on the spot would already
    // show. None may, since it is put off until the event loop turns.
    QVERIFY(placed.isEmpty());
    QTRY_COMPARE(placed.size(), 1);
    // Nothing more comes of it.
    QTest::qWait(0);
    QCOMPARE(placed.size(), 1);

    // Moved for real, it is back where it was.
    m_window->setPosition(120, 80);
    QTRY_COMPARE(m_window->geometry(), QRect(QPoint(0, 0), ScreenSize));
    // One placement came from the signals above and at least one from the move. The exact number
    // is left open, as the X server may report a real move in more than one turn.
    QVERIFY(placed.size() >= 2);
}

void TestContainerMail::headerValues()
{
    QCOMPARE(part<QObject>("captionLogo")->property("text").toString(),
             QStringLiteral("V ") + m_session->fixture().session()->version());
    QCOMPARE(part<QObject>("identifierLabel")->property("text").toString(),
             QStringLiteral("ACQ ID: "));
    QCOMPARE(part<QObject>("identifierValue")->property("text").toString(),
             m_session->fixture().session()->acquisitionId());
    QVERIFY(!part<QObject>("identifierValue")->property("truncated").toBool());
    QCOMPARE(part<QObject>("addressValue")->property("text").toString(),
             m_quillon->property("proxy").value<QObject *>()->property("publicIP").toString());
    // The clock ticks from the window's creation; without video the duration reads "-".
    QObject *clock = part<QObject>("systemTimeText");
    QObject *duration = part<QObject>("videoDurationText");
    QVERIFY(part<QObject>("videoTimer")->property("running").toBool());
    // The clock has no text until its first tick, so this wait comes before its text is compared.
    QTRY_VERIFY(!clock->property("text").toString().isEmpty());
    // The first ten characters are enough here; comparing the whole text would fail whenever a
    // second passed between the two readings.
    QCOMPARE(clock->property("text").toString().left(10),
             m_session->fixture().configuration()->formatDisplayTime(QDateTime::currentDateTime())
                 .left(10));
    QCOMPARE(duration->property("text").toString(), QStringLiteral("-"));
    // With video it counts the ticks, starting again after 24 hours.
    Configuration *config = m_session->fixture().configuration().data();
    config->isVideoEnabled = true;
    const int ticked = duration->property("miliseconds").toInt();
    // One tick adds 1000 ms. The value set is 24 hours (86400000) plus 1:02:03 (3723000) less that
    // one tick, so the tick below lands on 90123000, and taking off the full day leaves 01:02:03.
    duration->setProperty("miliseconds", 86400000 + 3723000 - 1000);
    QMetaObject::invokeMethod(part<QObject>("videoTimer"), "triggered");
    QCOMPARE(duration->property("text").toString(), QStringLiteral("01:02:03"));
    config->isVideoEnabled = false;
    duration->setProperty("miliseconds", ticked);
    // The text follows the setting on a tick, so one more is fired by hand to bring the dash back
    // for the cases that come after.
    QMetaObject::invokeMethod(part<QObject>("videoTimer"), "triggered");
    QCOMPARE(duration->property("text").toString(), QStringLiteral("-"));
}

void TestContainerMail::welcomeGoneAfterElevenTicks()
{
    QObject *duration = part<QObject>("videoDurationText");
    QObject *welcome = part<QObject>("welcometext");
    QObject *identifier = part<QObject>("welcomeIdentifier");
    QObject *timer = part<QObject>("videoTimer");
    // Stopped so that the ticks fired by hand are the only ones. The screen grab further down lets
    // the event loop turn, and a real tick slipping in there would hide the text one step early.
    timer->setProperty("running", false);
    QCOMPARE(welcome->property("text").toString(),
             QStringLiteral("Welcome\n%1\n%2")
                 .arg(QLatin1String(QuillonFixture::UserName),
                      QLatin1String(QuillonFixture::UserSurname)));
    // The window has been ticking since it was made, so the count goes back to 0. Ticks 1 to 10
    // then bring it to 10000 ms with the welcome still shown, and the eleventh takes it away.
    duration->setProperty("miliseconds", 0);
    for (int tick = 1; tick <= 10; ++tick) {
        QMetaObject::invokeMethod(timer, "triggered");
        QVERIFY2(welcome->property("visible").toBool(), qPrintable(QString::number(tick)));
    }
    QVERIFY(identifier->property("visible").toBool());
    grab(QStringLiteral("mail-welcome"));
    QMetaObject::invokeMethod(timer, "triggered");
    QVERIFY(!welcome->property("visible").toBool());
    QVERIFY(!identifier->property("visible").toBool());
    timer->setProperty("running", true);
}

void TestContainerMail::busyDisablesEveryButton()
{
    const char *buttons[] = {"captureButton", "takeButton",    "stopButton",  "selectAllButton",
                             "startDateButton", "endDateButton", "searchButton"};
    m_quillon->setBusyText(QStringLiteral("Working"));
    m_quillon->setIsBusy(true);
    for (const char *button : buttons)
        QVERIFY2(!part(button)->isEnabled(), button);
    QVERIFY(part<QObject>("acquisitionNotificationBusyIndicator")->property("visible").toBool());
    QCOMPARE(part<QObject>("busyText")->property("text").toString(), QStringLiteral("Working"));
    // Hovering Capture opens nothing.
    QVERIFY(pointAt(centreOf(part("captureButton"))));
    QVERIFY(!part<QObject>("captureOptions")->property("visible").toBool());
    grab(QStringLiteral("mail-busy"));
    // The pointer leaves Capture while the button is still disabled. Left there, it would count as
    // hovering as soon as the button came back, and the menu checked at the end would open.
    QVERIFY(pointAt(RestPoint));
    m_quillon->setIsBusy(false);
    for (const char *button : buttons)
        QVERIFY2(part(button)->isEnabled(), button);
    QVERIFY(!part<QObject>("acquisitionNotificationBusyIndicator")->property("visible").toBool());
    QVERIFY(!part<QObject>("captureOptions")->property("visible").toBool());
}

void TestContainerMail::datePickersEditTheRange_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("property");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("start");
    QTest::addColumn<int>("day");
    // Both rows open on 10 March, a day that neither of them clicks, so a picker that wrote
    // nothing would be noticed. Together they leave since on the 4th and before on the 5th.
    QTest::newRow("start") << "startDateButton"
                           << "since"
                           << "startDateText" << QDate(2024, 3, 10) << 4;
    QTest::newRow("end") << "endDateButton"
                         << "before"
                         << "endDateText" << QDate(2024, 3, 10) << 5;
}

// The picker opens on the property's day, offers the years up to that day's and writes the
// day clicked; Escape closes it without a change.
void TestContainerMail::datePickersEditTheRange()
{
    QFETCH(QString, button);
    QFETCH(QString, property);
    QFETCH(QString, text);
    QFETCH(QDate, start);
    QFETCH(int, day);
    MailController *mail = m_quillon->mailController();
    mail->setProperty(property.toLatin1().constData(), QDateTime(start, QTime(12, 0)));
    const QString caption = text == QLatin1String("startDateText") ? QStringLiteral("Start Date: ")
                                                                   : QStringLiteral("End Date: ");
    QCOMPARE(part<QObject>(text.toLatin1().constData())->property("text").toString(),
             caption + start.toString(QStringLiteral("yyyy.MM.dd")));

    const auto openPicker = [&]() -> QObject * {
        if (!clickItem(button.toLatin1().constData()))
            return nullptr;
        QObject *picker = nullptr;
        // Searches again on each try: the picker need not exist when the click returns, and once
        // it exists it may still be opening. A cell clicked before it is open could be missed.
        const bool opened = QTest::qWaitFor([&] {
            picker = m_window->findChild<QObject *>(QStringLiteral("dateTimePick"));
            return picker && picker->property("opened").toBool();
        }, 10000);
        return opened ? picker : nullptr;
    };
    QObject *picker = openPicker();
    QVERIFY(picker);
    QCOMPARE(picker->property("currentDate").toDateTime().date(), start);
    QCOMPARE(picker->property("minimumYear").toInt(), 1970);
    QCOMPARE(picker->property("maximumYear").toInt(), -1);
    QVERIFY2(m_driver->keys({QStringLiteral("Escape")}), qPrintable(m_driver->error()));
    // A closed picker is gone from the window altogether, not just hidden. Waiting for that also
    // keeps the second opening from finding the first picker again.
    QTRY_VERIFY(m_window->findChild<QObject *>(QStringLiteral("dateTimePick")) == nullptr);
    QCOMPARE(mail->property(property.toLatin1().constData()).toDateTime().date(), start);

    picker = openPicker();
    QVERIFY(picker);
    grab(QStringLiteral("mail-date-picker-") + property);
    // A popup is no item, so the search through the visual tree starts at its content item.
    auto *grid = findQuickItem(qobject_cast<QQuickItem *>(picker->property("contentItem")
                                                              .value<QObject *>()),
                               QStringLiteral("dateTimePickGrid"));
    QVERIFY(grid);
    QQuickItem *cell = nullptr;
    // Items without a day property give an invalid value and are passed over. Day cells have to
    // match the full date and belong to the month shown, which rules out days of the neighbouring
    // months.
    for (QQuickItem *candidate : visualTree(grid)) {
        const QVariant shown = candidate->property("day");
        if (shown.isValid() && candidate->property("inMonth").toBool()
            && shown.toDateTime().date() == QDate(2024, 3, day))
            cell = candidate;
    }
    QVERIFY(cell);
    QVERIFY2(m_driver->click(centreOf(cell)), qPrintable(m_driver->error()));
    QTRY_COMPARE(mail->property(property.toLatin1().constData()).toDateTime().date(),
                 QDate(2024, 3, day));
    QTRY_VERIFY(m_window->findChild<QObject *>(QStringLiteral("dateTimePick")) == nullptr);
    // The day is padded to two digits, so 4 reads "2024.03.04".
    QCOMPARE(part<QObject>(text.toLatin1().constData())->property("text").toString(),
             caption + QStringLiteral("2024.03.%1").arg(day, 2, 10, QLatin1Char('0')));
}

// Search with the range the pickers left, 4 to 5 March: the audit names the end first.
void TestContainerMail::searchListsTheRange()
{
    MailController *mail = m_quillon->mailController();
    // What the two picker rows left behind. Run without them, this case stops here rather than at
    // a puzzling count further down.
    QCOMPARE(mail->since().date(), QDate(2024, 3, 4));
    QCOMPARE(mail->before().date(), QDate(2024, 3, 5));
    QVERIFY(clickItem("searchButton"));
    // Three of five: Greeting and Archived on the 4th and Reply on the 5th, so a message received
    // on the end day counts as inside the range.
    QTRY_COMPARE_WITH_TIMEOUT(mail->status(), QStringLiteral("IMAP Total: 5 Filtered: 3"),
                              60000);
    QVERIFY(m_session->waitUntilIdle());
    QCOMPARE(custodyCount(
                 QStringLiteral("User pressed Search End Date: 2024.03.05 - Start Date: 2024.03.04")),
             1);
    QCOMPARE(mail->model()->rowCount(), 3);
    // The model has its rows before the view has made the cells for them, hence a plain comparison
    // above and a wait here.
    QTRY_COMPARE(findQuickItems(part("mailTable"), QStringLiteral("cellCheckBox")).size(), 3);
    QCOMPARE(part<QObject>("mailStatus")->property("text").toString(), mail->status());
    grab(QStringLiteral("mail-listed"));
}

void TestContainerMail::marksFollowTheCount()
{
    QObject *count = part<QObject>("selectedCount");
    QCOMPARE(count->property("text").toString(), QStringLiteral("0"));
    const auto boxes = [this] { return markBoxes(); };
    QCOMPARE(boxes().size(), 3);
    QVERIFY(m_driver->click(centreOf(boxes().at(0))));
    QTRY_COMPARE(count->property("text").toString(), QStringLiteral("1"));
    // Rows 0 and 2 are marked in turn and row 2 is cleared again, so the count goes 1, 2, 1 and
    // the first row alone is left marked for Select All.
    QVERIFY(m_driver->click(centreOf(boxes().at(2))));
    QTRY_COMPARE(count->property("text").toString(), QStringLiteral("2"));
    QVERIFY(m_driver->click(centreOf(boxes().at(2))));
    QTRY_COMPARE(count->property("text").toString(), QStringLiteral("1"));
    // Select All with the first row marked clears every mark, then marks all.
    QVERIFY(clickItem("selectAllButton"));
    QTRY_COMPARE(count->property("text").toString(), QStringLiteral("0"));
    QVERIFY(clickItem("selectAllButton"));
    QTRY_COMPARE(count->property("text").toString(), QStringLiteral("3"));
    grab(QStringLiteral("mail-all-marked"));
    QVERIFY(clickItem("selectAllButton"));
    QTRY_COMPARE(count->property("text").toString(), QStringLiteral("0"));
    // Leaves exactly one message marked. The popup, sorting and download cases all start from that
    // count of 1.
    QVERIFY(m_driver->click(centreOf(boxes().at(0))));
    QTRY_COMPARE(count->property("text").toString(), QStringLiteral("1"));
}

// The popup as the mail controller opens it covers the chain of custody and takes the
// pointer from the rest of the window; closed, the window answers again.
void TestContainerMail::progressPopupBlocksTheWindow()
{
    // Called by name on the window, without a real download, so the popup stays open for as long
    // as the checks need it.
    QVERIFY(QMetaObject::invokeMethod(m_window, "showMailProgress"));
    QObject *popup = m_window->property("mailProgress").value<QObject *>();
    QVERIFY(popup);
    QTRY_VERIFY(popup->property("opened").toBool());
    auto *host = part("acquisitionProgressHost");
    auto *content = popup->property("contentItem").value<QQuickItem *>();
    QVERIFY(host && content);
    QCOMPARE(popup->property("parent").value<QQuickItem *>(), host);
    QCOMPARE(popup->property("width").toReal(), host->width());
    QCOMPARE(popup->property("height").toReal(), host->height());
    const QString before = part<QObject>("selectedCount")->property("text").toString();
    // clickItem succeeds here even though the popup is in the way, as it reports on the sending
    // alone. The proof is in what stays the same: the count, and no picker.
    QVERIFY(clickItem("selectAllButton"));
    QVERIFY(clickItem("startDateButton"));
    // Lets the event loop turn before looking; otherwise the count could be unchanged merely
    // because the clicks had not been handled yet.
    QTest::qWait(0);
    QCOMPARE(part<QObject>("selectedCount")->property("text").toString(), before);
    QVERIFY(m_window->findChild<QObject *>(QStringLiteral("dateTimePick")) == nullptr);
    grab(QStringLiteral("mail-progress-popup"));
    QVERIFY(QMetaObject::invokeMethod(m_window, "closeMailProgress"));
    QTRY_VERIFY(m_window->property("mailProgress").value<QObject *>() == nullptr);
    // Closing without a popup does nothing.
    QVERIFY(QMetaObject::invokeMethod(m_window, "closeMailProgress"));
    QCOMPARE(before, QStringLiteral("1"));
    // Row 1 is unmarked at this point, so a click takes the count from 1 to 2 and a second one
    // back to 1. That shows the window answers again and leaves the marks as they were.
    QVERIFY(m_driver->click(centreOf(markBoxes().at(1))));
    QTRY_COMPARE(part<QObject>("selectedCount")->property("text").toString(), QStringLiteral("2"));
    QVERIFY(m_driver->click(centreOf(markBoxes().at(1))));
    QTRY_COMPARE(part<QObject>("selectedCount")->property("text").toString(), before);
}

// The sort icon of the Mark column, clicked for real, sorts by the marks one way and then the
// other: the marked message at one end of the table, then at the other, its mark kept.
void TestContainerMail::markColumnSortsTheTable()
{
    // Found again for each click: a sort makes the header anew.
    const auto markSortIcon = [this] {
        const QList<QQuickItem *> icons =
            findQuickItems(part("mailTable"), QStringLiteral("sortMouse"));
        // The Mark column is the leftmost, so its icon is the one with the smallest x. The list
        // must not be empty, or there would be nothing to dereference; the check right after this
        // function sees to that.
        return *std::min_element(icons.cbegin(), icons.cend(), [](QQuickItem *a, QQuickItem *b) {
            return a->mapToScene(QPointF()).x() < b->mapToScene(QPointF()).x();
        });
    };
    QVERIFY(!findQuickItems(part("mailTable"), QStringLiteral("sortMouse")).isEmpty());
    // The row of the first checked box from the top, counted from 0, or -1 when no box is checked.
    const auto markedRow = [this] {
        const QList<QQuickItem *> boxes = markBoxes();
        for (int row = 0; row < boxes.size(); ++row)
            if (boxes.at(row)->property("checked").toBool())
                return row;
        return -1;
    };
    QSignalSpy sorts(part("mailTable"), SIGNAL(sort(int)));
    QVERIFY(m_driver->click(centreOf(markSortIcon())));
    QTRY_COMPARE(sorts.size(), 1);
    QCOMPARE(sorts.first().first().toInt(), 0);
    // With three rows and one mark, sorting by the mark puts that message at either end, row 0 or
    // row 2. Row 1 would mean the table was not sorted by it. Which end comes first is left open.
    const int first = markedRow();
    QVERIFY2(first == 0 || first == 2, qPrintable(QString::number(first)));
    grab(QStringLiteral("mail-sorted-by-mark"));
    // Beside the first click's place: no double click.
    QVERIFY(m_driver->click(centreOf(markSortIcon()) + QPoint(8, 0)));
    QTRY_COMPARE(sorts.size(), 2);
    // The other direction mirrors the rows: 0 becomes 2, and 2 becomes 0.
    QTRY_COMPARE(markedRow(), 2 - first);
    QCOMPARE(part<QObject>("selectedCount")->property("text").toString(), QStringLiteral("1"));
}

void TestContainerMail::downloadTakesTheMarkedMail()
{
    MailController *mail = m_quillon->mailController();
    QCOMPARE(mail->selected(), QStringLiteral("1"));
    // Counted beforehand, so that the check below asks for one row more and not for a fixed
    // number.
    const int downloads = custodyCount(QStringLiteral("Mail downloaded"));
    QVERIFY(clickItem("takeButton"));
    // Waits for the popup to appear and then for it to go. The second wait alone would pass at
    // once, before the download had even begun.
    QTRY_VERIFY_WITH_TIMEOUT(m_window->property("mailProgress").value<QObject *>() != nullptr, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(m_window->property("mailProgress").value<QObject *>() == nullptr,
                             120000);
    QVERIFY(m_session->waitUntilIdle());
    QCOMPARE(custodyCount(QStringLiteral("User pressed Download")), 1);
    QCOMPARE(custodyCount(QStringLiteral("Mail downloaded")), downloads + 1);
    QCOMPARE(mail->progress(), QStringLiteral("Downloading Mail 1 from 1"));
    // The .eml in the sealed evidence is the server's file to the byte.
    const QStringList ids = runSqlite3(m_session->fixture().databasePath(),
                                       QStringLiteral("SELECT DISTINCT Evidence_ID FROM Evidence "
                                                      "WHERE Type = 'Mail'"));
    QCOMPARE(ids.size(), 1);
    const QString unpacked = m_session->unpackEvidence(ids.first());
    QVERIFY(!unpacked.isEmpty());
    // The name may hold anything but a slash between "E-" and "-Mail.eml", which keeps the match
    // within the file's own name and away from its folders.
    const QStringList saved = CaptureSession::filesBelow(unpacked).filter(
        QRegularExpression(QStringLiteral("E-[^/]*-Mail\\.eml$")));
    QVERIFY2(!saved.isEmpty(), qPrintable(CaptureSession::filesBelow(unpacked).join('|')));
    const QByteArray eml = readFile(unpacked + QLatin1Char('/') + saved.first());
    const QList<QString> listed = {QStringLiteral("Greeting"), QStringLiteral("Archived"),
                                   QStringLiteral("Reply")};
    // After the sorting the case does not know which of the listed messages carries the mark, so a
    // match with any of the three will do. Early and Late were not in the list and would be wrong.
    QVERIFY(std::any_of(listed.cbegin(), listed.cend(), [&](const QString &subject) {
        return readFile(m_paths.value(subject)) == eml;
    }));
    grab(QStringLiteral("mail-downloaded"));
}

// Hovering Capture opens its menu beside it; its Screenshot row takes the page in the white
// palette, the header naming the evidence.
void TestContainerMail::screenshotInTheWhitePalette()
{
    QObject *menu = part<QObject>("captureOptions");
    auto *capture = part("captureButton");
    QVERIFY2(m_driver->moveTo(centreOf(capture)), qPrintable(m_driver->error()));
    QTRY_VERIFY(menu->property("visible").toBool());
    // The menu's place is worked out from the page's left edge, the 199 margin on this screen, and
    // so comes to 299.
    QCOMPARE(menu->property("centerX").toInt(), 199 + 100);
    QCOMPARE(menu->property("centerY").toInt(), int(capture->y()) + 35);
    grab(QStringLiteral("mail-capture-menu"));
    // What the window shows while the evidence is taken.
    QStringList header;
    // The labels and the colour are back to normal once the evidence is taken, so they are read
    // inside the signal that announces the screenshot. The turn back to false is skipped, and the
    // size of 3 checked later shows that the flag was raised exactly once.
    const QMetaObject::Connection shown =
        connect(m_quillon, &Quillon::isScreenshotChanged, this, [&] {
            if (!m_quillon->isScreenshot())
                return;
            header << part<QObject>("identifierLabel")->property("text").toString()
                   << part<QObject>("identifierValue")->property("text").toString()
                   << part<QObject>("grid")->property("color").value<QColor>().name();
        });
    auto *row = menu->findChild<QQuickItem *>(QStringLiteral("screenshotRow"));
    QVERIFY(row);
    QCOMPARE(row->property("label").toString(), QStringLiteral("Screenshot"));
    QVERIFY2(m_driver->click(centreOf(row)), qPrintable(m_driver->error()));
    QTRY_COMPARE_WITH_TIMEOUT(custodyCount(QStringLiteral("User pressed Screenshot")), 1, 30000);
    QVERIFY(m_session->waitUntilIdle());
    disconnect(shown);
    QCOMPARE(header.size(), 3);
    QCOMPARE(header.at(0), QStringLiteral("EVIDENCE ID: "));
    QVERIFY2(header.at(1).startsWith(QStringLiteral("E-")), qPrintable(header.at(1)));
    QCOMPARE(header.at(2), QStringLiteral("#ffffff"));
    QStringList files;
    // Looked up by the id the header showed, so finding an image also proves that the header named
    // the evidence really stored.
    const QImage evidence = m_session->evidenceImage(header.at(1), &files);
    QVERIFY2(!evidence.isNull(), qPrintable(files.join(QLatin1Char('|'))));
    evidence.save(QStringLiteral(TEST_ARTIFACTS "/mail-screenshot-evidence.png"));
    // The page in the white palette: its corners white, as its grid is.
    QCOMPARE(evidence.pixelColor(3, evidence.height() - 3), QColor(Qt::white));
    QCOMPARE(evidence.pixelColor(evidence.width() - 3, 3), QColor(Qt::white));
    QCOMPARE(part<QObject>("identifierLabel")->property("text").toString(),
             QStringLiteral("ACQ ID: "));
    // Puts the pointer away from Capture and its menu, so that the next case opens the menu by a
    // fresh hover.
    QVERIFY(pointAt(RestPoint));
}

// Manual Region shows the selector over the mail area only; a rectangle drawn there with the
// real pointer and Take Evidence make one region evidence.
void TestContainerMail::regionOfTheMailArea()
{
    QObject *menu = part<QObject>("captureOptions");
    QVERIFY(m_driver->moveTo(centreOf(part("captureButton"))));
    QTRY_VERIFY(menu->property("visible").toBool());
    auto *row = menu->findChild<QQuickItem *>(QStringLiteral("manualRow"));
    QVERIFY(row);
    QCOMPARE(row->property("label").toString(), QStringLiteral("Manual Region"));
    QVERIFY(m_driver->click(centreOf(row)));
    QObject *selector = part<QObject>("rectangleSelector");
    QTRY_VERIFY(selector->property("visible").toBool());
    QCOMPARE(custodyCount(QStringLiteral("User pressed Manual Screenshot")), 1);
    // Exactly one target, so a selection cannot be made over the header or the custody table.
    const QVariantList targets = selector->property("selectionTargets").toList();
    QCOMPARE(targets.size(), 1);
    QCOMPARE(targets.first().value<QObject *>(), part<QObject>("mailCaptureArea"));

    auto *area = part("mailCaptureArea");
    // Taken relative to the mail area, so the rectangle starts inside the one target wherever the
    // layout puts it.
    const QPoint from = area->mapToScene(QPointF(40, 60)).toPoint();
    QVERIFY2(m_driver->drag(from, from + QPoint(300, 160)), qPrintable(m_driver->error()));
    QQuickItem *highlight = nullptr;
    // The highlight comes into being with the drag, so it is looked up on each try. Its size is
    // read once the selector is finishing; before that the rectangle may still be growing.
    QTRY_VERIFY((highlight = m_window->findChild<QQuickItem *>(
                     QStringLiteral("selectionHighlight")))
                    != nullptr
                && selector->property("finishing").toBool());
    QCOMPARE(highlight->size(), QSizeF(300, 160));
    grab(QStringLiteral("mail-region-selected"));
    auto *take = highlight->findChild<QQuickItem *>(QStringLiteral("takeEvidenceButton"));
    QVERIFY(take);
    QVERIFY(m_driver->click(centreOf(take)));
    QTRY_VERIFY(!selector->property("visible").toBool());
    QVERIFY(m_session->waitUntilIdle());
    // Asks for the types alone, as the evidences of earlier cases are in the same table. The
    // region must have added its own type to them.
    const QStringList types = runSqlite3(m_session->fixture().databasePath(),
                                         QStringLiteral("SELECT DISTINCT Type FROM Evidence"));
    QVERIFY2(types.contains(QStringLiteral("Regionshot")), qPrintable(types.join('|')));
    QVERIFY(pointAt(RestPoint));
}

// The last column takes what the others leave, at least 50, and has no handle; a column
// dragged keeps its width; a double click fits it (stored -1).
void TestContainerMail::custodyColumnWidths()
{
    const qreal tableWidth = qobject_cast<QQuickItem *>(custodyPart("tableView"))->width();
    // Found in no promised order, so the handles are sorted by x below; first and last then stand
    // for the first and last column.
    QList<QQuickItem *> handles = findQuickItems(part("controlChain"),
                                                 QStringLiteral("headerResizeHandle"));
    std::sort(handles.begin(), handles.end(), [](QQuickItem *a, QQuickItem *b) {
        return a->mapToScene(QPointF()).x() < b->mapToScene(QPointF()).x();
    });
    QCOMPARE(handles.size(), 6);
    // The mouse area's own enabled property, not the item's.
    QVERIFY(!handles.last()->property("enabled").toBool());
    QCOMPARE(handles.last()->cursor().shape(), Qt::ArrowCursor);
    qreal others = 0;
    for (int column = 0; column < 5; ++column)
        others += custodyColumnWidth(column);
    // In a table 600 wide, others of 500 leave the last column 100, while others of 580 would
    // leave 20, and it gets 50 instead.
    QCOMPARE(custodyColumnWidth(5), std::max(50.0, tableWidth - others));
    // An automatic column: an equal share of the table.
    QCOMPARE(custodyColumnWidth(3), tableWidth / 6);

    const qreal first = custodyColumnWidth(0);
    const QPoint from = handles.first()->mapToScene(QPointF(2, 10)).toPoint();
    QVERIFY2(m_driver->drag(from, from + QPoint(60, 0)), qPrintable(m_driver->error()));
    // A drag of 60 pixels has to add exactly 60, so the pointer's path maps one to one onto the
    // width.
    QTRY_COMPARE(custodyColumnWidth(0), first + 60);
    grab(QStringLiteral("mail-custody-dragged"));
    // Kept by the event model: another layout leaves it.
    QMetaObject::invokeMethod(custodyPart("tableView"), "forceLayout");
    QCOMPARE(custodyColumnWidth(0), first + 60);
    // The widest text of the column once fitted.
    QVERIFY(m_driver->doubleClick(handles.first()->mapToScene(QPointF(2, 10)).toPoint()));
    // The fitted width depends on the fonts and on the rows recorded so far, so no number is
    // expected: it has to differ from the dragged width and be above zero.
    QTRY_VERIFY(custodyColumnWidth(0) != first + 60);
    QVERIFY(custodyColumnWidth(0) > 0);
    QVERIFY(pointAt(RestPoint));
}

// Stop records itself and the termination, closes the session and ends the event loop.
void TestContainerMail::stopEndsTheSession()
{
    QVERIFY(clickItem("stopButton"));
    // The event loop runs here so that the click sent above can be handled and the closing can go
    // through. The result 0 is wanted within the limit of 120 seconds, and the custody rows are
    // counted after that.
    QCOMPARE(runSessionLoop(120000), 0);
    QCOMPARE(custodyCount(QStringLiteral("User pressed Stop Acquisition")), 1);
    QCOMPARE(custodyCount(QStringLiteral("User-Initiated Termination: The user manually ended "
                                         "the acquisition process.")),
             1);
    QCOMPARE(custodyCount(QStringLiteral("Session Closed")), 1);
}

// The test class is run by a helper that first brings up an Xvfb with a screen of the size the
// cases count on, so the real pointer and the full-screen window stay off the developer's own
// desktop.
int main(int argc, char **argv)
{
    return runEngineTestOnOwnXvfb<TestContainerMail>(argc, argv, {}, ScreenSize);
}

#include "tst_containermail.moc"
