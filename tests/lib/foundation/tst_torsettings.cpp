/*
 * Feeds small JSON settings through `TorSettings::fromConfiguration()` and compares the resulting
 * program and port with each table row. Rows marked as warning must also produce the warning, so a
 * silent fallback fails the test.
 */
#include "foundation/torsettings.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

// The Tor settings both programs read from config.json: a usable value is
// taken, anything else falls back to its default with a warning.
class TestTorSettings : public QObject
{
    Q_OBJECT

private slots:
    void fromConfiguration_data();
    void fromConfiguration();
};

void TestTorSettings::fromConfiguration_data()
{
    QTest::addColumn<QByteArray>("tor"); // the JSON of "network.tor"; empty: no member
    QTest::addColumn<QString>("program");
    QTest::addColumn<int>("port");
    QTest::addColumn<bool>("warns");
    const QString standard = QStringLiteral("/usr/bin/tor");
    // An absent member and an empty one are both normal: defaults without a warning.
    QTest::newRow("no member") << QByteArray() << standard << 905 << false;
    QTest::newRow("empty member") << QByteArray("{}") << standard << 905 << false;
    QTest::newRow("both set") << QByteArray(R"({"port": 9150, "program": "/opt/tor/bin/tor"})")
                              << "/opt/tor/bin/tor" << 9150 << false;
    // A port written as text is accepted if it is a number.
    QTest::newRow("port as text") << QByteArray(R"({"port": "9050"})") << standard << 9050
                                  << false;
    QTest::newRow("highest port") << QByteArray(R"({"port": 65535})") << standard << 65535
                                  << false;
    // Valid ports run from 1 to 65535. The rows past the ends matter because a plain 16-bit
    // conversion would turn 65536 into 0 and -1 into 65535, and the fraction must be refused, not
    // cut to 9050.
    QTest::newRow("port 0") << QByteArray(R"({"port": 0})") << standard << 905 << true;
    QTest::newRow("port too high") << QByteArray(R"({"port": 65536})") << standard << 905
                                   << true;
    QTest::newRow("port negative") << QByteArray(R"({"port": -1})") << standard << 905 << true;
    QTest::newRow("port fraction") << QByteArray(R"({"port": 9050.5})") << standard << 905
                                   << true;
    QTest::newRow("port no number") << QByteArray(R"({"port": "socks"})") << standard << 905
                                    << true;
    QTest::newRow("program empty") << QByteArray(R"({"program": ""})") << standard << 905
                                   << true;
    QTest::newRow("program no text") << QByteArray(R"({"program": 7})") << standard << 905
                                     << true;
}

void TestTorSettings::fromConfiguration()
{
    QFETCH(QByteArray, tor);
    QFETCH(QString, program);
    QFETCH(int, port);
    QFETCH(bool, warns);
    QJsonObject configuration{{"proxy", QJsonObject{{"ip", "configured.test"}}}};
    // "network.tor" is one flat key containing a dot, not an object "tor" inside "network".
    if (!tor.isEmpty())
        configuration.insert("network.tor", QJsonDocument::fromJson(tor).object());
    // Has to be announced before the call. Qt Test then swallows one matching message and fails
    // the test if none arrives.
    if (warns)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Ignoring the Tor "));
    const TorSettings settings = TorSettings::fromConfiguration(configuration);
    QCOMPARE(settings.program, program);
    QCOMPARE(int(settings.port), port);
}

QTEST_GUILESS_MAIN(TestTorSettings)
#include "tst_torsettings.moc"
