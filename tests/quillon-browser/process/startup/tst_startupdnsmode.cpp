/*
 * Checks how the DNS mode handed over in environment variables is read and what is reported once
 * it has been passed to the engine. The table-driven test covers reading alone, with an explicit
 * QProcessEnvironment, so the variables of the test process play no part. The other test goes
 * through apply() and compares the returned mode with the captured log.
 */
#include "process/startup/startupdnsmode.h"

#include "logcapture.h"

#include <QProcessEnvironment>
#include <QTest>

#include <optional>

namespace {

QProcessEnvironment environmentWith(const QStringList &assignments)
{
    QProcessEnvironment environment;
    // Only the first equals sign separates name and value; later ones stay in the value, as a URL
    // query may need. "NORVA_DOH_TYPE=2" becomes the name NORVA_DOH_TYPE with the value "2".
    for (const QString &assignment : assignments)
        environment.insert(assignment.section(QLatin1Char('='), 0, 0),
                           assignment.section(QLatin1Char('='), 1));
    return environment;
}

} // namespace

class TestStartupDnsMode : public QObject
{
    Q_OBJECT

private slots:
    void modeFromHandOff_data();
    void modeFromHandOff();
    void engineThatDoesNotApplyIsNotClaimed();
};

void TestStartupDnsMode::modeFromHandOff_data()
{
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<bool>("i2p");
    QTest::addColumn<int>("mode"); // -1: none asked for
    QTest::addColumn<QStringList>("servers");

    // Templates are separated by line feeds. The one at the end starts a third, empty entry, so
    // two addresses are read as three templates.
    const QString servers = "NORVA_DOH_SERVERS=https://a.test/dns-query\nhttps://b.test/q{?dns}\n";
    QTest::newRow("secure only, trailing line feed keeps an empty template")
        << QStringList{"NORVA_DOH_TYPE=2", servers} << false << 2
        << QStringList{"https://a.test/dns-query", "https://b.test/q{?dns}", ""};
    // An unset list is expected as one empty template, not as an empty list.
    QTest::newRow("with fallback, servers unset")
        << QStringList{"NORVA_DOH_TYPE=1"} << false << 1 << QStringList{""};
    QTest::newRow("system only") << QStringList{"NORVA_DOH_TYPE=0", servers} << false << -1
                                 << QStringList();
    QTest::newRow("not a number") << QStringList{"NORVA_DOH_TYPE=secure", servers} << false << -1
                                  << QStringList();
    // 258 is 256 + 2, so a value cut down to one byte before the range check would wrongly pass as
    // mode 2.
    QTest::newRow("not a known mode") << QStringList{"NORVA_DOH_TYPE=258", servers} << false
                                      << -1 << QStringList();
    QTest::newRow("negative") << QStringList{"NORVA_DOH_TYPE=-1", servers} << false << -1
                              << QStringList();
    // Servers without a mode ask for nothing.
    QTest::newRow("unset") << QStringList{servers} << false << -1 << QStringList();
    QTest::newRow("I2P reads neither") << QStringList{"NORVA_DOH_TYPE=2", servers} << true << -1
                                       << QStringList();
}

void TestStartupDnsMode::modeFromHandOff()
{
    QFETCH(QStringList, environment);
    QFETCH(bool, i2p);
    QFETCH(int, mode);
    QFETCH(QStringList, servers);

    const std::optional<DnsMode> asked =
        StartupDnsMode::fromEnvironment(environmentWith(environment), i2p);

    // Rows with mode -1 expect no value at all; their servers column is then not compared.
    QCOMPARE(asked.has_value(), mode >= 0);
    if (asked) {
        QCOMPARE(int(asked->secureMode), mode);
        QCOMPARE(asked->serverTemplates, servers);
    }
}

// This engine keeps the system resolver: the start-up logs the call and its
// false result, and reports system-only DNS.
void TestStartupDnsMode::engineThatDoesNotApplyIsNotClaimed()
{
    // The capture has to exist before apply() runs, or the message would be missed.
    LogCapture log;
    const DnsMode inForce = StartupDnsMode::apply(
        environmentWith({"NORVA_DOH_TYPE=2", "NORVA_DOH_SERVERS=https://a.test/dns-query"}),
        false);

    // The return value tells what is in force, not what was asked: mode 2 went in, system-only
    // comes out.
    QCOMPARE(inForce.secureMode, DnsMode::SecureDnsMode::SystemOnly);
    QVERIFY(inForce.serverTemplates.isEmpty());
    // Comparing the whole list also demands that the call is logged exactly once, with mode,
    // template and result in that order.
    QCOMPARE(log.messagesContaining(QStringLiteral("setDohMode")),
             QStringList{QStringLiteral("setDohMode 2 https://a.test/dns-query false")});
}

QTEST_GUILESS_MAIN(TestStartupDnsMode)
#include "tst_startupdnsmode.moc"
