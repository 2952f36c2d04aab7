/*
 * Checks how provider keys, display names, replay prefixes and host matching behave for the two
 * web archives. The data-driven tests feed one row at a time into a single comparison, and the
 * others call the functions directly. The expected values depend on settings held in the
 * SystemVars singleton, which the tests change in place or through a scoped override. A comparison
 * against the deployed hosts therefore has to run before an override is created.
 */
#include "review/acquisitioninfo/webarchiveprovider.h"

#include "archivesettingsoverride.h"

#include "foundation/systemvars.h"

#include <QTest>

class TestWebArchiveProvider : public QObject
{
    Q_OBJECT

private slots:
    void parseId_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("expected");
        const int wayback = int(WebArchiveProvider::Wayback);
        const int portuguese = int(WebArchiveProvider::PortugueseArchive);
        // A refused key must leave the output argument alone. The test starts it at -1, so a row
        // that expects -1 fails if the parser writes a provider before it returns false.
        const int untouched = -1;
        QTest::newRow("wayback") << "wayback" << true << wayback;
        // Case and surrounding white space are ignored, but the spelling is strict: the underscore
        // form and the display name below are both refused.
        QTest::newRow("wayback, blanks and capitals") << " WayBack\t" << true << wayback;
        QTest::newRow("portuguese-archive") << "portuguese-archive" << true << portuguese;
        QTest::newRow("portuguese") << "PORTUGUESE" << true << portuguese;
        QTest::newRow("underscore") << "portuguese_archive" << false << untouched;
        QTest::newRow("display name") << "Wayback Machine" << false << untouched;
        QTest::newRow("number") << "1" << false << untouched;
        QTest::newRow("empty") << "" << false << untouched;
    }
    void parseId()
    {
        QFETCH(QString, key);
        QFETCH(bool, ok);
        QFETCH(int, expected);
        auto provider = WebArchiveProvider(-1);
        QCOMPARE(parseProviderId(key, provider), ok);
        QCOMPARE(int(provider), expected);
    }

    void names()
    {
        QCOMPARE(webArchiveDisplayName(WebArchiveProvider::Wayback),
                 QStringLiteral("Wayback Machine"));
        // A reference into the singleton, so assigning to it changes the setting that the display
        // name is read from. The deployed text is copied first because later tests in this process
        // share the same singleton.
        QString &name = SystemVars::GetInstance()->portugueseArchiveDisplayName;
        const QString deployed = name;
        name = QStringLiteral("Local Archive");
        QCOMPARE(webArchiveDisplayName(WebArchiveProvider::PortugueseArchive), name);
        name = deployed;
    }

    void replayPrefix()
    {
        // These two comparisons expect the public hosts, so they stand before the override. After
        // it, the same calls must give the new host and port with the path part unchanged.
        QCOMPARE(webArchiveReplayPrefix(WebArchiveProvider::Wayback),
                 QStringLiteral("https://web.archive.org/web/"));
        QCOMPARE(webArchiveReplayPrefix(WebArchiveProvider::PortugueseArchive),
                 QStringLiteral("https://arquivo.pt/noFrame/replay/"));
        // The second host is a bracketed IPv6 address, whose own colons must not be mistaken for
        // the start of the port.
        const ArchiveSettingsOverride hosts(QStringLiteral("127.0.0.1:8443"),
                                            QStringLiteral("[::1]:9443"));
        QCOMPARE(webArchiveReplayPrefix(WebArchiveProvider::Wayback),
                 QStringLiteral("https://127.0.0.1:8443/web/"));
        QCOMPARE(webArchiveReplayPrefix(WebArchiveProvider::PortugueseArchive),
                 QStringLiteral("https://[::1]:9443/noFrame/replay/"));
    }

    void portugueseHost_data()
    {
        QTest::addColumn<QString>("configured");
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("expected");
        const QString deployed = QStringLiteral("arquivo.pt");
        QTest::newRow("the host") << deployed << "arquivo.pt" << true;
        QTest::newRow("capitals") << deployed << "ARQUIVO.PT" << true;
        QTest::newRow("www form") << deployed << "WWW.Arquivo.pt" << true;
        QTest::newRow("other label") << deployed << "web.arquivo.pt" << false;
        QTest::newRow("www without dot") << deployed << "wwwarquivo.pt" << false;
        QTest::newRow("suffix") << deployed << "arquivo.pt.example" << false;
        QTest::newRow("with port") << deployed << "arquivo.pt:443" << false;
        QTest::newRow("empty") << deployed << "" << false;
        QTest::newRow("configured port left out") << "127.0.0.1:8443"
                                                  << "127.0.0.1" << true;
        QTest::newRow("configured capitals") << "LocalHost:8443"
                                             << "localhost" << true;
        // Two empty texts are equal, yet an empty setting must match no host.
        QTest::newRow("nothing configured") << ""
                                            << "" << false;
    }
    void portugueseHost()
    {
        QFETCH(QString, configured);
        QFETCH(QString, host);
        QFETCH(bool, expected);
        // The Wayback host is passed back as it stands, so only the Portuguese host varies between
        // rows.
        const ArchiveSettingsOverride hosts(SystemVars::GetInstance()->waybackHost, configured);
        QCOMPARE(isPortugueseArchiveHost(host), expected);
    }
};

QTEST_GUILESS_MAIN(TestWebArchiveProvider)
#include "tst_webarchiveprovider.moc"
