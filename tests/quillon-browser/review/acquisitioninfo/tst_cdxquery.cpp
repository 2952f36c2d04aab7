#include "review/acquisitioninfo/cdxquery.h"

#include "archivesettingsoverride.h"
#include "webarchivecapturetext.h"

#include <QJsonDocument>
#include <QTest>

namespace {

// JSON written with single quotes, which keeps the tables readable.
QByteArray json(const char *text)
{
    return QByteArray(text).replace('\'', '"');
}

const QString Fields =
    QStringLiteral("fl=urlkey%2Ctimestamp%2Coriginal%2Cstatuscode%2Cmimetype%2Cdigest");
const QString Tail = QStringLiteral("limit=100&showResumeKey=true&gzip=false");
const QByteArray Header =
    json("['urlkey','timestamp','original','statuscode','mimetype','digest']");

QByteArray answer(const QByteArray &rows)
{
    return "[" + Header + (rows.isEmpty() ? QByteArray() : "," + rows) + "]";
}

// A capture line as webArchiveCaptureTexts writes it, on the deployed host.
QString line(const char *utc, const char *stamp, const char *original, const char *rest)
{
    return QStringLiteral("%1|%3|https://web.archive.org/web/%2/%3|%4")
        .arg(QLatin1String(utc), QLatin1String(stamp), QLatin1String(original),
             QLatin1String(rest));
}

const QByteArray RowA =
    json("['com,example/a','20200102030405','https://example.com/a','200','text/html','D1']");
const QByteArray RowB =
    json("['com,example/a','20210102030405','https://example.com/a','301','text/html','D2']");

} // namespace

class TestCdxQuery : public QObject
{
    Q_OBJECT

private slots:
    void build_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QString>("resumeKey");
        QTest::addColumn<QString>("query");
        const QString plain = QStringLiteral("url=https%3A%2F%2Fexample.com%2Fa&matchType=exact"
                                             "&output=json&")
                              + Fields + QLatin1Char('&');
        QTest::newRow("first page, no dates")
            << "https://example.com/a" << QDate() << QDate() << "" << plain + Tail;
        QTest::newRow("both dates")
            << "https://example.com/a" << QDate(2024, 2, 29) << QDate(2024, 12, 31) << ""
            << plain + "from=20240229&to=20241231&" + Tail;
        QTest::newRow("end date only") << "https://example.com/a" << QDate() << QDate(2020, 1, 5)
                                       << "" << plain + "to=20200105&" + Tail;
        QTest::newRow("resume key as it stands")
            << "https://example.com/a" << QDate(2020, 1, 1) << QDate()
            << "com%2Cexample%29%2Fa+2020"
            << plain + "from=20200101&" + Tail + "&resumeKey=com%2Cexample%29%2Fa+2020";
        QTest::newRow("encoded target encoded again")
            << "https://example.com/a%20b?x=1&y=%C3%BC" << QDate() << QDate() << ""
            << "url=https%3A%2F%2Fexample.com%2Fa%2520b%3Fx%3D1%26y%3D%25C3%25BC&matchType=exact"
               "&output=json&"
                   + Fields + "&" + Tail;
    }
    void build()
    {
        QFETCH(QString, target);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QString, resumeKey);
        QFETCH(QString, query);
        const QUrl url = buildCdxQueryUrl(QUrl(target, QUrl::StrictMode), from, to, resumeKey);
        QVERIFY(url.isValid());
        QCOMPARE(url.toString(QUrl::FullyEncoded | QUrl::RemoveQuery),
                 QStringLiteral("https://web.archive.org/cdx/search/cdx"));
        QCOMPARE(url.query(QUrl::FullyEncoded), query);
    }

    void buildOnConfiguredHost()
    {
        const ArchiveSettingsOverride hosts(QStringLiteral("127.0.0.1:8443"),
                                            QStringLiteral("localhost"));
        const QUrl url = buildCdxQueryUrl(QUrl(QStringLiteral("http://example.com/")), QDate(),
                                          QDate(), QString());
        QCOMPARE(url.toString(QUrl::FullyEncoded | QUrl::RemoveQuery),
                 QStringLiteral("https://127.0.0.1:8443/cdx/search/cdx"));
    }

    // A resume key comes from the answer: it must not reach beyond its own
    // query item, neither adding items nor cutting the query short.
    void resumeKeyOutsideItsItem_data()
    {
        QTest::addColumn<QString>("resumeKey");
        QTest::newRow("blank") << "a b";
        QTest::newRow("further item") << "a&matchType=prefix";
        QTest::newRow("fragment") << "a#b";
        QTest::newRow("control byte") << "a\nb";
        QTest::newRow("beyond ASCII") << QString::fromUtf8("clé");
    }
    void resumeKeyOutsideItsItem()
    {
        QFETCH(QString, resumeKey);
        const QUrl url = buildCdxQueryUrl(QUrl(QStringLiteral("https://example.com/")), QDate(),
                                          QDate(), resumeKey);
        QVERIFY2(!url.isValid(), qPrintable(url.toString(QUrl::FullyEncoded)));
    }

    void parse_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("captures");
        QTest::addColumn<QString>("resumeKey");
        const QString a = line("2020-01-02T03:04:05Z", "20200102030405", "https://example.com/a",
                               "200|text/html|D1");
        const QString b = line("2021-01-02T03:04:05Z", "20210102030405", "https://example.com/a",
                               "301|text/html|D2");
        QTest::newRow("empty answer") << QByteArray("[]") << QStringList() << "";
        QTest::newRow("header only") << answer({}) << QStringList() << "";
        QTest::newRow("requested form: rows, empty array, key")
            << answer(RowA + "," + RowB + json(",[],['com,example/a 20210102030406']"))
            << QStringList{a, b} << "com,example/a 20210102030406";
        QTest::newRow("key in last place alone")
            << answer(RowA + json(",[' key ']")) << QStringList{a} << "key";
        QTest::newRow("key as a number") << answer(RowA + ",[],[42]") << QStringList{a} << "42";
        QTest::newRow("empty array last") << answer(RowA + ",[]") << QStringList{a} << "";
        QTest::newRow("key before further rows")
            << answer(json("[],['k1'],") + RowB) << QStringList{b} << "k1";
        QTest::newRow("key objects, last wins, untrimmed")
            << answer(json("{'resumeKey':'k1'},") + RowA
                      + json(",{'resumeKey':' k2 '},{'other':1}"))
            << QStringList{a} << " k2 ";
        QTest::newRow("other values skipped")
            << answer(json("'text',5,null,true,") + RowA) << QStringList{a} << "";
        QTest::newRow("header in blanks and capitals")
            << json("[[' TimeStamp ','ORIGINAL\\t'],['20200102030405','https://example.com/a']]")
            << QStringList{line("2020-01-02T03:04:05Z", "20200102030405", "https://example.com/a",
                                "||")}
            << "";
        QTest::newRow("first column of a name keeps it")
            << json("[[1,'timestamp','original','timestamp'],"
                    "['x','20200102030405','https://example.com/a','junk']]")
            << QStringList{line("2020-01-02T03:04:05Z", "20200102030405", "https://example.com/a",
                                "||")}
            << "";
        QTest::newRow("unusable rows dropped")
            << answer(json("['k','202001020304','https://example.com/a','200','t','d'],"
                           "['k','20201302030405','https://example.com/a','200','t','d'],"
                           "['k','20200102030405','ftp://example.com/a','200','t','d'],"
                           "['k','20200102030405','https://user@example.com/a','200','t','d'],"
                           "['k','20200102030405'],"
                           "['k',20200102030405,['https://example.com/a']],")
                      + RowB)
            << QStringList{b} << "";
        QTest::newRow("short row keeps its required cells")
            << answer(json("['k','20200102030405','https://example.com/a','200']"))
            << QStringList{line("2020-01-02T03:04:05Z", "20200102030405", "https://example.com/a",
                                "200||")}
            << "";
        QTest::newRow("numbers and dashes as text")
            << answer(json("['k',20200102030405,'https://example.com/a',200,'warc/revisit','-'],"
                           "['k','20210102030405','https://example.com/a','-',null,' D ']"))
            << QStringList{line("2020-01-02T03:04:05Z", "20200102030405", "https://example.com/a",
                                "200|warc/revisit|-"),
                           line("2021-01-02T03:04:05Z", "20210102030405", "https://example.com/a",
                                "-||D")}
            << "";
        QTest::newRow("address normalised, timestamp trimmed")
            << answer(json("['k',' 20200102030405 ','HTTP://Example.COM/./A#x','200','t','d']"))
            << QStringList{line("2020-01-02T03:04:05Z", "20200102030405", "http://example.com/A",
                                "200|t|d")}
            << "";
    }
    void parse()
    {
        QFETCH(QByteArray, body);
        QFETCH(QStringList, captures);
        QFETCH(QString, resumeKey);
        WebArchivePage page;
        page.nextPage = QStringLiteral("left from before");
        QString error = QStringLiteral("left from before");
        QVERIFY(parseCdxPage(body, page, &error));
        QCOMPARE(webArchiveCaptureTexts(page.captures), captures);
        QCOMPARE(page.resumeKey, resumeKey);
        QCOMPARE(page.nextPage, QString());
        for (const WebArchiveCapture &capture : std::as_const(page.captures)) {
            QCOMPARE(capture.provider, WebArchiveProvider::Wayback);
            QCOMPARE(capture.captureTime.timeSpec(), Qt::UTC);
        }
    }

    void refused_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error");
        const QString invalid = QStringLiteral("The Wayback Machine returned invalid JSON: %1");
        const QString wellFormed = QJsonParseError().errorString();
        QTest::newRow("object") << json("{'resumeKey':'k'}") << invalid.arg(wellFormed);
        QTest::newRow("no header") << json("[{'resumeKey':'k'},") + RowA + "]"
                                   << "The Wayback Machine response has no CDX header.";
        QTest::newRow("header without original")
            << json("[['timestamp','url'],") + RowA + "]"
            << "The Wayback Machine response is missing required CDX fields.";
        QTest::newRow("header without timestamp")
            << json("[['original']]")
            << "The Wayback Machine response is missing required CDX fields.";
        QTest::newRow("header names not texts")
            << json("[[1,2]]") << "The Wayback Machine response is missing required CDX fields.";
    }
    void refused()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        WebArchivePage page = filledPage();
        QString message;
        QVERIFY(!parseCdxPage(body, page, &message));
        QCOMPARE(message, error);
        QVERIFY(page.captures.isEmpty());
        QVERIFY(page.resumeKey.isEmpty());
        QVERIFY(page.nextPage.isEmpty());
    }

    // Broken JSON: the message carries the parser's own text.
    void malformed_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("cut short") << answer(RowA).chopped(1);
        QTest::newRow("trailing text") << QByteArray("[] x");
        QTest::newRow("top-level text") << QByteArray("\"[]\"");
        QTest::newRow("HTML error page") << QByteArray("<html><body>Error</body></html>");
    }
    void malformed()
    {
        QFETCH(QByteArray, body);
        WebArchivePage page = filledPage();
        QString message;
        QVERIFY(!parseCdxPage(body, page, &message));
        const QString prefix = QStringLiteral("The Wayback Machine returned invalid JSON: ");
        QVERIFY2(message.startsWith(prefix) && message.size() > prefix.size()
                     && !message.endsWith(QJsonParseError().errorString()),
                 qPrintable(message));
        QVERIFY(page.captures.isEmpty());
        QVERIFY(!parseCdxPage(body, page));
    }

    void replayOnConfiguredHost()
    {
        const ArchiveSettingsOverride hosts(QStringLiteral("127.0.0.1:8443"),
                                            QStringLiteral("localhost"));
        WebArchivePage page;
        QVERIFY(parseCdxPage(answer(RowA), page));
        QCOMPARE(page.captures.size(), 1);
        QCOMPARE(
            page.captures.at(0).replayUrl,
            QStringLiteral("https://127.0.0.1:8443/web/20200102030405/https://example.com/a"));
    }

    void cell_data()
    {
        QTest::addColumn<QByteArray>("row");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("text trimmed") << json("['a',' b ']") << "second"
                                      << "b";
        QTest::newRow("number") << json("['a',404]") << "second"
                                << "404";
        QTest::newRow("row too short") << json("['a']") << "second"
                                       << "";
        QTest::newRow("no such column") << json("['a','b']") << "third"
                                        << "";
        QTest::newRow("object cell") << json("['a',{'v':1}]") << "second"
                                     << "";
    }
    void cell()
    {
        QFETCH(QByteArray, row);
        QFETCH(QString, name);
        QFETCH(QString, expected);
        const QHash<QString, int> columns{{QStringLiteral("first"), 0},
                                          {QStringLiteral("second"), 1}};
        QCOMPARE(cdxCell(columns, QJsonDocument::fromJson(row).array(), name), expected);
    }

private:
    static WebArchivePage filledPage()
    {
        WebArchivePage page;
        page.captures.append(WebArchiveCapture());
        page.resumeKey = QStringLiteral("k");
        page.nextPage = QStringLiteral("n");
        return page;
    }
};

QTEST_GUILESS_MAIN(TestCdxQuery)
#include "tst_cdxquery.moc"
