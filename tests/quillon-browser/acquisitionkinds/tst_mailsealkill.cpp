#include "dovecotserver.h"
#include "killdriver.h"
#include "sqlite3program.h"
#include "testfiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QJsonObject>
#include <QLocale>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

namespace {

constexpr int KillCount = 12;
constexpr int Mails = 10;
const QDate Day(2024, 3, 12);

// What the child names before it starts the download.
struct Plan
{
    QString database;
    QString acquisition;
};

std::optional<Plan> readPlan(const QString &work)
{
    const QJsonObject plan = readChildPlan(work);
    if (plan.isEmpty())
        return std::nullopt;
    return Plan{plan.value(QLatin1String("database")).toString(),
                plan.value(QLatin1String("acquisition")).toString()};
}

// Every third mail carries half a MiB of random bytes, so that the seals take
// a while and the killing moments spread over fetches, seals and packages.
QByteArray mail(int index)
{
    QByteArray body = "Mail " + QByteArray::number(index) + " body.\r\n";
    if (index % 3 == 0) {
        QByteArray noise(512 * 1024, Qt::Uninitialized);
        QRandomGenerator generator{quint32(index)};
        generator.fillRange(reinterpret_cast<quint32 *>(noise.data()), noise.size() / 4);
        for (const QByteArray &line : noise.toBase64().split('\n'))
            for (qsizetype at = 0; at < line.size(); at += 76)
                body += line.mid(at, 76) + "\r\n";
    }
    const QDateTime date(Day, QTime(8, index), Qt::UTC);
    return "From: sender@example.org\r\nTo: investigator@example.org\r\nSubject: Mail "
           + QByteArray::number(index) + "\r\nDate: "
           + QLocale::c().toString(date, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss")).toLatin1()
           + " +0000\r\nMIME-Version: 1.0\r\nContent-Type: text/plain\r\n\r\n" + body;
}

// The evidence ids below the acquisition folder: of folders, working
// archives and final packages alike.
QSet<QString> evidenceBases(const QString &acquisition)
{
    QSet<QString> bases;
    QDirIterator it(acquisition, QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo entry(it.next());
        if (!entry.fileName().startsWith(QLatin1String("E-")))
            continue;
        QString path = entry.absoluteFilePath();
        if (path.endsWith(QLatin1String("UTC-archive.zip")))
            path.chop(int(qstrlen("-archive.zip")));
        else if (path.endsWith(QLatin1String("UTC.zip")))
            path.chop(4);
        else if (!entry.isDir() || !path.endsWith(QLatin1String("UTC")))
            continue;
        bases.insert(path);
    }
    return bases;
}

} // namespace

// A browser killed with SIGKILL anywhere in a mail download whose mails are
// sealed side by side leaves every sealed mail whole (its package and working
// archive verify, and the package holds the server's bytes), every other one
// absent or still in its evidence folder, never half, and a database that
// opens. The killing moments are random; the seed is printed and can be given
// in MAIL_SEAL_KILL_SEED to repeat a run.
class TestMailSealKill : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void completeRunSealsEveryMail();
    void killedAnywhereLeavesNoHalfMail();

private:
    KilledRun runChild(const QString &work, qint64 delayMs, qint64 *downloadMs = nullptr);
    // The number of sealed mails left in the work folder.
    int checkLeftState(const QString &work, const QString &moment);
    void checkSealedMail(const QString &base, const QString &unpacked, const QString &moment);

    QTemporaryDir m_dir;
    std::unique_ptr<DovecotServer> m_server;
    QSet<QByteArray> m_mails;
    qint64 m_downloadMs = 0;
};

void TestMailSealKill::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_server = std::make_unique<DovecotServer>();
    for (int i = 0; i < Mails; ++i) {
        const QByteArray bytes = mail(i);
        QVERIFY(!m_server->maildir()
                     .add(QString(), bytes, QDateTime(Day, QTime(12, 0), Qt::UTC), false,
                          QStringLiteral("S"))
                     .isEmpty());
        m_mails.insert(bytes);
    }
    QVERIFY2(m_server->start(), qPrintable(m_server->errorString()));
}

void TestMailSealKill::cleanupTestCase()
{
    if (m_server)
        m_server->stop();
}

// Kills the child once it has been downloading for delayMs (never, when
// negative). downloadMs receives how long it downloaded.
KilledRun TestMailSealKill::runChild(const QString &work, qint64 delayMs, qint64 *downloadMs)
{
    ChildCommand command = childInFolder(QStringLiteral(MAIL_SEAL_CHILD_PATH),
                                         {work, QString::number(m_server->imapsPort()),
                                          m_server->user(), m_server->password(),
                                          m_server->caFile(), Day.toString(Qt::ISODate)},
                                         work);
    command.environment.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
    command.timeoutMs = 600000;
    return runAndKillAfterFile(command, work + QStringLiteral("/plan.json"), delayMs,
                               downloadMs);
}

void TestMailSealKill::checkSealedMail(const QString &base, const QString &unpacked,
                                       const QString &moment)
{
    const QString package = base + QStringLiteral(".zip");
    const QString archive = base + QStringLiteral("-archive.zip");
    const QString where = moment + QStringLiteral(": ") + base;
    QVERIFY2(sevenZip({QStringLiteral("t"), package}) == 0, qPrintable(where));
    QVERIFY2(QFileInfo(archive).isFile(), qPrintable(where));
    const QString alone = unpacked + QStringLiteral("/package");
    QVERIFY(QDir().mkpath(alone));
    QVERIFY(QFile::copy(package, alone + QStringLiteral("/") + QFileInfo(package).fileName()));
    const QList<QByteArray> mails =
        unpackedFiles(alone, unpacked + QStringLiteral("/files"), QStringLiteral("*-Mail.eml"))
            .values();
    QCOMPARE(mails.size(), 1);
    QVERIFY2(m_mails.contains(mails.first()), qPrintable(where));
}

int TestMailSealKill::checkLeftState(const QString &work, const QString &moment)
{
    const std::optional<Plan> plan = readPlan(work);
    if (!plan) {
        qWarning("%s: no plan", qPrintable(moment));
        return -1;
    }
    int sealed = 0;
    int index = 0;
    for (const QString &base : evidenceBases(plan->acquisition)) {
        const QString where = moment + QStringLiteral(": ") + base;
        const QString archive = base + QStringLiteral("-archive.zip");
        if (QFileInfo::exists(archive) && sevenZip({QStringLiteral("t"), archive}) != 0) {
            qWarning("%s: the working archive fails its test", qPrintable(where));
            return -1;
        }
        if (QFileInfo::exists(base + QStringLiteral(".zip"))) {
            checkSealedMail(base, work + QStringLiteral("/unpacked/") + QString::number(++index),
                            moment);
            if (QTest::currentTestFailed())
                return -1;
            ++sealed;
        } else if (!QFileInfo(base).isDir()) {
            qWarning("%s: neither sealed nor in its folder", qPrintable(where));
            return -1;
        }
    }
    // Opened as the next session opens it, so that a hot journal is rolled back.
    bool ok = false;
    const QStringList check =
        runSqlite3(plan->database, QStringLiteral("PRAGMA integrity_check;"), &ok, false);
    if (!ok || check.value(0) != QLatin1String("ok")) {
        qWarning("%s: the database does not open whole", qPrintable(moment));
        return -1;
    }
    return sealed;
}

void TestMailSealKill::completeRunSealsEveryMail()
{
    const QString work = m_dir.filePath(QStringLiteral("complete"));
    QVERIFY(QDir().mkpath(work));
    const KilledRun run = runChild(work, -1, &m_downloadMs);
    QVERIFY2(run.finished && run.exitCode == 0, run.output.right(4000).constData());
    QCOMPARE(checkLeftState(work, QStringLiteral("complete run")), Mails);
    qInfo("the download took %lld ms", m_downloadMs);
}

void TestMailSealKill::killedAnywhereLeavesNoHalfMail()
{
    QVERIFY2(m_downloadMs > 0, "the complete run must pass first");
    QRandomGenerator generator(killMomentSeed("MAIL_SEAL_KILL_SEED"));
    int killed = 0;
    int partly = 0;
    for (int i = 0; i < KillCount; ++i) {
        const qint64 delayMs = generator.bounded(m_downloadMs);
        const QString moment = QStringLiteral("kill %1 after %2 ms").arg(i).arg(delayMs);
        const QString work = m_dir.filePath(QStringLiteral("kill-%1").arg(i));
        QVERIFY(QDir().mkpath(work));
        const KilledRun run = runChild(work, delayMs);
        QVERIFY2(run.started && !run.timedOut, qPrintable(moment));
        QVERIFY2(run.killed || run.exitCode == 0, run.output.right(4000).constData());
        killed += run.killed ? 1 : 0;
        const int sealed = checkLeftState(work, moment);
        QVERIFY2(sealed >= 0, qPrintable(moment));
        partly += sealed > 0 && sealed < Mails ? 1 : 0;
        QDir(work).removeRecursively();
    }
    qInfo("%d of %d runs killed, %d with some mails sealed", killed, KillCount, partly);
    QVERIFY2(killed > 0, "no run was killed");
}

QTEST_GUILESS_MAIN(TestMailSealKill)
#include "tst_mailsealkill.moc"
