/*
 * Creates a one-table SQLite file with the sqlite3 program and registers a read-only Qt connection
 * to it under one fixed name. The tests look that connection up by name and check the column set
 * and message from tableColumns, and the text sqliteErrorText gives for a failed and for a
 * successful query. The connection lasts from initTestCase to cleanupTestCase, so a test that
 * closes it has to open it again.
 */
#include "review/models/reviewsqlite.h"

#include "sqlite3program.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

// The query helpers the review readers share, on a file the sqlite3 program made, opened
// read-only as the readers open theirs.
class tst_ReviewSqlite : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void tableColumnsOfTables_data();
    void tableColumnsOfTables();
    void errorTexts();

private:
    QTemporaryDir m_dir;
    QString m_path;
};

namespace {

const QString Connection = QStringLiteral("ReviewSqliteTest");

// Passing false stops Qt from reopening a closed connection during the lookup.
QSqlDatabase database()
{
    return QSqlDatabase::database(Connection, false);
}

} // namespace

void tst_ReviewSqlite::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_path = m_dir.filePath(QStringLiteral("timeline.sqlite"));
    bool ok = false;
    // The quoted column has a space and capitals, so the later comparison shows whether names come
    // back exactly as declared.
    runSqlite3(m_path,
               QStringLiteral("CREATE TABLE timeline_records (run_id TEXT, sequence INTEGER, "
                              "\"Mixed Case\" TEXT);"),
               &ok, false);
    QVERIFY(ok);
    QSqlDatabase opened = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), Connection);
    opened.setDatabaseName(m_path);
    // Qt applies connect options at open(), so they have to be set before it.
    opened.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    QVERIFY(opened.open());
}

void tst_ReviewSqlite::cleanupTestCase()
{
    QSqlDatabase::removeDatabase(Connection);
}

void tst_ReviewSqlite::tableColumnsOfTables_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<bool>("read");
    QTest::addColumn<QSet<QString>>("columns");
    QTest::addColumn<QString>("error");
    QTest::newRow("table") << "timeline_records" << false << true
                           << QSet<QString>{"run_id", "sequence", "Mixed Case"} << QString();
    QTest::newRow("missing table")
        << "tls_certificates" << false << false << QSet<QString>()
        << "Required table 'tls_certificates' is missing or has no columns";
    // The statement cannot run at all: its own message, with the driver's reason.
    QTest::newRow("closed connection")
        << "timeline_records" << true << false << QSet<QString>()
        << "Cannot inspect table 'timeline_records': ";
}

void tst_ReviewSqlite::tableColumnsOfTables()
{
    QFETCH(QString, table);
    QFETCH(bool, closed);
    QFETCH(bool, read);
    QFETCH(QSet<QString>, columns);
    QFETCH(QString, error);
    QSqlDatabase connection = database();
    // Copies of a QSqlDatabase share one connection, so this closes it for later rows and tests
    // too.
    if (closed)
        connection.close();
    // The set starts non-empty: a failed call must clear it and a successful one must replace it,
    // not add to it.
    QSet<QString> found{QStringLiteral("left from an earlier read")};
    QString message;
    const bool ok = tableColumns(connection, table, &found, &message);
    // Reopened ahead of the comparisons, because a failing QCOMPARE leaves the function at once.
    if (closed)
        QVERIFY(connection.open());
    QCOMPARE(ok, read);
    QCOMPARE(found, columns);
    // An expected text ending in a colon and space is only a prefix; some driver reason must
    // follow it.
    if (error.endsWith(QLatin1String(": "))) {
        QVERIFY2(message.startsWith(error) && message.size() > error.size(), qPrintable(message));
        QCOMPARE(message, message.trimmed());
    } else {
        QCOMPARE(message, error);
    }
}

void tst_ReviewSqlite::errorTexts()
{
    QSqlQuery failed(database());
    QVERIFY(!failed.exec(QStringLiteral("SELECT missing_column FROM timeline_records")));
    const QString text = sqliteErrorText(failed);
    QVERIFY2(text.contains(QLatin1String("no such column: missing_column")), qPrintable(text));
    QCOMPARE(text, text.trimmed());

    QSqlQuery succeeded(database());
    QVERIFY(succeeded.exec(QStringLiteral("SELECT COUNT(*) FROM timeline_records")));
    QCOMPARE(sqliteErrorText(succeeded), QStringLiteral("unknown SQLite error"));
}

QTEST_GUILESS_MAIN(tst_ReviewSqlite)

#include "tst_reviewsqlite.moc"
