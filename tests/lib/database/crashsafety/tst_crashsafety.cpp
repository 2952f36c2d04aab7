#include "database/acquisitiondatabase.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

// A writer process records events into an acquisition database and is killed
// with SIGKILL in the middle of its writes. Acquisition databases run with a
// rollback journal and synchronous FULL, so the file must come back intact with
// every recording the writer reported and no half of one.
class TestCrashSafety : public QObject
{
    Q_OBJECT

private slots:
    void killedWriterKeepsEveryCommittedRecording();

private:
    struct Counts
    {
        QString integrity;
        qint64 events = -1;
        qint64 evidence = -1;
        qint64 eventsWithoutEvidence = -1;
    };

    // The last count the writer reported before it was killed.
    static qint64 runAndKill(const QString &database, const QString &evidence,
                             const qint64 killAfter);
    static Counts inspect(const QString &database);
};

qint64 TestCrashSafety::runAndKill(const QString &database, const QString &evidence,
                                   const qint64 killAfter)
{
    QProcess writer;
    writer.setProcessChannelMode(QProcess::SeparateChannels);
    writer.start(QStringLiteral(CRASHWRITER_PATH), {database, evidence});
    if (!writer.waitForStarted())
        return -1;
    qint64 reported = 0;
    const auto readCounts = [&writer, &reported]() {
        while (writer.canReadLine())
            reported = writer.readLine().trimmed().toLongLong();
    };
    QDeadlineTimer deadline(60000);
    while (reported < killAfter && writer.state() == QProcess::Running && !deadline.hasExpired()) {
        writer.waitForReadyRead(1000);
        readCounts();
    }
    writer.kill(); // SIGKILL
    writer.waitForFinished();
    readCounts();
    return writer.exitStatus() == QProcess::CrashExit ? reported : -1;
}

TestCrashSafety::Counts TestCrashSafety::inspect(const QString &database)
{
    Counts counts;
    const QString name = QUuid::createUuid().toString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(database);
        if (db.open()) {
            QSqlQuery query(db);
            const auto single = [&query](const QString &statement) {
                return query.exec(statement) && query.next() ? query.value(0) : QVariant();
            };
            counts.integrity = single(QStringLiteral("PRAGMA integrity_check")).toString();
            counts.events = single(QStringLiteral("SELECT COUNT(*) FROM ChainOfCustody"))
                                .toLongLong();
            counts.evidence = single(QStringLiteral("SELECT COUNT(*) FROM Evidence")).toLongLong();
            counts.eventsWithoutEvidence =
                single(QStringLiteral("SELECT COUNT(*) FROM ChainOfCustody c WHERE NOT EXISTS "
                                      "(SELECT 1 FROM Evidence e WHERE e.Event_ID = c.ID)"))
                    .toLongLong();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return counts;
}

void TestCrashSafety::killedWriterKeepsEveryCommittedRecording()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString acquisitionId = QStringLiteral("A-20240101-120000000UTC");
    const QString database = dir.filePath(acquisitionId + QStringLiteral("-DB.sqlite"));
    const QString evidence = dir.filePath(QStringLiteral("shot.png"));
    QFile file(evidence);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.write(QByteArray(48 * 1024, 'p')) > 0);
    file.close();

    qint64 committed = 0;
    for (const qint64 killAfter : {40, 75, 110}) {
        const qint64 reported = runAndKill(database, evidence, killAfter);
        QVERIFY2(reported >= killAfter, "the writer did not report its recordings");

        // The owner's own opening rolls back an interrupted transaction; readers
        // open the file afterwards.
        for (const bool readOnly : {false, true})
            QVERIFY(AcquisitionDatabase::create(database, acquisitionId, 0, readOnly)->isReady());
        const Counts counts = inspect(database);
        QCOMPARE(counts.integrity, QStringLiteral("ok"));
        // One recording may have committed after the last report was written.
        QVERIFY(counts.events >= committed + reported);
        QVERIFY(counts.events <= committed + reported + 1);
        QCOMPARE(counts.evidence, counts.events);
        QCOMPARE(counts.eventsWithoutEvidence, 0);
        committed = counts.events;
    }
}

QTEST_GUILESS_MAIN(TestCrashSafety)
#include "tst_crashsafety.moc"
