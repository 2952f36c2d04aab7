/*
 * Checks what FirebirdDiagnostics reports around opening a database. The tests follow the order
 * its functions need: snapshotLogs() notes the size of each firebird.log, then something happens,
 * a log growing or an open failing, and then a report function is given the snapshot to compare
 * with. Reports go to the log, so LogCapture is set up just before them and the lines are checked
 * for their wording. Smaller tests cover the search for known phrases and the lookup of a loaded
 * library.
 */
#include "firebird/firebirddiagnostics.h"
#include "firebird/firebirdruntime.h"
#include "foundation/filesystemutil.h"

#include "logcapture.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QTemporaryDir>
#include <QtTest>

class TestFirebirdDiagnostics : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void recognizedSignals_data();
    void recognizedSignals();
    void snapshotSkipsRelativeEmptyAndDuplicates();
    void logGrowthReadsAtMost8192Bytes();
    void unchangedLogReportsNoGrowth();
    void modulePathOfLoadedClient();
    void openFailureReportAfterFailedOpen();

private:
    static void appendTo(const QString &path, const QByteArray &bytes);

    QTemporaryDir m_appData;
};

void TestFirebirdDiagnostics::initTestCase()
{
    FileSystemUtil::AppDataDir = m_appData.path();
    QVERIFY(FirebirdRuntime::prepareDefault());
}

// Creates the file if needed. A failed check leaves only this helper: the calling test is marked
// as failed but runs on.
void TestFirebirdDiagnostics::appendTo(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::Append));
    QCOMPARE(file.write(bytes), bytes.size());
}

void TestFirebirdDiagnostics::recognizedSignals_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("expected");
    // Phrases are found in any case, returned in lower case and listed once, in the order of their
    // first appearance: three lines give two entries.
    QTest::newRow("repeats once each")
        << QByteArray("x Access is denied.\nAccess is denied\nERROR CODE: 5\n")
        << QStringList{"access is denied", "error code: 5"};
    // Each run of blanks and tabs becomes one space, so "error   =\t 13" is returned as "error =
    // 13".
    QTest::newRow("white space simplified")
        << QByteArray("operating system error   =\t 13 and Permission Denied")
        << QStringList{"operating system error = 13", "permission denied"};
    QTest::newRow("no signal") << QByteArray("all good") << QStringList();
    // "lock manager" must start at a word boundary; the x in front of it prevents the match.
    QTest::newRow("word boundary") << QByteArray("xlock manager") << QStringList();
    QByteArray many;
    QStringList first16;
    // Twenty different codes, so removing repeats cannot shorten the list. Just the first sixteen,
    // 0 to 15, are expected back.
    for (int i = 0; i < 20; ++i) {
        many += "error code " + QByteArray::number(i) + "; ";
        if (i < 16)
            first16 << QStringLiteral("error code %1").arg(i);
    }
    QTest::newRow("at most 16") << many << first16;
}

void TestFirebirdDiagnostics::recognizedSignals()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, expected);
    QCOMPARE(FirebirdDiagnostics::recognizedSignals(bytes), expected);
}

void TestFirebirdDiagnostics::snapshotSkipsRelativeEmptyAndDuplicates()
{
    QTemporaryDir dir;
    appendTo(dir.filePath(QStringLiteral("firebird.log")), QByteArray(10, 'a'));
    const QString other = dir.filePath(QStringLiteral("other"));
    QVERIFY(QDir().mkpath(other));
    // Five folders give two entries: the empty and the relative one are skipped, and "/." names
    // the first folder again.
    const auto snapshot = FirebirdDiagnostics::snapshotLogs(
        {dir.path(), QString(), QStringLiteral("relative"), dir.path() + QStringLiteral("/."),
         other});
    QCOMPARE(snapshot.size(), 2);
    QCOMPARE(snapshot.at(0).first, dir.filePath(QStringLiteral("firebird.log")));
    QCOMPARE(snapshot.at(0).second, 10);
    // A folder without a firebird.log is kept with size 0, so that a log created later can be
    // compared with it.
    QCOMPARE(snapshot.at(1).first, other + QStringLiteral("/firebird.log"));
    QCOMPARE(snapshot.at(1).second, 0);
}

void TestFirebirdDiagnostics::logGrowthReadsAtMost8192Bytes()
{
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("firebird.log"));
    appendTo(log, QByteArray(100, 'x'));
    const auto snapshot = FirebirdDiagnostics::snapshotLogs({dir.path()});
    // "Access is denied " is 17 bytes long, so exactly 20000 bytes are added to the 100 already
    // there. The phrase opens the new part: it is found only if the 8192 inspected bytes are the
    // first ones after the old end, not the last ones of the file.
    appendTo(log, "Access is denied " + QByteArray(20000 - 17, ' '));
    LogCapture capture;
    FirebirdDiagnostics::reportLogGrowth(snapshot.first());
    const QStringList lines = capture.messagesContaining(QStringLiteral("RR Firebird native log"));
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().contains(QStringLiteral("bytesAddedDuringOpen 20000")),
             qPrintable(lines.first()));
    QVERIFY(lines.first().contains(QStringLiteral("bytesInspected 8192")));
    QVERIFY(lines.first().contains(QStringLiteral("access is denied")));
}

void TestFirebirdDiagnostics::unchangedLogReportsNoGrowth()
{
    QTemporaryDir dir;
    appendTo(dir.filePath(QStringLiteral("firebird.log")), "abc");
    const auto snapshot = FirebirdDiagnostics::snapshotLogs({dir.path()});
    LogCapture capture;
    FirebirdDiagnostics::reportLogGrowth(snapshot.first());
    // A log that did not grow gets a line with other wording than a grown one. "exists true" tells
    // an unchanged log from a missing one, as both show a change of 0.
    const QStringList lines = capture.messagesContaining(QStringLiteral("sizeChangeDuringOpen"));
    QCOMPARE(lines.size(), 1);
    QVERIFY(lines.first().contains(QStringLiteral("exists true")));
    QVERIFY(lines.first().contains(QStringLiteral("sizeChangeDuringOpen 0")));
}

void TestFirebirdDiagnostics::modulePathOfLoadedClient()
{
    QCOMPARE(FirebirdDiagnostics::modulePathOf(QStringLiteral("libnot-loaded-here.so")),
             QString());
    {
        // Creating the driver is enough to load the client library; no database is opened. The
        // block ends the life of db before removeDatabase(), which warns if a copy is still in
        // use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"),
                                                    QStringLiteral("load"));
        QVERIFY(db.isValid());
    }
    QSqlDatabase::removeDatabase(QStringLiteral("load"));
    // Asked after the connection has been removed, so this relies on the client library staying
    // loaded in the process.
    const QString client = FirebirdDiagnostics::modulePathOf(FirebirdDiagnostics::ClientLibrary);
    QVERIFY2(client.startsWith(QLatin1Char('/')), qPrintable(client));
    // Compares only the start of the name, since a version may follow, as in libfbclient.so.2.
    QVERIFY(QFileInfo(client).fileName().startsWith(QStringLiteral("libfbclient.so")));
}

void TestFirebirdDiagnostics::openFailureReportAfterFailedOpen()
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("missing-DB.FDB"));
    const QString runtime = FirebirdRuntime::preparedDir();
    // Taken before the open, so that the report can tell what the attempt itself added to the
    // logs.
    const auto snapshot = FirebirdDiagnostics::snapshotLogs(
        {runtime, dir.path(), FirebirdDiagnostics::registeredFirebirdInstance()});
    QSqlError error;
    {
        QSqlDatabase db = FirebirdRuntime::addConnection(QStringLiteral("fail"), target);
        QVERIFY(!db.open());
        // Copied out of the block, because the report needs the error after the connection has
        // gone.
        error = db.lastError();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("fail"));
    LogCapture capture;
    FirebirdDiagnostics::reportOpenFailure(target, runtime,
                                           FirebirdDiagnostics::registeredFirebirdInstance(),
                                           snapshot, error);
    // The wording with "Windows" is part of the message on Linux too, where this test expects .so
    // names.
    const QStringList head = capture.messagesContaining(
        QStringLiteral("RR Firebird Windows open failure"));
    QCOMPARE(head.size(), 1);
    QVERIFY(head.first().contains(target));
    QVERIFY(head.first().contains(QStringLiteral("QIBASE")));
    const QStringList modules = capture.messagesContaining(
        QStringLiteral("RR Firebird loaded module paths after open (empty = not found)"));
    QCOMPARE(modules.size(), 1);
    QVERIFY(modules.first().contains(QStringLiteral("/libfbclient.so")));
    const QStringList candidates =
        capture.messagesContaining(QStringLiteral("RR Firebird disk candidate"));
    QVERIFY(candidates.size() >= 5);
    // Paths are logged in quotes, so the text sought is the end of a quoted path followed by the
    // flag, as in firebird.conf" file true.
    QVERIFY(candidates.join(QLatin1Char('\n')).contains(runtime + QStringLiteral("/firebird.conf")
                                                        + QStringLiteral("\" file true")));
    // Each snapshot entry yields one line, whether its log grew or not. The number is not fixed,
    // because folders that are empty or repeated drop out of the snapshot.
    QCOMPARE(capture.messagesContaining(QStringLiteral("RR Firebird native log")).size(),
             snapshot.size());
}

QTEST_GUILESS_MAIN(TestFirebirdDiagnostics)
#include "tst_firebirddiagnostics.moc"
