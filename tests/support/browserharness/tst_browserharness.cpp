/*
 * Checks the cookie and TLS recording timelines from both sides: what the timeline itself answers
 * after finalize(), and what BrowserHarness and the disk hold. The harness is a process-wide
 * singleton, so init() resets it ahead of each test. The temporary folder is shared by the tests,
 * which therefore use a different file name for each timeline.
 */
#include "browserharness.h"
#include "recordingcookietimeline.h"
#include "recordingtlstimeline.h"

#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

// The recording timelines leave what the session's end looks for: a real
// SQLite file when they finalise, an error and no file when told to fail.
class tst_BrowserHarness : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this slot by its name before each test function; it is not a test itself.
    void init();
    void finalizeWritesARealDatabase();
    void finalizeFailsWhenTold();
    void finalisedRecorderRefuses();

private:
    static int rowsIn(const QString &path);

    QTemporaryDir m_dir;
};

void tst_BrowserHarness::init()
{
    // Without the reset, lists and switches from an earlier test would carry over, and the checks
    // for a size of exactly 1 would depend on the order of the tests.
    BrowserHarness::instance().reset();
}

int tst_BrowserHarness::rowsIn(const QString &path)
{
    // Stays -1 when the database cannot be opened or the table is missing, which tells a failure
    // from an empty table's 0.
    int rows = -1;
    {
        // The inner block ends the life of db and query before removeDatabase(), as Qt requires
        // that no connection object or query is still in use then. The path doubles as the
        // connection name.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), path);
        db.setDatabaseName(path);
        QSqlQuery query(db);
        if (db.open() && query.exec(QStringLiteral("SELECT COUNT(*) FROM harness_session"))
            && query.next())
            rows = query.value(0).toInt();
    }
    QSqlDatabase::removeDatabase(path);
    return rows;
}

void tst_BrowserHarness::finalizeWritesARealDatabase()
{
    const QString path = m_dir.filePath(QStringLiteral("cookies.sqlite"));
    RecordingCookieTimeline recorder(path, nullptr);
    recorder.finalize();

    QVERIFY(recorder.sqliteFinalized());
    QVERIFY(recorder.sqliteFinalizationError().isEmpty());
    // One row in harness_session shows that the file is a readable SQLite database, not just a
    // file that exists.
    QCOMPARE(rowsIn(path), 1);
    const auto &finalizes = BrowserHarness::instance().recorderFinalizes;
    QCOMPARE(finalizes.size(), 1);
    QCOMPARE(finalizes.first().recorder, QStringLiteral("cookie"));
    QCOMPARE(finalizes.first().path, path);
    QVERIFY(finalizes.first().finalized);
}

void tst_BrowserHarness::finalizeFailsWhenTold()
{
    // Has to be set before finalize(), because the timeline asks the harness once and keeps the
    // first answer.
    BrowserHarness::instance().recorderFinalizeSucceeds = false;
    const QString path = m_dir.filePath(QStringLiteral("certificates.sqlite"));
    RecordingTlsTimeline recorder(path, nullptr);
    recorder.finalize();

    QVERIFY(!recorder.sqliteFinalized());
    QCOMPARE(recorder.sqliteLastError(), BrowserHarness::instance().recorderFinalizeError);
    // SQLite creates a missing file when it opens one, so this check on the path must not go
    // through rowsIn().
    QVERIFY(!QFileInfo::exists(path));

    // An unwritable path fails the same way, with the database's own error.
    BrowserHarness::instance().recorderFinalizeSucceeds = true;
    // The folder "missing" is never made, and SQLite does not create parent folders, so the
    // opening fails although the harness now allows success.
    RecordingTlsTimeline lost(m_dir.filePath(QStringLiteral("missing/x.sqlite")), nullptr);
    lost.finalize();
    QVERIFY(!lost.sqliteFinalized());
    QVERIFY(!lost.sqliteLastError().isEmpty());
}

void tst_BrowserHarness::finalisedRecorderRefuses()
{
    RecordingTlsTimeline recorder(m_dir.filePath(QStringLiteral("tls.sqlite")), nullptr);
    TlsCertificateObservation observation;
    // Gives the observation a recognisable value, so the comparison below shows that its content
    // arrived and not just an entry.
    observation.unavailableMembers = QStringList{QStringLiteral("ocspResponseStatus")};
    QVERIFY(recorder.recordObservation(observation));
    recorder.finalize();
    QVERIFY(!recorder.recordObservation(observation));
    QVERIFY(!recorder.lastError().isEmpty());
    // Two calls, one accepted: the refused observation must not have reached the list.
    QCOMPARE(BrowserHarness::instance().observations.size(), 1);
    QCOMPARE(BrowserHarness::instance().observations.first().unavailableMembers,
             observation.unavailableMembers);

    RecordingCookieTimeline cookies(m_dir.filePath(QStringLiteral("c.sqlite")), nullptr);
    // This timeline is not finalised, so the refusal comes from the null profile.
    QVERIFY(!cookies.attachProfile(nullptr, QStringLiteral("main")));
    QVERIFY(!cookies.lastError().isEmpty());
    QVERIFY(BrowserHarness::instance().attachedProfiles.isEmpty());
}

// Runs under a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(tst_BrowserHarness)
#include "tst_browserharness.moc"
