#include "killdriver.h"
#include "opensslcertificates.h"
#include "sqlite3program.h"
#include "timelinerecoveredcopy.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Observation rows whose certificate rows are not all there.
const QString IncompleteObservations = QStringLiteral(
    "SELECT COUNT(*) FROM timeline_records r WHERE r.record_type = "
    "'TLS_CERTIFICATE_OBSERVATION' AND r.verified_chain_length + r.received_chain_length != "
    "(SELECT COUNT(*) FROM tls_certificates c WHERE c.run_id = r.run_id "
    "AND c.sequence = r.sequence)");

// Whether an observation is committed, as a reader other than the recorder finds the file
// while it is written; false while it is missing, half made or locked by a commit.
bool observationCommitted(const QString &artifact)
{
    bool read = false;
    const QStringList count =
        runSqlite3(artifact, QStringLiteral("SELECT COUNT(*) FROM certificate_events"), &read);
    return read && count.value(0).toInt() > 0;
}

} // namespace

// A browser recording TLS certificates, killed with SIGKILL at a random moment after its
// first observation was committed, while its writer appends, leaves an artifact that opens
// sound and holds only whole records: no observation without all of its certificate rows.
class tst_TlsCertificateTimelineKill : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void killedRecorderLeavesWholeRecords_data();
    void killedRecorderLeavesWholeRecords();

private:
    QTemporaryDir m_certificates;
    QStringList m_chainFiles;
};

void tst_TlsCertificateTimelineKill::initTestCase()
{
    QVERIFY(m_certificates.isValid());
    OpenSslCertificates openssl(m_certificates.path());
    for (const QString &stem : {QStringLiteral("first"), QStringLiteral("second")}) {
        const OpenSslCertificates::Chain chain = openssl.chain(stem, QStringLiteral("kill.test"));
        QVERIFY2(!chain.leaf.isNull(), qPrintable(openssl.lastError()));
        QByteArray pem;
        for (const QSslCertificate &certificate : chain.leafFirst())
            pem += certificate.toPem();
        const QString file = m_certificates.filePath(stem + QStringLiteral("-chain.pem"));
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly) && out.write(pem) == pem.size());
        m_chainFiles << file;
    }
}

void tst_TlsCertificateTimelineKill::killedRecorderLeavesWholeRecords_data()
{
    QTest::addColumn<int>("earliestMs");
    QTest::addColumn<int>("latestMs");
    // Milliseconds after the first observation is committed.
    QTest::newRow("soon after the first observation") << 20 << 60;
    QTest::newRow("while writing") << 100 << 400;
    QTest::newRow("later while writing") << 500 << 1200;
}

void tst_TlsCertificateTimelineKill::killedRecorderLeavesWholeRecords()
{
    QFETCH(int, earliestMs);
    QFETCH(int, latestMs);
    QTemporaryDir work;
    QVERIFY(work.isValid());
    const QString artifact = work.filePath(QStringLiteral("acquisition/A-Certificates.sqlite"));
    const QString marker = work.filePath(QStringLiteral("recording"));
    const int delayMs = int(QRandomGenerator::global()->bounded(earliestMs, latestMs + 1));
    ChildCommand command;
    command.program = QStringLiteral(TLS_KILL_CHILD_PATH);
    command.arguments = QStringList{artifact, work.path()} + m_chainFiles;
    command.timeoutMs = 60000;
    // The marker only says the observation was handed to the writer: the kill waits for
    // its commit, which a loaded machine may hold back for long.
    QElapsedTimer sinceCommit;
    const KilledRun run = runAndKillWhen(command, [&] {
        if (!sinceCommit.isValid() && QFileInfo::exists(marker) && observationCommitted(artifact))
            sinceCommit.start();
        return sinceCommit.isValid() && sinceCommit.elapsed() >= delayMs;
    });
    QVERIFY2(run.killed, run.output.right(4000).constData());

    QVERIFY2(QFileInfo::exists(artifact), qPrintable(artifact));
    const QString copy = timelineRecoveredCopy(artifact, work.filePath(QStringLiteral("examined")));
    bool opened = false;
    QCOMPARE(runSqlite3(copy, QStringLiteral("PRAGMA integrity_check"), &opened, false),
             QStringList{QStringLiteral("ok")});
    QVERIFY(opened);
    QCOMPARE(sqlite3Value(copy, IncompleteObservations), QStringLiteral("0"));
    QCOMPARE(sqlite3Value(copy, QStringLiteral("SELECT record_type FROM timeline_records "
                                               "ORDER BY sequence LIMIT 1")),
             QStringLiteral("SESSION_START"));
    QVERIFY(sqlite3Value(copy, QStringLiteral("SELECT COUNT(*) FROM certificate_events")).toInt()
            > 0);
}

QTEST_GUILESS_MAIN(tst_TlsCertificateTimelineKill)

#include "tst_tlscertificatetimelinekill.moc"
