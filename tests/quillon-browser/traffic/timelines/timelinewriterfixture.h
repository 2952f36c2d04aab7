#pragma once

#include "sqlite3program.h"
#include "traffic/timelines/sqliteevidenceoutcome.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLatin1Char>
#include <QLatin1String>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

// A timeline evidence writer on a file in a fresh folder, keeping every message it reports;
// the file is read and changed with the sqlite3 program. Writer is the timeline's writer,
// made with the path and an error callback; Finalize its finalisation, which seal() calls;
// DefaultName the file a fixture made without a path writes.
template <typename Writer, SqliteEvidenceOutcome::Report (Writer::*Finalize)(),
          const QString &DefaultName>
class TimelineWriterFixture
{
public:
    using Report = SqliteEvidenceOutcome::Report;

    // A blank path, or one SQLite takes as a name of its own (":memory:"), is given as it is.
    explicit TimelineWriterFixture(const QString &relativePath = DefaultName)
        : path(relativePath.trimmed().isEmpty() || relativePath.startsWith(QLatin1Char(':'))
                   ? relativePath
                   : folder.filePath(relativePath))
    {
    }

    Report seal() { return (writer.*Finalize)(); }
    bool write(const QJsonObject &record)
    {
        return writer.writeRecord(QJsonDocument(record).toJson(QJsonDocument::Compact), record);
    }
    QStringList query(const QString &sql) const { return runSqlite3(path, sql); }
    QString value(const QString &sql) const { return sqlite3Value(path, sql); }
    QString rowCount(const QString &table) const
    {
        return value(QStringLiteral("SELECT COUNT(*) FROM ") + table);
    }
    // Changes the file with the sqlite3 program, before or beside the writer.
    bool change(const QString &statements) const
    {
        bool ok = false;
        runSqlite3(path, statements, &ok, false);
        return ok;
    }
    // An empty file in the folder, where a path of the writer may need a folder.
    bool makeFile(const QString &name) const
    {
        QFile file(folder.filePath(name));
        return file.open(QIODevice::WriteOnly);
    }
    // text with "%1" standing for the artifact's path.
    QString message(QString text) const { return text.replace(QLatin1String("%1"), path); }
    // One file of zeroBytes zeros beside the artifact per suffix, for a writer that has closed
    // the file: SQLite sees no hot journal in them, so that only a sealing finds them.
    bool leaveSidecars(const QStringList &suffixes, int zeroBytes = 512) const
    {
        for (const QString &suffix : suffixes) {
            QFile sidecar(path + suffix);
            if (!sidecar.open(QIODevice::WriteOnly)
                || sidecar.write(QByteArray(zeroBytes, '\0')) != zeroBytes)
                return false;
        }
        return true;
    }

    QTemporaryDir folder;
    QString path;
    QStringList reported;
    Writer writer{path, [this](const QString &text) { reported << text; }};
};

// The sealing checks every timeline writer shares, for a fixture that wrote nothing yet.

// The columns of a column-rule test's rows: the members a record is given (as Members, the
// test's own form of them), the column and what it holds as SQL quote() gives it.
template <typename Members>
void addColumnRuleColumns()
{
    QTest::addColumn<Members>("members");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("stored");
}

// The record is written without a report, and the table's one row holds stored in column,
// as SQL quote() gives it.
template <typename Fixture>
void checkColumnStored(Fixture &fixture, const QJsonObject &record, const QString &table,
                       const QString &column, const QString &stored)
{
    QVERIFY(fixture.write(record));
    QCOMPARE(fixture.reported, QStringList());
    QCOMPARE(fixture.query(QStringLiteral("SELECT quote(%1) FROM %2").arg(column, table)),
             QStringList{stored});
}

// The finalisation fails, its last failure lastError (a copy: the check may add to what the
// fixture keeps).
template <typename Fixture>
void checkSealingFails(Fixture &fixture, const QString lastError)
{
    const SqliteEvidenceOutcome::Report report = fixture.seal();
    QVERIFY(!report.succeeded);
    QVERIFY(!report.complete);
    QCOMPARE(report.lastError, lastError);
}

// A second finalisation seals nothing: a journal left after the first is not reported.
template <typename Fixture>
void checkSecondFinalizationSealsNothing(Fixture &fixture, const QJsonObject &record)
{
    QVERIFY(fixture.write(record));
    const SqliteEvidenceOutcome::Report first = fixture.seal();
    QVERIFY2(first.succeeded && first.complete, qPrintable(first.lastError));
    QVERIFY(fixture.writer.isFinalized());

    // A second sealing would find this file and fail.
    QVERIFY(fixture.leaveSidecars({QStringLiteral("-journal")}, 0));
    const SqliteEvidenceOutcome::Report second = fixture.seal();
    QVERIFY(second.succeeded && second.complete);
    QCOMPARE(second.lastError, first.lastError);
    QCOMPARE(second.lastError, QString());
    QCOMPARE(fixture.reported, QStringList());
}

// A read-only reader, as the review opens one, that keeps the file open through the sealing
// keeps it in write-ahead logging: the sealing fails with messages (in "%1" the path, in
// "%2" the log's files), each reported once, and the record stays readable beside the log.
template <typename Fixture>
void checkHeldFileFailsSealing(Fixture &fixture, const QJsonObject &record, QStringList messages)
{
    QVERIFY(fixture.write(record));
    const QString name = QStringLiteral("held-reader");
    {
        QSqlDatabase reader = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        reader.setDatabaseName(fixture.path);
        reader.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        QVERIFY(reader.open());
        QSqlQuery read(reader);
        QVERIFY(read.exec(QStringLiteral("SELECT COUNT(*) FROM timeline_records")) && read.next());
        QCOMPARE(read.value(0).toInt(), 1);

        const SqliteEvidenceOutcome::Report sealing = fixture.seal();
        const QString file = QFileInfo(fixture.path).fileName();
        for (QString &message : messages)
            message = fixture.message(message).replace(QLatin1String("%2"),
                                                       file + QStringLiteral("-wal, ") + file
                                                           + QStringLiteral("-shm"));
        QCOMPARE(fixture.reported, messages);
        QVERIFY(!sealing.succeeded);
        QVERIFY(!sealing.complete);
        QVERIFY(read.exec(QStringLiteral("SELECT COUNT(*) FROM timeline_records")) && read.next());
        QCOMPARE(read.value(0).toInt(), 1);
    }
    QSqlDatabase::removeDatabase(name);
}
