/*
 * Checks writeSystemInformation, which writes facts about the machine as "Caption: value" lines.
 * Most tests get the file's text through writtenFacts, pick single values out of it with value()
 * and compare them with the output of system programs run through shell(). The last three tests
 * look at the file instead: an older one is replaced completely, an unwritable path is reported,
 * and a failed write keeps the former content. Each test works in a folder of its own made by
 * init.
 */
#include "filesizelimit.h"
#include "evidence/hostfacts/systeminformation.h"
#include "testfiles.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMultiHash>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// The acquisition machine's system information, checked against what the
// system's own programs say about this machine. The test runs with
// TZ=Europe/Berlin and LANG=de_DE.UTF-8.
class TestSystemInformation : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void factsOfThisMachine_data();
    void factsOfThisMachine();
    void everyInterfaceAddress();
    void timesAreCurrent();
    void earlierFileIsReplaced();
    void unwritablePathIsReported();
    void fullDiskKeepsTheFormerFile();

private:
    // Writes the file anew on each call and returns its text; an empty string means that writing
    // failed.
    QString writtenFacts();

    std::unique_ptr<QTemporaryDir> m_dir;
};

namespace {

// Returns the output without its final line break. A failed command gives a marker that differs
// from the one value() gives for a missing caption, so two failures cannot compare as equal.
QString shell(const QString &command)
{
    QProcess process;
    process.start(QStringLiteral("sh"), {QStringLiteral("-c"), command});
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return QStringLiteral("<%1 failed>").arg(command);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// The first value of each "Caption:   value" line; indented captions keep
// their indentation.
QString value(const QString &facts, const QString &caption)
{
    // With the multiline option "^" and "$" match at each line, and the dot stops at the line's
    // end. "Logical Processors:   8" gives "8"; the same caption with an indentation would not
    // match unless the spaces are passed as part of it.
    const QRegularExpression line("^" + QRegularExpression::escape(caption) + ": *(.*)$",
                                  QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = line.match(facts);
    return match.hasMatch() ? match.captured(1) : QStringLiteral("<no %1>").arg(caption);
}

} // namespace

void TestSystemInformation::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

QString TestSystemInformation::writtenFacts()
{
    const QString path = m_dir->filePath("systeminfo.txt");
    if (!writeSystemInformation(path))
        return {};
    return QString::fromUtf8(readFile(path));
}

void TestSystemInformation::factsOfThisMachine_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("command");
    QTest::newRow("host name") << "Host Name"
                               << "uname -n";
    QTest::newRow("kernel name") << "Kernel Name"
                                 << "uname -s";
    QTest::newRow("kernel release") << "Kernel Release"
                                    << "uname -r";
    QTest::newRow("kernel version") << "Kernel Version"
                                    << "uname -v";
    QTest::newRow("machine") << "System Type"
                             << "uname -m";
    // Sourcing the file lets the shell remove the quotes around the name, and "%s" keeps a percent
    // sign in it from being read as a format.
    QTest::newRow("OS") << "OS Name"
                        << ". /etc/os-release && printf %s \"$PRETTY_NAME\"";
    QTest::newRow("processors") << "Logical Processors"
                                << "nproc";
    QTest::newRow("memory") << "Total Physical Memory"
                            << "free -m | awk '/^Mem:/ { print $2 \" MB\" }'";
    // The offset is the one in force now, so Europe/Berlin is expected with UTC+01:00 in winter
    // and UTC+02:00 in summer.
    QTest::newRow("time zone") << "Time Zone"
                               << "printf '%s (UTC%s)' \"$TZ\" \"$(date +%:z)\"";
    // A fixed text rather than a program's answer; it holds only under the LANG the test is run
    // with.
    QTest::newRow("locale") << "System Locale"
                            << "printf 'de_DE (Deutsch)'";
}

void TestSystemInformation::factsOfThisMachine()
{
    QFETCH(QString, caption);
    QFETCH(QString, command);
    const QString facts = writtenFacts();
    QVERIFY(!facts.isEmpty());
    QCOMPARE(value(facts, caption), shell(command));
}

// Each address "ip" lists appears under its interface.
void TestSystemInformation::everyInterfaceAddress()
{
    // "-o" puts each address on a line of its own. Should the command fail, its marker text splits
    // into words too, and the lookup of "show" under "-o" fails the test.
    const QStringList listed = shell("ip -o addr show").split('\n', Qt::SkipEmptyParts);
    QVERIFY(!listed.isEmpty());
    // One interface can have several addresses, so a plain hash would keep only the last of them.
    QMultiHash<QString, QString> written;
    // Carries the interface from its heading to the address lines that follow, up to the next
    // heading.
    QString interface;
    for (const QString &line : writtenFacts().split('\n')) {
        if (line.startsWith("Network Interface:"))
            interface = line.section(':', 1).trimmed().section(' ', 0, 0);
        else if (line.startsWith("  Address:"))
            written.insert(interface, line.section(':', 1).trimmed());
    }
    for (const QString &line : listed) {
        const QStringList fields = line.split(' ', Qt::SkipEmptyParts);
        QVERIFY2(written.contains(fields.at(1), fields.at(3)), qPrintable(line));
    }
    QVERIFY(written.contains("lo", "127.0.0.1/8"));
}

void TestSystemInformation::timesAreCurrent()
{
    // The second of slack is for a report time in whole seconds: a start at 12:00:05.400 and a
    // report of 12:00:05 would otherwise seem out of order.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    const QString facts = writtenFacts();
    const QDateTime report = QDateTime::fromString(value(facts, "Report Time"), Qt::ISODate);
    const QDateTime boot = QDateTime::fromString(value(facts, "System Boot Time"), Qt::ISODate);
    QVERIFY(report >= before && report <= QDateTime::currentDateTimeUtc());
    const QString upTime = value(facts, "System Up Time");
    QVERIFY2(
        QRegularExpression("^[0-9]+ days [0-9]{2}:[0-9]{2}:[0-9]{2}$").match(upTime).hasMatch(),
        qPrintable(upTime));
    // uptime -s prints the boot time to the second in local time.
    const QDateTime booted = QDateTime::fromString(shell("uptime -s"),
                                                   QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // secsTo compares points in time, so the zone each value is given in does not matter. Two
    // seconds either way allow for rounding in two separate calculations.
    QVERIFY2(qAbs(boot.secsTo(booted)) <= 2, qPrintable(boot.toString() + " " + booted.toString()));
}

void TestSystemInformation::earlierFileIsReplaced()
{
    // A write that did not cut the old file would leave the end of these 100000 bytes behind,
    // which the search for "xxxx" finds.
    const QString path = writeTestFile(*m_dir, "systeminfo.txt", QByteArray(100000, 'x'));
    QVERIFY(writeSystemInformation(path));
    const QByteArray written = readFile(path);
    QVERIFY(written.startsWith("Host Name:"));
    QVERIFY(!written.contains("xxxx"));
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{"systeminfo.txt"});
}

void TestSystemInformation::unwritablePathIsReported()
{
    // The parent folder does not exist, and the call must fail rather than leave a file there.
    const QString path = m_dir->filePath("missing/systeminfo.txt");
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^Cannot write the system information "
                                                           + QRegularExpression::escape(path)));
    QVERIFY(!writeSystemInformation(path));
    QVERIFY(!QFileInfo::exists(path));
}

void TestSystemInformation::fullDiskKeepsTheFormerFile()
{
    const QString path = writeTestFile(*m_dir, "systeminfo.txt", "former facts");
    bool written = true;
    QTest::ignoreMessage(QtCriticalMsg,
                         QRegularExpression("^Cannot write the system information "));
    {
        // The 12 bytes of the former file are written before the limit applies. The facts have to
        // be longer than 100 bytes for the write to fail.
        FileSizeLimit limit(100);
        QVERIFY(limit.active());
        written = writeSystemInformation(path);
    }
    QVERIFY(!written);
    QCOMPARE(readFile(path), QByteArray("former facts"));
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{"systeminfo.txt"});
}

QTEST_GUILESS_MAIN(TestSystemInformation)
#include "tst_systeminformation.moc"
