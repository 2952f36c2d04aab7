#include "traffic/timelines/cookietimelinerecorder.h"

#include "cookieartifactcheck.h"
#include "killdriver.h"
#include "sqlite3program.h"
#include "timelinerecoveredcopy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {

enum class Moment { AfterAttaching, WhileWriting, LaterWhileWriting, AtFinalization };

// An artifact this large, with its write-ahead log, holds more than ten committed records.
// (The log holds every page a commit changes: the table's and its four indexes'.)
constexpr qint64 WritingBytes = 1024 * 1024;

qint64 writtenBytes(const QString &artifact)
{
    return QFileInfo(artifact).size() + QFileInfo(artifact + QStringLiteral("-wal")).size();
}

// Sequences one by one from 1 in write order, each row's evidence_json an object whose
// members its columns repeat.
QStringList committedRowFaults(const QList<QJsonObject> &rows)
{
    QStringList faults;
    for (int i = 0; i < rows.size(); ++i) {
        const QJsonObject &row = rows.at(i);
        if (row.value("sequence").toInteger() != i + 1)
            faults << QStringLiteral("row %1 has sequence %2")
                          .arg(i)
                          .arg(row.value("sequence").toInteger());
        for (const QString &mismatch : CookieArtifactCheck::columnMismatches(row))
            faults << QStringLiteral("row %1: %2").arg(i).arg(mismatch);
    }
    return faults;
}

} // namespace

Q_DECLARE_METATYPE(Moment)

// A browser recording cookies, killed with SIGKILL while its recorder writes, leaves an
// artifact whose committed records are whole and agree with their columns, and the next
// run of the recorder appends to it under a run of its own.
class TestCookieTimelineKill : public QObject
{
    Q_OBJECT

private slots:
    void killedRecorderLeavesCommittedRecords_data();
    void killedRecorderLeavesCommittedRecords();
};

void TestCookieTimelineKill::killedRecorderLeavesCommittedRecords_data()
{
    QTest::addColumn<Moment>("moment");
    QTest::newRow("after attaching") << Moment::AfterAttaching;
    QTest::newRow("while writing") << Moment::WhileWriting;
    QTest::newRow("later while writing") << Moment::LaterWhileWriting;
    QTest::newRow("at finalization") << Moment::AtFinalization;
}

void TestCookieTimelineKill::killedRecorderLeavesCommittedRecords()
{
    QFETCH(Moment, moment);
    QTemporaryDir work;
    QVERIFY(work.isValid());
    const QString artifact = work.filePath(QStringLiteral("acquisition/A-Cookies.sqlite"));
    const QDir markers(work.path());
    ChildCommand command;
    command.program = QStringLiteral(COOKIE_KILL_CHILD_PATH);
    command.arguments = {artifact, work.path(),
                         QString::number(moment == Moment::AtFinalization ? WritingBytes : 0)};
    command.environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    command.environment.remove(QStringLiteral("QTWEBENGINE_REMOTE_DEBUGGING"));
    command.timeoutMs = 60000;
    const KilledRun run = runAndKillWhen(command, [&] {
        switch (moment) {
        case Moment::AfterAttaching:
            return markers.exists(QStringLiteral("attached"));
        case Moment::WhileWriting:
            return writtenBytes(artifact) > WritingBytes;
        case Moment::LaterWhileWriting:
            return writtenBytes(artifact) > 2 * WritingBytes;
        case Moment::AtFinalization:
            return markers.exists(QStringLiteral("finalizing"));
        }
        return false;
    });
    QVERIFY2(!run.timedOut, run.output.right(4000).constData());
    // Killed at finalisation or a little after its end: either leaves a whole artifact.
    QVERIFY2(run.killed || (moment == Moment::AtFinalization && run.finished
                            && run.exitCode == 0),
             run.output.right(4000).constData());
    // Killed while writing, the file's last committed records are in its log alone.
    if (moment == Moment::WhileWriting)
        QVERIFY(QFileInfo::exists(artifact + QStringLiteral("-wal")));

    const QString copy = timelineRecoveredCopy(artifact, work.filePath(QStringLiteral("examined")));
    bool opened = false;
    QCOMPARE(runSqlite3(copy, QStringLiteral("PRAGMA quick_check"), &opened, false),
             QStringList{QStringLiteral("ok")});
    QVERIFY(opened);
    // Right after attaching the first record may not be committed yet.
    QCOMPARE(CookieArtifactCheck::acceptanceViolations(copy), QStringList());
    const QList<QJsonObject> killedRows = CookieArtifactCheck::rows(copy);
    QCOMPARE(committedRowFaults(killedRows), QStringList());
    if (moment != Moment::AfterAttaching)
        QVERIFY(killedRows.size() > 10);
    const qint64 lastStored =
        killedRows.isEmpty() ? 0 : killedRows.last().value("sequence").toInteger();
    const QString killedRunId = killedRows.isEmpty() ? QString()
                                                     : killedRows.last().value("run_id").toString();

    // The next run recovers the file itself and continues its numbering.
    {
        CookieTimelineRecorder next(artifact, nullptr, 10);
        QVERIFY(next.finalize());
        QVERIFY2(next.sqliteFinalized(), qPrintable(next.sqliteFinalizationError()));
    }
    QCOMPARE(CookieArtifactCheck::sealingViolations(artifact), QStringList());
    const QList<QJsonObject> rows = CookieArtifactCheck::rows(artifact);
    QCOMPARE(rows.size(), killedRows.size() + 2);
    QCOMPARE(rows.mid(0, killedRows.size()), killedRows);
    const QList<QJsonObject> appended = CookieArtifactCheck::records(rows.mid(killedRows.size()));
    QVERIFY(appended.first().value("runId").toString() != killedRunId);
    QCOMPARE(appended.first().value("runId"), appended.last().value("runId"));
    QCOMPARE(appended.first().value("controlType").toString(), QStringLiteral("SESSION_START"));
    QCOMPARE(appended.first().value("sequence").toInteger(), lastStored + 1);
    QCOMPARE(appended.first().value("details").toObject().value("continuedFromSequence")
                 .toInteger(),
             lastStored);
    QCOMPARE(appended.last().value("controlType").toString(), QStringLiteral("SESSION_END"));
    QCOMPARE(appended.last().value("sequence").toInteger(), lastStored + 2);
}

QTEST_GUILESS_MAIN(TestCookieTimelineKill)

#include "tst_cookietimelinekill.moc"
