/*
 * Checks how the browser's cookies become a Netscape cookie file for yt-dlp. The exporter combines
 * two sources: the SQLite database in the profile folder and a live mirror of changes reported to
 * it, where the mirror has the last word. Most tests write a small database, record some changes,
 * export and compare the whole file; others damage, lock or omit the database to see when the
 * mirror alone is used. The last two tests use a real web engine, and one of them starts this
 * program again as a child process to let the engine write the database itself.
 */
#include "video/cookieexporter.h"

#include "enginetestsupport.h"
#include "logcapture.h"
#include "signalwait.h"
#include "testfiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QNetworkCookie>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineCookieStore>
#include <QWebEnginePage>
#include <QWebEngineProfile>

namespace {

// Tests that compare the whole file put this in front of the expected rows, so the two comment
// lines and the blank line have to match exactly.
const QString Header = QStringLiteral("# Netscape HTTP Cookie File\n"
                                      "# This is a generated file for yt-dlp\n\n");

// The tests fill this by position, so the order of the fields must not change.
struct DatabaseRow
{
    QString host;
    QString name;
    QString value;
    QString path;
    // Microseconds since 1601, the web engine's own scale. Zero stands for a cookie without an
    // expiry date.
    qint64 expiresUtc;
    int secure;
};

// The columns yt-dlp's export reads, among others of the web engine's schema.
bool writeDatabase(const QString &path, const QList<DatabaseRow> &rows)
{
    bool written = false;
    {
        // The path doubles as the connection name. It lies in a fresh temporary folder, so it does
        // not clash with another test's connection.
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), path);
        database.setDatabaseName(path);
        QSqlQuery query(database);
        written = database.open()
            && query.exec(QStringLiteral(
                "CREATE TABLE cookies(creation_utc INTEGER NOT NULL, host_key TEXT NOT NULL,"
                " top_frame_site_key TEXT NOT NULL DEFAULT '', name TEXT NOT NULL,"
                " value TEXT NOT NULL, encrypted_value BLOB NOT NULL DEFAULT '',"
                " path TEXT NOT NULL, expires_utc INTEGER NOT NULL, is_secure INTEGER NOT NULL,"
                " is_httponly INTEGER NOT NULL DEFAULT 0)"));
        for (const DatabaseRow &row : rows) {
            // After a first failure the remaining statements are skipped, and the function reports
            // false at the end.
            written = written
                && query.prepare(QStringLiteral(
                    "INSERT INTO cookies(creation_utc, host_key, name, value, path, expires_utc,"
                    " is_secure) VALUES(1, ?, ?, ?, ?, ?, ?)"));
            // The bound values follow the order of the question marks in the statement above.
            query.addBindValue(row.host);
            query.addBindValue(row.name);
            query.addBindValue(row.value);
            query.addBindValue(row.path);
            query.addBindValue(row.expiresUtc);
            query.addBindValue(row.secure);
            written = written && query.exec();
        }
    }
    // The block above has ended by now, so no query or handle still uses the connection. Qt warns
    // if a connection in use is removed.
    QSqlDatabase::removeDatabase(path);
    return written;
}

// Makes a session cookie that is not marked secure. It is exported with FALSE and an expiry of 0
// unless a test changes that.
QNetworkCookie cookie(const QByteArray &name, const QByteArray &value, const QString &domain,
                      const QString &path = QStringLiteral("/"))
{
    QNetworkCookie made(name, value);
    made.setDomain(domain);
    made.setPath(path);
    return made;
}

// The web engine's own database: a child run of this program that sets a cookie in a
// persistent profile and ends, so that the engine writes it to the disk.
const char *const WriterFolder = "COOKIE_EXPORTER_WRITER_FOLDER";

// Ends with 0 on success, 2 if the page did not load and 3 if the cookie was not reported in time.
// The parent test accepts only 0.
int runWriter(int argc, char *argv[])
{
    const auto app = EngineTestSupport::createApplication(argc, argv);
    {
        // A profile with a name can store to disk, while one without a name keeps everything in
        // memory.
        QWebEngineProfile profile(QStringLiteral("export"));
        profile.setPersistentStoragePath(qEnvironmentVariable(WriterFolder));
        profile.setPersistentCookiesPolicy(QWebEngineProfile::ForcePersistentCookies);
        // Declared after the profile and so destroyed before it, as Qt requires of a page and its
        // profile.
        QWebEnginePage page(&profile);
        if (!EngineTestSupport::loadPage(page, QUrl(QStringLiteral("about:blank"))))
            return 2;
        QNetworkCookie saved("disk", "saved value");
        // A fixed date far in the future, so the cookie does not expire and the parent can expect
        // the same number of seconds in its export.
        saved.setExpirationDate(QDateTime::fromSecsSinceEpoch(4000000000, Qt::UTC));
        bool added = false;
        QWebEngineCookieStore *store = profile.cookieStore();
        // Connected before the cookie is set, so the report cannot be missed.
        QObject::connect(store, &QWebEngineCookieStore::cookieAdded, [&added] { added = true; });
        store->setCookie(saved, QUrl(QStringLiteral("http://localhost/")));
        if (!SignalWait::until(store, &QWebEngineCookieStore::cookieAdded, [&] { return added; },
                               30000))
            return 3;
    }
    // The profile is already destroyed here. Events are still handled for half a second before the
    // application object goes and the process ends.
    QTest::qWait(500);
    return 0;
}

QString readText(const QString &path)
{
    return QString::fromUtf8(readFile(path));
}

} // namespace

// Every test gets its own profile folder, with the database directly in it and the exported file
// in a subfolder.
class TestCookieExporter : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void databaseRowsAreWrittenInKeyOrder();
    void mirrorCorrectsTheDatabase();
    void liveCookieWinsOverDatabaseRowOfOtherCase();
    void missingDatabaseWithoutMirrorFails();
    void missingDatabaseFallsBackToMirror();
    void unreadableDatabase_data();
    void unreadableDatabase();
    void lockedDatabaseFallsBackToMirror();
    void emptyDatabaseGivesHeaderOnly();
    void fileIsOwnerOnlyAndReplaced();
    void unwritableOutputLeavesNoFile();
    void attachCookieStoreMirrorsTheProfile();
    void databaseWrittenByTheWebEngine();

private:
    // The place where the exporter looks for the database, as its error message for a missing one
    // confirms.
    QString databasePath() const { return folder->filePath(QStringLiteral("Cookies")); }
    // Kept in a folder of its own, so that a test can list it and notice leftover files.
    QString outputPath() const { return folder->filePath(QStringLiteral("out/cks")); }

    std::unique_ptr<QTemporaryDir> folder;
};

void TestCookieExporter::init()
{
    folder = std::make_unique<QTemporaryDir>();
    QVERIFY(folder->isValid());
    // The export does not create missing folders, so the one for the output has to be there
    // beforehand.
    QVERIFY(QDir(folder->path()).mkpath(QStringLiteral("out")));
}

// Rows are ordered by host without regard to case, then path, then name: "/" with a and b comes
// before "/deep" with a. The hosts "a.example" and "A.EXAMPLE" count as the same for cookie b, and
// the later row replaces "old". Expiry values of 1000 and -5 lie before 1970 and are written as 0.
void TestCookieExporter::databaseRowsAreWrittenInKeyOrder()
{
    // 13,000,000,000 s after 1601 is 1,355,526,400 s after 1970.
    QVERIFY(writeDatabase(databasePath(),
                          {{"b.example", "z", "1", "/", 0, 0},
                           {"a.example", "b", "old", "/", 0, 0},
                           {"a.example", "a", "2", "/", 13000000000000000, 1},
                           {"A.EXAMPLE", "b", "3", "/", 1000, 0},
                           {".a.example", "x", "4 4", "/p", -5, 1},
                           {"a.example", "a", "5", "/deep", 0, 0}}));
    CookieExporter exporter(folder->path());
    // Filled beforehand to show that a successful export clears the message.
    QString error = QStringLiteral("stale");
    QVERIFY(exporter.tryGenerateCookiesTxtFromDb(outputPath(), &error));
    QCOMPARE(error, QString());
    // The second column is TRUE only for the host with a leading dot, which also covers
    // subdomains. The space inside "4 4" is kept, since tabs separate the fields.
    QCOMPARE(readText(outputPath()),
             Header + ".a.example\tTRUE\t/p\tTRUE\t0\tx\t4 4\n"
                      "a.example\tFALSE\t/\tTRUE\t1355526400\ta\t2\n"
                      "A.EXAMPLE\tFALSE\t/\tFALSE\t0\tb\t3\n"
                      "a.example\tFALSE\t/deep\tFALSE\t0\ta\t5\n"
                      "b.example\tFALSE\t/\tFALSE\t0\tz\t1\n");
}

void TestCookieExporter::mirrorCorrectsTheDatabase()
{
    QVERIFY(writeDatabase(databasePath(), {{"site.example", "sid", "old", "/", 0, 0},
                                           {"site.example", "keep", "k", "/", 0, 0}}));
    CookieExporter exporter(folder->path());
    // The row is still in the database. The recorded removal has to keep it out of the file.
    exporter.recordCookieRemoved(cookie("sid", "old", "site.example"));
    exporter.recordCookieAdded(cookie("new", "n", "site.example"));
    QVERIFY(exporter.tryGenerateCookiesTxtFromDb(outputPath()));
    QCOMPARE(readText(outputPath()), Header + "site.example\tFALSE\t/\tFALSE\t0\tkeep\tk\n"
                                              "site.example\tFALSE\t/\tFALSE\t0\tnew\tn\n");

    // Adding the cookie again cancels the earlier removal. Its expiry is already in seconds since
    // 1970 and is written unchanged.
    QNetworkCookie again = cookie("sid", "fresh", "site.example");
    again.setSecure(true);
    again.setExpirationDate(QDateTime::fromSecsSinceEpoch(2000000000, Qt::UTC));
    exporter.recordCookieAdded(again);
    QVERIFY(exporter.tryGenerateCookiesTxtFromDb(outputPath()));
    QVERIFY(readText(outputPath()).contains("site.example\tFALSE\t/\tTRUE\t2000000000\tsid\tfresh\n"));
}

void TestCookieExporter::liveCookieWinsOverDatabaseRowOfOtherCase()
{
    // Host case must not split one cookie into two lines: the live value replaces the stored one,
    // and the host is written as the live cookie spells it.
    QVERIFY(writeDatabase(databasePath(), {{".Site.Example", "sid", "disk", "/", 0, 0}}));
    CookieExporter exporter(folder->path());
    exporter.recordCookieAdded(cookie("sid", "live", ".site.example"));
    QVERIFY(exporter.tryGenerateCookiesTxtFromDb(outputPath()));
    QCOMPARE(readText(outputPath()), Header + ".site.example\tTRUE\t/\tFALSE\t0\tsid\tlive\n");
}

void TestCookieExporter::missingDatabaseWithoutMirrorFails()
{
    // An old file must not survive a failed export, or it could be taken for the current cookies.
    QVERIFY(writeFile(outputPath(), "stale"));
    CookieExporter exporter(folder->path());
    // Set up before the export so that its message is captured.
    LogCapture log;
    QString error;
    QVERIFY(!exporter.tryGenerateCookiesTxtFromDb(outputPath(), &error));
    const QString reason = QStringLiteral("Browser cookie database is unavailable: %1")
                               .arg(QDir::toNativeSeparators(databasePath()));
    QCOMPARE(error, reason);
    QVERIFY(!QFile::exists(outputPath()));
    // The log carries the same reason as the returned error, and carries it once.
    QCOMPARE(log.messagesContaining(QStringLiteral("Cookie export failed: ") + reason).size(), 1);
}

void TestCookieExporter::missingDatabaseFallsBackToMirror()
{
    CookieExporter exporter(folder->path());
    // One recorded cookie is enough to turn the failure of the previous test into a success.
    exporter.recordCookieAdded(cookie("sid", "live", "site.example"));
    LogCapture log;
    QString error;
    QVERIFY(exporter.tryGenerateCookiesTxtFromDb(outputPath(), &error));
    QCOMPARE(error, QString());
    QCOMPARE(readText(outputPath()), Header + "site.example\tFALSE\t/\tFALSE\t0\tsid\tlive\n");
    // Falling back is not an error for the caller, whose message stays empty, but the log still
    // tells why the database was not used.
    QCOMPARE(log.messagesContaining(QStringLiteral(
                 "Cookie database fallback unavailable; using live WebEngine cookies: "
                 "Browser cookie database is unavailable: ")).size(), 1);
    QCOMPARE(log.messagesContaining(QStringLiteral("Exported browser cookies for yt-dlp: 1")).size(),
             1);
}

void TestCookieExporter::unreadableDatabase_data()
{
    // With content given, the file is written as it is. With empty content, the second column
    // decides between a real database cut in half and one without the cookies table.
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("withTable");
    QTest::newRow("not a database") << QByteArray(4096, 'x') << false;
    QTest::newRow("truncated database") << QByteArray() << true;
    QTest::newRow("no cookies table") << QByteArray() << false;
}

// A database that cannot be read gives the mirror alone, or a failure: never
// its rows without the mirror's corrections, nor a partial file.
void TestCookieExporter::unreadableDatabase()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, withTable);
    if (!content.isEmpty()) {
        QVERIFY(writeFile(databasePath(), content));
    } else if (withTable) {
        QList<DatabaseRow> rows;
        // Enough rows to spread over many database pages. Cutting the file in half keeps the start
        // of the file but loses part of the rows.
        for (int i = 0; i < 2000; ++i)
            rows.append({"site.example", QStringLiteral("n%1").arg(i), "secret", "/", 0, 0});
        QVERIFY(writeDatabase(databasePath(), rows));
        QFile file(databasePath());
        QVERIFY(file.resize(file.size() / 2));
    } else {
        // Builds a valid database that holds some other table, so opening it works and only the
        // query for cookies can fail.
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "other");
        database.setDatabaseName(databasePath());
        QVERIFY(database.open());
        QVERIFY(QSqlQuery(database).exec(QStringLiteral("CREATE TABLE meta(key TEXT)")));
        database.close();
        // The handle has to let go of the connection before the connection is removed.
        database = QSqlDatabase();
        QSqlDatabase::removeDatabase("other");
    }
    CookieExporter exporter(folder->path());
    QString error;
    QVERIFY(!exporter.tryGenerateCookiesTxtFromDb(outputPath(), &error));
    // SQLite may notice a damaged file only at the first read, so the failure can be reported as
    // one of opening or of reading.
    QVERIFY2(error.startsWith(QStringLiteral("Unable to read browser cookies: "))
                 || error.startsWith(QStringLiteral("Unable to open browser cookie database: ")),
             qPrintable(error));
    QVERIFY(!QFile::exists(outputPath()));

    // The database is still unreadable, but now there is a live cookie. The file must hold that
    // cookie alone, with none of the rows that could perhaps still be read.
    exporter.recordCookieAdded(cookie("sid", "live", "site.example"));
    QVERIFY(exporter.tryGenerateCookiesTxtFromDb(outputPath(), &error));
    QCOMPARE(readText(outputPath()), Header + "site.example\tFALSE\t/\tFALSE\t0\tsid\tlive\n");
}

void TestCookieExporter::lockedDatabaseFallsBackToMirror()
{
    QVERIFY(writeDatabase(databasePath(), {{"site.example", "disk", "d", "/", 0, 0}}));
    QSqlDatabase holder = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "holder");
    holder.setDatabaseName(databasePath());
    QVERIFY(holder.open());
    QSqlQuery lock(holder);
    // Keeps the other connection from reading until the rollback below.
    QVERIFY(lock.exec(QStringLiteral("BEGIN EXCLUSIVE")));

    CookieExporter exporter(folder->path());
    exporter.recordCookieAdded(cookie("sid", "live", "site.example"));
    QElapsedTimer waited;
    waited.start();
    QVERIFY(exporter.tryGenerateCookiesTxtFromDb(outputPath()));
    // The engine's lock is waited for before the database counts as unreadable.
    QVERIFY(waited.elapsed() >= 4000);
    // The stored cookie "disk" is missing here because its row could not be read while the lock
    // was held.
    QCOMPARE(readText(outputPath()), Header + "site.example\tFALSE\t/\tFALSE\t0\tsid\tlive\n");

    QVERIFY(lock.exec(QStringLiteral("ROLLBACK")));
    // The query and then the handle are cleared first, as both would keep the connection in use.
    lock = QSqlQuery();
    holder.close();
    holder = QSqlDatabase();
    QSqlDatabase::removeDatabase("holder");
    // The same exporter reads the database again once it is free, so one fallback does not switch
    // it to the mirror for good.
    QVERIFY(exporter.tryGenerateCookiesTxtFromDb(outputPath()));
    QVERIFY(readText(outputPath()).contains("\tdisk\td\n"));
}

void TestCookieExporter::emptyDatabaseGivesHeaderOnly()
{
    // A readable database without rows is a success, unlike a missing one.
    QVERIFY(writeDatabase(databasePath(), {}));
    CookieExporter exporter(folder->path());
    QVERIFY(exporter.tryGenerateCookiesTxtFromDb(outputPath()));
    QCOMPARE(readText(outputPath()), Header);
}

void TestCookieExporter::fileIsOwnerOnlyAndReplaced()
{
    QVERIFY(writeFile(outputPath(), "stale"));
    // The old file is readable by everyone, to show that the new one does not take over its
    // permissions.
    QVERIFY(QFile::setPermissions(outputPath(), QFile::ReadOwner | QFile::WriteOwner
                                                    | QFile::ReadGroup | QFile::ReadOther));
    QVERIFY(writeDatabase(databasePath(), {{"site.example", "sid", "s", "/", 0, 0}}));
    CookieExporter exporter(folder->path());
    QVERIFY(exporter.tryGenerateCookiesTxtFromDb(outputPath()));
    // QFileInfo also reports the rights of the current user, here the owner, so the User flags
    // appear beside the Owner flags.
    QCOMPARE(QFileInfo(outputPath()).permissions(),
             QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    // Hidden files are listed too, so a temporary file left beside the result would be noticed.
    QCOMPARE(QDir(folder->filePath("out")).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("cks")});
}

void TestCookieExporter::unwritableOutputLeavesNoFile()
{
    QVERIFY(writeDatabase(databasePath(), {{"site.example", "sid", "s", "/", 0, 0}}));
    CookieExporter exporter(folder->path());
    // This folder is not created by init. The database is fine, so the output path is the only
    // reason for the failure.
    const QString output = folder->filePath(QStringLiteral("missing/cks"));
    QString error;
    QVERIFY(!exporter.tryGenerateCookiesTxtFromDb(output, &error));
    QVERIFY2(error.startsWith(QStringLiteral("Unable to create yt-dlp cookie file: ")),
             qPrintable(error));
    QVERIFY(!QFile::exists(output));
}

void TestCookieExporter::attachCookieStoreMirrorsTheProfile()
{
    CookieExporter exporter(folder->path());
    // Attaching no store is allowed and leaves the mirror empty. With no database either, the
    // export has to fail.
    exporter.attachCookieStore(nullptr);
    QVERIFY(!exporter.tryGenerateCookiesTxtFromDb(outputPath()));

    // Without a name the profile stays in memory and no database appears in the folder, so every
    // exported cookie must come from the mirror.
    QWebEngineProfile profile;
    // The profile's cookie store reports changes once a page has loaded in it.
    QWebEnginePage page(&profile);
    QVERIFY(EngineTestSupport::loadPage(page, QUrl(QStringLiteral("about:blank"))));
    QWebEngineCookieStore *store = profile.cookieStore();
    const QUrl origin(QStringLiteral("http://localhost/"));
    store->setCookie(QNetworkCookie("early", "1"), origin);
    exporter.attachCookieStore(store);
    // Exports anew at each check. While the mirror is still empty the export fails, which simply
    // counts as not there yet.
    const auto exported = [&](const QString &line) {
        return exporter.tryGenerateCookiesTxtFromDb(outputPath())
            && readText(outputPath()).contains(line);
    };
    // Cookies set before the attachment arrive through loadAllCookies.
    QVERIFY2(SignalWait::until(store, &QWebEngineCookieStore::cookieAdded,
                               [&] { return exported(QStringLiteral("\tearly\t1\n")); }, 30000),
             qPrintable(readText(outputPath())));

    // Attaching the same store a second time must not stop later changes from arriving.
    exporter.attachCookieStore(store);
    store->setCookie(QNetworkCookie("late", "2"), origin);
    QVERIFY(SignalWait::until(store, &QWebEngineCookieStore::cookieAdded,
                              [&] { return exported(QStringLiteral("\tlate\t2\n")); }, 30000));
    store->deleteCookie(QNetworkCookie("early", "1"), origin);
    // The export itself must succeed as well, so that a failure is not mistaken for the removal of
    // the cookie.
    QVERIFY(SignalWait::until(store, &QWebEngineCookieStore::cookieRemoved, [&] {
        return exporter.tryGenerateCookiesTxtFromDb(outputPath())
            && !readText(outputPath()).contains(QStringLiteral("\tearly\t"));
    }, 30000));
}

void TestCookieExporter::databaseWrittenByTheWebEngine()
{
    QProcess writer;
    // Starts from the parent's environment, so the child keeps whatever settings the web engine
    // needs, and adds only the folder.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(WriterFolder), folder->path());
    writer.setProcessEnvironment(environment);
    // Shows the child's messages in this test's output, where they help to explain a nonzero exit
    // code.
    writer.setProcessChannelMode(QProcess::ForwardedChannels);
    writer.start(QCoreApplication::applicationFilePath(), {});
    // Leaves the child more time than its own wait of 30 seconds for the cookie, so that it can
    // end with its own exit code.
    QVERIFY(writer.waitForFinished(120000));
    QCOMPARE(writer.exitCode(), 0);
    QVERIFY(QFile::exists(databasePath()));

    CookieExporter exporter(folder->path());
    QString error;
    QVERIFY2(exporter.tryGenerateCookiesTxtFromDb(outputPath(), &error), qPrintable(error));
    // The expiry went through the engine's scale and back without change. The host has no leading
    // dot, so the second column is FALSE.
    QCOMPARE(readText(outputPath()),
             Header + "localhost\tFALSE\t/\tFALSE\t4000000000\tdisk\tsaved value\n");
}

// Written by hand instead of using a Qt Test macro, because this program has a second role as the
// child that writes the database.
int main(int argc, char *argv[])
{
    // Has to come before the tests. A child that ran them would reach the same test and start
    // another child.
    if (qEnvironmentVariableIsSet(WriterFolder))
        return runWriter(argc, argv);
    EngineTestSupport::prepare();
    const auto app = EngineTestSupport::createApplication(argc, argv);
    TestCookieExporter test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_cookieexporter.moc"
