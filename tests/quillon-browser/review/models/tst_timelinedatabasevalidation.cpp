/*
 * Checks openReadOnlyDatabase and the three schema checks on real recorded files and on damaged
 * copies of them. initTestCase builds the originals once and stores their paths by kind; each
 * schema row copies one, applies SQL to the copy, opens it and runs the check for its kind. The
 * error strings are compared in full, and file digests are taken around the calls. Connections are
 * registered with Qt under a common name prefix, which lets the tests see whether one was left
 * behind after close().
 */
#include "review/models/reviewartifactconnection.h"
#include "review/models/timelinedatabasevalidation.h"

#include "enginetestsupport.h"
#include "reviewacquisition.h"
#include "reviewartifactcopy.h"
#include "reviewartifactfolder.h"
#include "testfiles.h"
#include "timelineartifacts.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <functional>
#include <memory>

// The checks that stand between the timeline and the rows of its three files, over the
// acquisition database the real database layer wrote and the artifacts the real cookie and
// TLS certificate recorders sealed, and over copies damaged with the sqlite3 program. No
// check changes a byte of what it read.
class tst_TimelineDatabaseValidation : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void opening_data();
    void opening();
    void schemas_data();
    void schemas();
    void overwrittenPagesNameEveryProblem();
    void connectionsNeverShared();

private:
    QString copy(const QString &kind, const QString &statements);

    QTemporaryDir m_data;
    // Built in initTestCase because it needs the path of m_data, which is declared first and
    // therefore outlives it.
    std::unique_ptr<ReviewAcquisition> m_acquisition;
    ReviewArtifactFolder m_folder;
    TimelineArtifacts m_artifacts;
    // Maps a kind to the path of its intact file. Tests that need damage work on copies, since
    // every later row starts from these.
    QHash<QString, QString> m_originals;
};

namespace {

// These three strings serve both as keys of m_originals and as the selector in validation().
const QString AcquisitionDb = QStringLiteral("acquisition");
const QString Cookie = QStringLiteral("cookie");
const QString Certificate = QStringLiteral("certificate");
const QString Base = QStringLiteral("TimelineValidationTest");

using Validation =
    std::function<bool(const ReviewArtifactConnection &, const QString &, QString *)>;

// Gives the three checks one signature. The acquisition check takes no path, so a lambda drops it;
// any kind other than cookie or certificate ends up there.
Validation validation(const QString &kind)
{
    if (kind == Cookie)
        return validateCookieSchema;
    if (kind == Certificate)
        return validateCertificateSchema;
    return [](const ReviewArtifactConnection &connection, const QString &, QString *error) {
        return validateAcquisitionSchema(connection, error);
    };
}

// The names of connections still registered under this test's prefix; connections of other code do
// not count.
QStringList registered()
{
    return QSqlDatabase::connectionNames().filter(Base + QLatin1Char('-'));
}

// One pass, as the checks fill their messages: "%2" in a path stays text.
QString withPath(QString text, const QString &path)
{
    return text.replace(QLatin1String("%1"), path);
}

} // namespace

// Names the copy after the current data row, so "cookie user_version 0" becomes
// cookie_user_version_0.sqlite and rows do not overwrite each other. It therefore works only in a
// data-driven test, and a "%2" in the tag ends up in the path.
QString tst_TimelineDatabaseValidation::copy(const QString &kind, const QString &statements)
{
    const QString name = QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_')
                         + QStringLiteral(".sqlite");
    return m_folder.copy(m_originals.value(kind), name, statements);
}

void tst_TimelineDatabaseValidation::initTestCase()
{
    QVERIFY(m_data.isValid());
    QVERIFY(m_folder.isValid());
    m_acquisition = std::make_unique<ReviewAcquisition>(m_data.path(), QStringLiteral("C1"),
                                                        QStringLiteral("A1"));
    m_acquisition->addRecord({QStringLiteral("E1"), QStringLiteral("Screenshot"), QString(),
                              QStringLiteral("Evidences/E1/shot.png"),
                              QStringLiteral("https://shop.test/")});
    const QString database = m_acquisition->path(QStringLiteral("acquisition.db"));
    QVERIFY(m_acquisition->writeDatabase(database, {}));

    QVERIFY(m_artifacts.record({{"https://a.localhost/", "alpha"}}));

    m_originals = {{AcquisitionDb, database},
                   {Cookie, m_artifacts.cookiePath()},
                   {Certificate, m_artifacts.certificatePath()}};
    // Taken before any test runs, so cleanupTestCase can tell whether any of them altered an
    // original.
    m_folder.keepDigests(m_originals.values());
}

void tst_TimelineDatabaseValidation::cleanupTestCase()
{
    // Joining the paths makes a failure print which files changed.
    QCOMPARE(m_folder.changedOriginals().join(QLatin1String(", ")), QString());
    QVERIFY(registered().isEmpty());
}

// Files refused before, while and after they are opened; connected tells whether a
// connection was registered for the caller to remove.
void tst_TimelineDatabaseValidation::opening_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("connected");
    QTest::addColumn<QString>("expected");

    const QString folder = m_folder.path();
    const QString notSqlite = m_folder.filePath(QStringLiteral("notes.sqlite"));
    // 8192 bytes of one letter: large enough to be a database, but without the SQLite header.
    QVERIFY(putFile(notSqlite, QByteArray(8192, 'n')));
    const QString link = m_folder.filePath(QStringLiteral("link-to-cookies.sqlite"));
    QVERIFY(QFile::link(m_originals.value(Cookie), link));
    const QString folderLink = m_folder.filePath(QStringLiteral("link-to-folder"));
    QVERIFY(QFile::link(folder, folderLink));

    QTest::newRow("empty path") << QString() << false << "SQLite database path is empty";
    // The same message covers whatever is not a file, even though the folder does exist.
    QTest::newRow("a folder") << folder << false << "SQLite database does not exist: '%1'";
    QTest::newRow("a link to a folder")
        << folderLink << false << "SQLite database does not exist: '%1'";
    QTest::newRow("missing file") << m_folder.filePath(QStringLiteral("missing.sqlite")) << false
                                  << "SQLite database does not exist: '%1'";
    // SQLite reads the header at the first statement, not at open, so a connection is already
    // registered when the file is refused.
    QTest::newRow("not SQLite")
        << notSqlite << true
        << "Cannot validate SQLite database '%1': file is not a database Unable to execute statement";
    // Every row of quick_check goes into one message, joined with "; ", even when two rows read
    // the same.
    QTest::newRow("two quick_check problems")
        << m_folder.copy(m_originals.value(Cookie), QStringLiteral("quick-check.sqlite"),
                         ReviewArtifactCopy::TwoQuickCheckProblems)
        << true
        << "SQLite database '%1' failed quick_check: NULL value in probe.v; NULL value in probe.v";
    // A link to a file is accepted, unlike the link to a folder above.
    QTest::newRow("a link to an artifact") << link << true << QString();
    QTest::newRow("intact acquisition database")
        << m_originals.value(AcquisitionDb) << true << QString();
}

void tst_TimelineDatabaseValidation::opening()
{
    QFETCH(QString, path);
    QFETCH(bool, connected);
    QFETCH(QString, expected);
    const QString before = path.isEmpty() ? QString() : sha256sum(path);
    ReviewArtifactConnection connection;
    // A marker text: a successful open must leave the caller's string alone, and a failure must
    // replace it.
    QString error = QStringLiteral("untouched");
    const bool opened = openReadOnlyDatabase(path, Base, &connection, &error);
    QCOMPARE(error, expected.isEmpty() ? QStringLiteral("untouched") : withPath(expected, path));
    QCOMPARE(opened, expected.isEmpty());
    // A refusal after opening leaves the connection registered, so the caller has to close it on
    // failure too.
    QCOMPARE(registered(), connected ? QStringList{connection.connectionName()} : QStringList());
    // The block also ends both queries before close(); Qt complains when a connection is removed
    // while queries still use it.
    if (opened) {
        // Query-only besides read-only: not even the test can write through it.
        QSqlQuery mode(connection.database());
        QVERIFY(mode.exec(QStringLiteral("PRAGMA query_only")) && mode.next());
        QCOMPARE(mode.value(0).toInt(), 1);
        QSqlQuery write(connection.database());
        QVERIFY(!write.exec(QStringLiteral("CREATE TABLE written(v)")));
    }
    // Must work in every row, including those where nothing was ever opened.
    connection.close();
    QVERIFY(registered().isEmpty());
    if (!before.isEmpty())
        QCOMPARE(sha256sum(path), before);
}

// Each file's identity and columns, on copies the sqlite3 program changed; an empty expected
// text: the file passes.
void tst_TimelineDatabaseValidation::schemas_data()
{
    // kind picks the check and source picks the file to copy. They differ only in the two rows
    // that pass one artifact off as the other.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("statements");
    QTest::addColumn<QString>("expected");

    // Returns the row after its first column, so the caller streams the remaining three.
    const auto row = [](const char *tag, const QString &kind) -> QTestData & {
        return QTest::newRow(tag) << kind;
    };
    const QString identity = QStringLiteral("SQLite artifact '%1' has invalid artifact identity "
                                            "metadata");
    row("cookie as recorded", Cookie) << Cookie << QString() << QString();
    row("certificate as recorded", Certificate) << Certificate << QString() << QString();
    row("acquisition as written", AcquisitionDb) << AcquisitionDb << QString() << QString();

    // Versions 0 and 2 are both refused, so the check does not accept a file merely for being
    // newer.
    row("cookie user_version 0", Cookie)
        << Cookie << QStringLiteral("PRAGMA user_version=0;")
        << "SQLite artifact '%1' has unsupported schema version 0";
    row("cookie user_version 2", Cookie)
        << Cookie << QStringLiteral("PRAGMA user_version=2;")
        << "SQLite artifact '%1' has unsupported schema version 2";
    // The tag puts "%2" into the file name. If the message were filled by chained arg() calls, the
    // version number would land inside the path.
    row("certificate user_version 2 in a %2 path", Certificate)
        << Certificate << QStringLiteral("PRAGMA user_version=2;")
        << "SQLite artifact '%1' has unsupported schema version 2";
    // The file itself is intact; only its kind is wrong, and the identity message has to say so.
    row("certificate artifact as the cookie file", Cookie) << Certificate << QString() << identity;
    row("cookie artifact as the certificate file", Certificate) << Cookie << QString() << identity;
    row("no artifact_metadata", Cookie)
        << Cookie << QStringLiteral("DROP TABLE artifact_metadata;")
        << "Required table 'artifact_metadata' is missing or has no columns";
    // A table that exists but lacks a needed column gets a different message from a table that is
    // missing.
    row("metadata without metadata_value", Certificate)
        << Certificate
        << QStringLiteral("ALTER TABLE artifact_metadata RENAME COLUMN metadata_value TO value;")
        << "SQLite artifact '%1' has an invalid metadata table";
    // '01' equals 1 as a number, so this row shows that the stored version is compared as text.
    row("schema_version 01", Cookie)
        << Cookie
        << QStringLiteral("UPDATE artifact_metadata SET metadata_value='01' "
                          "WHERE metadata_key='schema_version';")
        << identity;
    // The format value is compared with regard to case.
    row("artifact_format in upper case", Certificate)
        << Certificate
        << QStringLiteral("UPDATE artifact_metadata SET metadata_value=upper(metadata_value) "
                          "WHERE metadata_key='artifact_format';")
        << identity;
    // A missing key gives the same message as a wrong value.
    row("no artifact_format", Cookie)
        << Cookie
        << QStringLiteral("DELETE FROM artifact_metadata WHERE metadata_key='artifact_format';")
        << identity;
    // A repeated key: the later row decides, as the rows come.
    row("artifact_format repeated, the last one right", Cookie)
        << Cookie
        << QStringLiteral("CREATE TABLE kept AS SELECT * FROM artifact_metadata;"
                          "DROP TABLE artifact_metadata;"
                          "CREATE TABLE artifact_metadata(metadata_key TEXT, metadata_value TEXT);"
                          "INSERT INTO artifact_metadata VALUES ('artifact_format', 'other');"
                          "INSERT INTO artifact_metadata SELECT * FROM kept; DROP TABLE kept;")
        << QString();
    // SQLite ignores case in column names, but this check does not. The missing names come sorted,
    // cookie_path before run_id, although they were renamed the other way round.
    row("cookie columns in another case", Cookie)
        << Cookie
        << QStringLiteral("ALTER TABLE timeline_records RENAME COLUMN run_id TO Run_Id;"
                          "ALTER TABLE timeline_records RENAME COLUMN cookie_path TO COOKIE_PATH;")
        << "Table 'timeline_records' lacks required columns: cookie_path, run_id";
    row("certificate column missing", Certificate)
        << Certificate
        << QStringLiteral("ALTER TABLE timeline_records RENAME COLUMN leaf_sha256 TO leaf;")
        << "Table 'timeline_records' lacks required columns: leaf_sha256";
    // IF EXISTS keeps the script running on a file that has no such view.
    row("no timeline_records", Cookie)
        << Cookie
        << QStringLiteral("DROP VIEW IF EXISTS cookie_events; DROP TABLE timeline_records;")
        << "Required table 'timeline_records' is missing or has no columns";
    // All missing columns are named in one message, again sorted and not in the order of the
    // renames.
    row("evidence columns in another case", AcquisitionDb)
        << AcquisitionDb
        << QStringLiteral("ALTER TABLE Evidence RENAME COLUMN URL TO url;"
                          "ALTER TABLE Evidence RENAME COLUMN TimeStamp_UTC TO Timestamp_UTC;"
                          "ALTER TABLE Evidence RENAME COLUMN FilePath TO filepath;")
        << "Table 'Evidence' lacks required columns: FilePath, TimeStamp_UTC, URL";
    // The video reader needs the custody time; this check asks for ID and the text only.
    row("custody without TimeStamp_UTC", AcquisitionDb)
        << AcquisitionDb << QStringLiteral("ALTER TABLE ChainOfCustody DROP COLUMN TimeStamp_UTC;")
        << QString();
    row("custody without Event_Description", AcquisitionDb)
        << AcquisitionDb
        << QStringLiteral("ALTER TABLE ChainOfCustody DROP COLUMN Event_Description;")
        << "Table 'ChainOfCustody' lacks required columns: Event_Description";
    row("no ChainOfCustody", AcquisitionDb)
        << AcquisitionDb << QStringLiteral("DROP TABLE ChainOfCustody;")
        << "Required table 'ChainOfCustody' is missing or has no columns";
}

void tst_TimelineDatabaseValidation::schemas()
{
    QFETCH(QString, kind);
    QFETCH(QString, source);
    QFETCH(QString, statements);
    QFETCH(QString, expected);
    const QString path = copy(source, statements);
    QVERIFY(!path.isEmpty());
    // Taken after the statements were applied, so it covers only what opening, checking and
    // closing do.
    const QString before = sha256sum(path);
    ReviewArtifactConnection connection;
    QString error;
    // Every copy here must open: opening judges whether the file is sound, and the schema is left
    // to the check that follows.
    QVERIFY2(openReadOnlyDatabase(path, Base, &connection, &error), qPrintable(error));
    // Set again after opening, so the comparison concerns only the schema check.
    error = QStringLiteral("untouched");
    const bool valid = validation(kind)(connection, path, &error);
    QCOMPARE(error, expected.isEmpty() ? QStringLiteral("untouched") : withPath(expected, path));
    QCOMPARE(valid, expected.isEmpty());
    // Closed before the digest, so a write made on closing would be noticed too.
    connection.close();
    QCOMPARE(sha256sum(path), before);
}

// Pages written over: every row quick_check gives, as the sqlite3 program reads them.
void tst_TimelineDatabaseValidation::overwrittenPagesNameEveryProblem()
{
    const QString path =
        m_folder.copy(m_originals.value(Cookie), QStringLiteral("overwritten.sqlite"));
    QVERIFY(!path.isEmpty());
    // Every page after the schema's first one: each table and index root is lost.
    const qint64 pageSize = sqlite3Value(path, QStringLiteral("PRAGMA page_size;")).toLongLong();
    QVERIFY(pageSize > 0);
    // Starts at the second page and runs to the end: with pages of 4096 bytes in a 40960-byte
    // file, 36864 bytes from offset 4096. The first page stays whole, so the file still opens as
    // SQLite and quick_check can run.
    QVERIFY(ReviewArtifactCopy::overwrite(path, pageSize, int(QFileInfo(path).size() - pageSize)));
    // Rows as the program gives them in JSON: the tree check's one row holds a line per page.
    const QJsonArray rows =
        QJsonDocument::fromJson(runSqlite3(path, QStringLiteral("PRAGMA quick_check;"), nullptr,
                                           true, {QStringLiteral("-json")})
                                    .join('\n')
                                    .toUtf8())
            .array();
    QStringList problems;
    for (const QJsonValue &row : rows)
        problems << row.toObject().value(QStringLiteral("quick_check")).toString();
    QVERIFY(!problems.isEmpty());
    // More than one line break in the first row proves that a multi-line row was met, so the
    // comparison below covers line breaks kept inside a row.
    QVERIFY2(problems.first().count('\n') > 1, qPrintable(problems.first()));
    ReviewArtifactConnection connection;
    QString error;
    QVERIFY(!openReadOnlyDatabase(path, Base, &connection, &error));
    // The two-argument arg() fills both places in one pass, so a percent sign in the path or in a
    // problem is not taken for a placeholder.
    QCOMPARE(error, QStringLiteral("SQLite database '%1' failed quick_check: %2")
                        .arg(path, problems.join(QStringLiteral("; "))));
}

// Two connections on one file, and one opened again after it closed: every name its own.
void tst_TimelineDatabaseValidation::connectionsNeverShared()
{
    const QString path = m_originals.value(AcquisitionDb);
    ReviewArtifactConnection first;
    ReviewArtifactConnection second;
    QString error;
    QVERIFY2(openReadOnlyDatabase(path, Base, &first, &error), qPrintable(error));
    QVERIFY2(openReadOnlyDatabase(path, Base, &second, &error), qPrintable(error));
    // Saved now, because the same object gets another name when it is opened again.
    const QString firstName = first.connectionName();
    first.close();
    QVERIFY2(openReadOnlyDatabase(path, Base, &first, &error), qPrintable(error));
    const QStringList names = {firstName, second.connectionName(), first.connectionName()};
    // A set drops duplicates, so a size of 3 means that no name was used twice, not even after its
    // first use had ended.
    QCOMPARE(QSet<QString>(names.cbegin(), names.cend()).size(), 3);
    for (const QString &name : names) {
        QVERIFY(name.startsWith(Base + QLatin1Char('-')));
        QVERIFY(!QUuid::fromString(name.mid(Base.size() + 1)).isNull());
        // A UUID has 36 characters without braces and 38 with them. fromString() accepts both
        // forms, so the length is what rules out the braces.
        QCOMPARE(name.size(), Base.size() + 1 + 36);
    }
    // Three names were handed out but only two remain: closing the first connection removed its
    // old name.
    QCOMPARE(registered().size(), 2);
    first.close();
    second.close();
    QVERIFY(registered().isEmpty());
}

ENGINE_TEST_MAIN(tst_TimelineDatabaseValidation)
#include "tst_timelinedatabasevalidation.moc"
