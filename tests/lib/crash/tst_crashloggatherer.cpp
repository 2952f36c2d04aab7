/*
 * Tests which log files are copied next to a crash report: the folders searched, the time window,
 * the limits on count and bytes, and the treatment of links. Qt Test calls init() before each test
 * function and each data row, so each begins with an empty root, an empty staging folder and a
 * crash time one hour ago. The tests place logs with writeLog(), run copyRecentLogs() from root to
 * staging, and then check the JSON summary and often the copies too.
 */
#include "crashtestfolder.h"

#include "crash/crashloggatherer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

class TestCrashLogGatherer : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void emptyRootCopiesNothing();
    void mainLogsComeFirst();
    void timeWindowAroundTheCrash_data();
    void timeWindowAroundTheCrash();
    void fileCountIsCapped();
    void byteLimitSkipsOnlyWhatOverflows();
    void linksAreNeverFollowed();

private:
    QString writeLog(const QString &relative, qint64 size, const QDateTime &modified);

    std::unique_ptr<QTemporaryDir> m_root;
    std::unique_ptr<QTemporaryDir> m_staging;
    QDateTime m_crash;
};

void TestCrashLogGatherer::init()
{
    m_root = std::make_unique<QTemporaryDir>();
    // Replacing the pointers destroys the former QTemporaryDir objects, which removes their
    // folders from disk.
    m_staging = std::make_unique<QTemporaryDir>();
    // An hour back leaves room for logs stamped shortly after the crash that still do not lie in
    // the future.
    m_crash = QDateTime::currentDateTimeUtc().addSecs(-3600);
}

// Creates a log of the given size and modification time below the root, with its parent folders.
// An empty result means failure, so callers check it before they rely on the file.
QString TestCrashLogGatherer::writeLog(const QString &relative, qint64 size,
                                       const QDateTime &modified)
{
    const QString path = m_root->filePath(relative);
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // The order matters: resize() changes the modification time, so the wanted time is set last.
    // resize() also sets the length without writing data, which keeps the file of maximum size
    // cheap on file systems with sparse files.
    if (!file.open(QIODevice::WriteOnly) || !file.resize(size)
        || !file.setFileTime(modified, QFileDevice::FileModificationTime))
        return QString();
    return path;
}

void TestCrashLogGatherer::emptyRootCopiesNothing()
{
    const QJsonObject summary =
        CrashLogGatherer::copyRecentLogs(m_root->path(), m_staging->path(), m_crash);
    QCOMPARE(summary.value("filesCopied").toInt(), 0);
    QCOMPARE(summary.value("filesSkipped").toInt(), 0);
    // Byte totals are strings in the summary. toInt() on them would give 0 whatever they hold, so
    // they are compared as text; 104857600 is 100 * 1024 * 1024.
    QCOMPARE(summary.value("bytesCopied").toString(), QStringLiteral("0"));
    QCOMPARE(summary.value("maximumBytes").toString(), QStringLiteral("104857600"));
    QCOMPARE(summary.value("maximumFiles").toInt(), 200);
    QCOMPARE(summary.value("fromUtc").toString(),
             m_crash.addSecs(-300).toString(Qt::ISODateWithMs));
    // Without a valid crash time the window starts one day before now. The 60 seconds of tolerance
    // cover the time that passes between the call and the comparison.
    const QJsonObject withoutCrash =
        CrashLogGatherer::copyRecentLogs(m_root->path(), m_staging->path(), QDateTime());
    const QDateTime from =
        QDateTime::fromString(withoutCrash.value("fromUtc").toString(), Qt::ISODateWithMs);
    QVERIFY(qAbs(from.secsTo(QDateTime::currentDateTimeUtc().addDays(-1))) < 60);
}

void TestCrashLogGatherer::mainLogsComeFirst()
{
    QVERIFY(!writeLog("log/main.log", 10, m_crash).isEmpty());
    QVERIFY(!writeLog("w/case1/log/ws.log", 20, m_crash.addSecs(10)).isEmpty());
    QVERIFY(!writeLog("s/group/case2/log/shared.log", 30, m_crash.addSecs(5)).isEmpty());
    // This file lies in a workspace but not in its "log" folder, so it must not be found. If it
    // were copied, the total would be 65 bytes and not 10 + 20 + 30 = 60.
    QVERIFY(!writeLog("w/case1/other/not-a-log.log", 5, m_crash).isEmpty());
    QCOMPARE(CrashLogGatherer::workspaceLogFiles(m_root->path()),
             QStringList({m_root->filePath("w/case1/log/ws.log"),
                          m_root->filePath("s/group/case2/log/shared.log")}));
    const QJsonObject summary =
        CrashLogGatherer::copyRecentLogs(m_root->path(), m_staging->path(), m_crash);
    QCOMPARE(summary.value("mainLogFilesCopied").toInt(), 1);
    QCOMPARE(summary.value("workspaceLogFilesCopied").toInt(), 2);
    QCOMPARE(summary.value("bytesCopied").toString(), QStringLiteral("60"));
    // Copies keep their path relative to the root, placed below "logs", so files of the same name
    // from different workspaces cannot collide.
    for (const char *copy : {"logs/log/main.log", "logs/w/case1/log/ws.log",
                                "logs/s/group/case2/log/shared.log"}) {
        QVERIFY2(QFileInfo(m_staging->filePath(copy)).isFile(), copy);
        QCOMPARE(CrashTestFolder::permissions(m_staging->filePath(copy)), 0600);
    }
}

void TestCrashLogGatherer::timeWindowAroundTheCrash_data()
{
    QTest::addColumn<int>("secondsBefore");
    QTest::addColumn<bool>("copied");
    // The window opens 300 seconds before the crash, so 301 and 299 lie on either side of its
    // edge.
    QTest::newRow("301 s before") << 301 << false;
    QTest::newRow("299 s before") << 299 << true;
    // The negative value is negated again in the test: addSecs(60) puts the log one minute after
    // the crash.
    QTest::newRow("after") << -60 << true;
}

void TestCrashLogGatherer::timeWindowAroundTheCrash()
{
    QFETCH(int, secondsBefore);
    QFETCH(bool, copied);
    QVERIFY(!writeLog("log/main.log", 10, m_crash.addSecs(-secondsBefore)).isEmpty());
    const QJsonObject summary =
        CrashLogGatherer::copyRecentLogs(m_root->path(), m_staging->path(), m_crash);
    QCOMPARE(summary.value("filesCopied").toInt(), copied ? 1 : 0);
    QCOMPARE(summary.value("filesSkipped").toInt(), copied ? 0 : 1);
}

void TestCrashLogGatherer::fileCountIsCapped()
{
    for (int i = 0; i < 250; ++i)
        QVERIFY(!writeLog(QStringLiteral("log/%1.log").arg(i), 1, m_crash).isEmpty());
    const QJsonObject summary =
        CrashLogGatherer::copyRecentLogs(m_root->path(), m_staging->path(), m_crash);
    QCOMPARE(summary.value("filesCopied").toInt(), 200);
    // Files beyond the cap are counted as skipped: 250 - 200 = 50.
    QCOMPARE(summary.value("filesSkipped").toInt(), 50);
}

void TestCrashLogGatherer::byteLimitSkipsOnlyWhatOverflows()
{
    // big.log is the newest and fills the byte limit exactly. small.log would exceed it by one
    // byte and is skipped, while empty.log adds nothing and still fits, so one file that does not
    // fit must not end the copying. Were small.log taken first, big.log would be the one to
    // overflow.
    QVERIFY(!writeLog("log/big.log", CrashLogGatherer::maximumBytes, m_crash.addSecs(30)).isEmpty());
    QVERIFY(!writeLog("log/small.log", 1, m_crash.addSecs(20)).isEmpty());
    QVERIFY(!writeLog("log/empty.log", 0, m_crash.addSecs(10)).isEmpty());
    const QJsonObject summary =
        CrashLogGatherer::copyRecentLogs(m_root->path(), m_staging->path(), m_crash);
    QCOMPARE(summary.value("filesCopied").toInt(), 2);
    QCOMPARE(summary.value("filesSkipped").toInt(), 1);
    QVERIFY(QFileInfo::exists(m_staging->filePath("logs/log/empty.log")));
    QVERIFY(!QFileInfo::exists(m_staging->filePath("logs/log/small.log")));
}

void TestCrashLogGatherer::linksAreNeverFollowed()
{
    QTemporaryDir elsewhere;
    QVERIFY(QDir().mkpath(elsewhere.filePath("log")));
    QFile secret(elsewhere.filePath("log/secret.log"));
    QVERIFY(secret.open(QIODevice::WriteOnly));
    secret.write("secret");
    secret.close();
    QVERIFY(QDir().mkpath(m_root->filePath("w/case1")));
    // Two kinds of link are laid out: a workspace whose log folder is a link, and a link to a
    // single file inside the real main log folder.
    QVERIFY(QFile::link(elsewhere.filePath("log"), m_root->filePath("w/case1/log")));
    QVERIFY(QDir().mkpath(m_root->filePath("log")));
    QVERIFY(QFile::link(secret.fileName(), m_root->filePath("log/linked.log")));
    // With no crash time the window covers the last day. The secret file was written just now, so
    // its age cannot be what keeps it out.
    const QJsonObject summary =
        CrashLogGatherer::copyRecentLogs(m_root->path(), m_staging->path(), QDateTime());
    QCOMPARE(summary.value("filesCopied").toInt(), 0);
    QCOMPARE(summary.value("filesSkipped").toInt(), 1);
}

QTEST_GUILESS_MAIN(TestCrashLogGatherer)
#include "tst_crashloggatherer.moc"
