#include "browserlaunch.h"
#include "desktopdriver.h"
#include "dovecotserver.h"
#include "finalizationservices.h"
#include "localhttpserver.h"
#include "screengrab.h"
#include "signalwait.h"
#include "sqlite3program.h"
#include "startupservices.h"
#include "testfiles.h"
#include "xvfbserver.h"

#include <QDateTime>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLocale>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

namespace {

// Where the window's controls lie on a 1920 x 1080 screen: the A4 page is 1522 wide from
// x 199 over the whole height, its header 20 high and its footer 135. The action column
// (100 wide) centres its three buttons, 35 high with separators of 9, below the 50 of the
// logo; the form row of the mail area starts 6 + 5 inside the area, which lies 10 right of
// the column.
const QPoint searchButton(710, 41);
const QPoint selectAllButton(332, 41);
const QPoint captureButton(249, 463);
const QPoint stopButton(249, 551);
const QPoint downloadButton(249, 507);
// The capture menu opens beside the column, its Screenshot row above the button's bottom.
const QPoint screenshotRow(400, 435);

// The icons' colour on an enabled button at rest: disabled ones are drawn darker while the
// program is busy, when they take no click.
const QColor restingIcon(0xD8, 0xE5, 0xF7);

QByteArray message(const QByteArray &subject, const QDateTime &date)
{
    QByteArray text = "From: someone@example.org\nTo: investigator@example.org\nSubject: " + subject
                      + "\nDate: "
                      + QLocale::c()
                            .toString(date.toUTC(), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss"))
                            .toLatin1()
                      + " +0000\nMIME-Version: 1.0\nContent-Type: text/html; charset=UTF-8\n\n<p>"
                      + subject + " body.</p>\n";
    return text.replace("\n", "\r\n");
}

} // namespace

// The program as the case manager starts it for a mail acquisition, against a Dovecot server
// of the test's own, on an Xvfb display of the test's own without a window manager, driven by
// the X server's pointer: login, search, marks, download, a screenshot and Stop.
class TestMailProgram : public QObject
{
    Q_OBJECT

public:
    explicit TestMailProgram(XvfbServer &server)
        : m_server(server)
    {
    }

private slots:
    void acquiresMarkedMailThenStops();

private:
    bool waitForRow(const BrowserLaunch &launch, const QString &row, int count = 1) const;
    // Until the button's icon shows it enabled: the program is no longer busy.
    bool waitForEnabled(const QPoint &button) const;
    QImage grabScreen(const QString &name) const;

    XvfbServer &m_server;
};

bool TestMailProgram::waitForRow(const BrowserLaunch &launch, const QString &row,
                                 int count) const
{
    return SignalWait::polling(
        [&] {
            return !QFileInfo::exists(launch.database())
                           ? false
                           : launch.custodyRows().filter(row).size() >= count;
        },
        120000, 250);
}

bool TestMailProgram::waitForEnabled(const QPoint &button) const
{
    return SignalWait::polling(
        [&] {
            const QImage screen = grabScreen(QStringLiteral("program-waiting"));
            for (int y = button.y() - 10; y <= button.y() + 10; ++y)
                for (int x = button.x() - 10; x <= button.x() + 10; ++x)
                    if (screen.pixelColor(x, y) == restingIcon)
                        return true;
            return false;
        },
        60000, 250);
}

QImage TestMailProgram::grabScreen(const QString &name) const
{
    return grabScreenTo(QStringLiteral(TEST_ARTIFACTS), name);
}

void TestMailProgram::acquiresMarkedMailThenStops()
{
    DovecotServer dovecot;
    // Within the window's first range, yesterday to now.
    const QDateTime received = QDateTime::currentDateTimeUtc().addSecs(-3600);
    QHash<QString, QByteArray> sent;
    for (const auto &[subject, folder] :
         {std::pair{QStringLiteral("Invoice"), QString()},
          std::pair{QStringLiteral("Reminder"), QString()},
          std::pair{QStringLiteral("Minutes"), QStringLiteral("Archive")}}) {
        const QByteArray bytes = message(subject.toLatin1(), received);
        QVERIFY(!dovecot.maildir().add(folder, bytes, received, false, QStringLiteral("S"))
                     .isEmpty());
        sent.insert(subject, bytes);
    }
    QVERIFY2(dovecot.start(), qPrintable(dovecot.errorString()));

    StartupServices services;
    BrowserLaunch launch(QStringLiteral(SABLONET_BROWSER_PATH));
    QVERIFY(launch.prepare(services,
                           "{\"configuration\": {\"general\": {\"logEnabled\": true}}}"));
    // The evidence's timestamps and reports from services of the test's own, which the
    // start-up document names.
    FinalizationServices finalization;
    QVERIFY(finalization.setUp());
    LocalHttpServer documents;
    QVERIFY(launch.finalizeThrough(finalization, services, documents));
    launch.set(QStringLiteral("NORVA_USERNAME"), QStringLiteral("Ada"));
    launch.set(QStringLiteral("NORVA_USERSURNAME"), QStringLiteral("Lovelace"));
    launch.set(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    launch.set(QStringLiteral("DISPLAY"), QString::fromLatin1(m_server.displayName()));
    launch.set(QStringLiteral("NORVA_MAIL_TYPE"), QStringLiteral("IMAP"));
    launch.set(QStringLiteral("NORVA_MAIL_SERVER"), QStringLiteral("127.0.0.1"));
    launch.set(QStringLiteral("NORVA_MAIL_PORT"), QString::number(dovecot.imapsPort()));
    launch.set(QStringLiteral("NORVA_MAIL_USER"), dovecot.user());
    launch.set(QStringLiteral("NORVA_MAIL_PASSWORD"), dovecot.password());
    launch.set(QStringLiteral("NORVA_MAIL_CA_FILE"), dovecot.caFile());
    QVERIFY(launch.start());

    const QString login =
        QStringLiteral("Logged in to IMAP 127.0.0.1:%1").arg(dovecot.imapsPort());
    VERIFY_LAUNCH(waitForRow(launch, login) && launch.isRunning(), launch);
    // The whole screen, the page's dark palette at its corners.
    QVERIFY(SignalWait::polling(
        [&] {
            const QImage screen = grabScreen(QStringLiteral("program-logged-in"));
            return screen.size() == QSize(1920, 1080) && screen.pixelColor(2, 2) != Qt::black
                   && screen.pixelColor(1917, 1077) != Qt::black;
        },
        30000, 250));

    DesktopDriver driver(m_server.displayName());
    QVERIFY(waitForEnabled(searchButton));
    QVERIFY2(driver.click(searchButton), qPrintable(driver.error()));
    VERIFY_LAUNCH(waitForRow(launch, QStringLiteral("|User pressed Search End Date: ")), launch);
    // The listing ends with its count in the log; the buttons answer again after it.
    VERIFY_LAUNCH(SignalWait::polling(
                      [&] { return launch.log().contains(QLatin1String("mails count 3")); },
                      60000, 250),
                  launch);
    grabScreen(QStringLiteral("program-listed"));

    QVERIFY(waitForEnabled(selectAllButton));
    QVERIFY(driver.click(selectAllButton));
    QVERIFY(driver.click(downloadButton));
    VERIFY_LAUNCH(waitForRow(launch, QStringLiteral("|Mail downloaded"), 3), launch);

    // Hovering Capture opens its menu over the mail area.
    const QColor under = grabScreen(QStringLiteral("program-downloaded")).pixelColor(screenshotRow);
    QVERIFY(waitForEnabled(captureButton));
    QVERIFY(driver.moveTo(captureButton));
    QVERIFY(SignalWait::polling(
        [&] {
            return grabScreen(QStringLiteral("program-capture-menu")).pixelColor(screenshotRow)
                   != under;
        },
        10000, 250));
    QVERIFY(driver.click(screenshotRow));
    VERIFY_LAUNCH(waitForRow(launch, QStringLiteral("|User pressed Screenshot|")), launch);

    QVERIFY(waitForEnabled(stopButton));
    QVERIFY(driver.click(stopButton));
    QCOMPARE(launch.finish(), 0);
    const QStringList rows = launch.custodyRows();
    QCOMPARE(rows.filter(QStringLiteral("|User pressed Stop Acquisition|")).size(), 1);
    QCOMPARE(rows.filter(QStringLiteral("|User-Initiated Termination: ")).size(), 1);
    QCOMPARE(rows.constLast(), QStringLiteral("System|Session Closed|"));
    QVERIFY(!launch.log().contains(dovecot.password()));
    // Stamped by the authority config.json names, verified with its CA file.
    QVERIFY2(!rows.filter(QStringLiteral("|Evidence timestamped|")).isEmpty(),
             qPrintable(rows.join('\n')));
    QVERIFY(rows.filter(QStringLiteral("not time-stamped")).isEmpty());
    QVERIFY(!finalization.tsa().requests().isEmpty());

    // Each message once in the sealed evidence, as the server holds it, with its page.
    QTemporaryDir unpacked;
    const QMap<QString, QByteArray> emls =
        unpackedFiles(launch.acquisitionFolder(), unpacked.path(), QStringLiteral("E-*-Mail.eml"));
    const QMap<QString, QByteArray> pages = unpackedFiles(
        launch.acquisitionFolder(), unpacked.filePath(QStringLiteral("pages")),
        QStringLiteral("E-*-Mail.html"));
    QSet<QString> taken;
    for (auto it = emls.cbegin(); it != emls.cend(); ++it) {
        const QString subject = sent.key(it.value());
        QVERIFY2(!subject.isEmpty(), qPrintable(it.key()));
        taken.insert(subject);
        const QString page = it.key().chopped(4) + QStringLiteral(".html");
        QVERIFY2(pages.value(page).contains(subject.toUtf8() + " body."), qPrintable(page));
    }
    QCOMPARE(taken, QSet<QString>({"Invoice", "Reminder", "Minutes"}));
    const QStringList types = runSqlite3(launch.database(),
                                         QStringLiteral("SELECT Type FROM Evidence ORDER BY 1"));
    QVERIFY2(types.contains(QStringLiteral("Screenshot")), qPrintable(types.join('|')));
}

int main(int argc, char **argv)
{
    XvfbServer server;
    QString error;
    if (!server.start(QSize(1920, 1080), &error)) {
        std::fprintf(stderr, "Xvfb did not start: %s\n", qPrintable(error));
        return 1;
    }
    server.exportForApplication("1");
    QGuiApplication app(argc, argv);
    TestMailProgram test(server);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mailprogram.moc"
