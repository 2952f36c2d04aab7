#include "review/acquisitioninfo/searchurl.h"

#include "archivesettingsoverride.h"

#include <QTest>

namespace {
const QString Refused = QStringLiteral("Enter a complete HTTP or HTTPS URL.");
}

class TestSearchUrl : public QObject
{
    Q_OBJECT

private slots:
    // An empty expectation: the text is refused.
    void normalize_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        const auto row = [](const char *name, const char *text, const char *expected) {
            QTest::newRow(name) << QString::fromUtf8(text) << QString::fromUtf8(expected);
        };
        row("blanks around", "  \thttps://example.com/a \n", "https://example.com/a");
        row("empty", "", "");
        row("blank", " \t\n ", "");
        row("capitals, fragment", "HTTPS://EXAMPLE.COM/Path/To?Q=Case#Frag",
            "https://example.com/Path/To?Q=Case");
        row("no scheme", "example.com/page", "");
        row("host and port without scheme", "example.com:8080/page", "");
        row("ftp", "ftp://example.com/file", "");
        row("user name", "https://user@example.com/", "");
        row("user and password", "https://user:secret@example.com/", "");
        row("password only", "https://:secret@example.com/", "");
        row("no host", "https:///path", "");
        row("scheme only", "http://", "");
        row("space in host", "https://exa mple.com/", "");
        row("dot segments", "https://example.com/a/./b/../c", "https://example.com/a/c");
        row("dot segments above the root", "https://example.com/../a", "https://example.com/a");
        row("dot segments, trailing", "https://example.com/a/b/..", "https://example.com/a/");
        row("dot segment, trailing", "https://example.com/a/.?q", "https://example.com/a/?q");
        row("encoded dot segments", "https://example.com/a/%2E%2e/b/%2E/c",
            "https://example.com/b/c");
        row("dots inside segments kept", "https://example.com/a../.b/...",
            "https://example.com/a../.b/...");
        row("empty segments kept", "https://example.com/a//b/", "https://example.com/a//b/");
        row("default https port", "https://example.com:443/", "https://example.com:443/");
        row("default http port, trailing slash", "http://example.com:80/dir/",
            "http://example.com:80/dir/");
        row("no slash added", "https://example.com", "https://example.com");
        row("encoded path kept", "https://example.com/a%20b?x=%C3%BC",
            "https://example.com/a%20b?x=%C3%BC");

        row("wayback replay",
            "https://web.archive.org/web/20200101000000/https://example.com/Page",
            "https://example.com/Page");
        row("wayback host in capitals, star segment",
            "http://WEB.ARCHIVE.ORG/web/2020*/HTTP://Example.COM/A", "http://example.com/A");
        row("wayback query carried over",
            "https://web.archive.org/web/20200101000000id_/https://example.com/a?b=1&c=D",
            "https://example.com/a?b=1&c=D");
        row("wayback inner query wins",
            "https://web.archive.org/web/20200101000000/https://example.com/a%3Fx=1?y=2",
            "https://example.com/a?x=1");
        row("wayback encoded inner address",
            "https://web.archive.org/web/20200101000000/https%3A%2F%2Fexample.com%2Fb",
            "https://example.com/b");
        row("wayback fragment dropped",
            "https://web.archive.org/web/20200101000000/https://example.com/a#top",
            "https://example.com/a");
        row("wayback path prefix is case-sensitive",
            "https://web.archive.org/WEB/20200101000000/https://example.com/",
            "https://web.archive.org/WEB/20200101000000/https://example.com/");
        row("wayback without inner address", "https://web.archive.org/web/20200101000000/",
            "https://web.archive.org/web/20200101000000/");
        row("wayback ftp inner address",
            "https://web.archive.org/web/20200101000000/ftp://example.com/",
            "https://web.archive.org/web/20200101000000/ftp://example.com/");
        row("wayback inner address with user",
            "https://web.archive.org/web/20200101000000/https://user@example.com/", "");
        row("wayback at another port",
            "https://web.archive.org:8443/web/20200101000000/https://example.com/",
            "https://web.archive.org:8443/web/20200101000000/https://example.com/");
        row("other host's replay path",
            "https://archive.example/web/20200101000000/https://example.com/",
            "https://archive.example/web/20200101000000/https://example.com/");

        row("portuguese wayback path",
            "https://arquivo.pt/wayback/20200101000000/https://example.com/x",
            "https://example.com/x");
        row("portuguese www host, id_",
            "https://www.arquivo.pt/noFrame/replay/20200101000000id_/"
            "http://example.com/",
            "http://example.com/");
        row("portuguese ID_ and inner scheme in capitals",
            "https://arquivo.pt/wayback/20200101000000ID_/HTTPS://example.com/",
            "https://example.com/");
        row("portuguese query carried over",
            "https://arquivo.pt/wayback/20200101000000/https://example.com/a?b=1",
            "https://example.com/a?b=1");
        row("portuguese 13 digits",
            "https://arquivo.pt/wayback/2020010100000/https://example.com/",
            "https://arquivo.pt/wayback/2020010100000/https://example.com/");
        row("portuguese other suffix",
            "https://arquivo.pt/wayback/20200101000000im_/https://example.com/",
            "https://arquivo.pt/wayback/20200101000000im_/https://example.com/");
        row("portuguese path prefix is case-sensitive",
            "https://arquivo.pt/noframe/replay/20200101000000/https://example.com/",
            "https://arquivo.pt/noframe/replay/20200101000000/https://example.com/");
        row("portuguese other subdomain",
            "https://web.arquivo.pt/wayback/20200101000000/https://example.com/",
            "https://web.arquivo.pt/wayback/20200101000000/https://example.com/");
    }
    void normalize()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QString error = QStringLiteral("earlier message");
        const QUrl url = normalizeSearchUrl(text, &error);
        QCOMPARE(url.toString(QUrl::FullyEncoded), expected);
        QCOMPARE(url.isEmpty(), expected.isEmpty());
        QCOMPARE(error, expected.isEmpty() ? Refused : QString());
        QVERIFY(!url.hasFragment());
    }

    // Hosts with a port: only that port is the archive's.
    void configuredPorts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("wayback at its port")
            << "https://127.0.0.1:8443/web/20200101000000/https://example.com/"
            << "https://example.com/";
        QTest::newRow("wayback without the port")
            << "https://127.0.0.1/web/20200101000000/https://example.com/"
            << "https://127.0.0.1/web/20200101000000/https://example.com/";
        QTest::newRow("portuguese at its port")
            << "https://localhost:9443/wayback/20200101000000/https://example.com/a"
            << "https://example.com/a";
        QTest::newRow("portuguese www form at its port")
            << "https://www.localhost:9443/wayback/20200101000000/https://example.com/a"
            << "https://example.com/a";
        QTest::newRow("portuguese at the wayback port")
            << "https://localhost:8443/wayback/20200101000000/https://example.com/a"
            << "https://localhost:8443/wayback/20200101000000/https://example.com/a";
        QTest::newRow("the public host no longer")
            << "https://web.archive.org/web/20200101000000/https://example.com/"
            << "https://web.archive.org/web/20200101000000/https://example.com/";
    }
    void configuredPorts()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        const ArchiveSettingsOverride hosts(QStringLiteral("127.0.0.1:8443"),
                                            QStringLiteral("LocalHost:9443"));
        QCOMPARE(normalizeSearchUrl(text).toString(QUrl::FullyEncoded), expected);
    }

    void withoutErrorText()
    {
        QVERIFY(normalizeSearchUrl(QStringLiteral("ftp://example.com/")).isEmpty());
        QCOMPARE(normalizeSearchUrl(QStringLiteral("https://example.com/")),
                 QUrl(QStringLiteral("https://example.com/")));
    }
};

QTEST_GUILESS_MAIN(TestSearchUrl)
#include "tst_searchurl.moc"
