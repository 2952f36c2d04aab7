/*
 * Checks both sides of talking to the Portuguese web archive's text search without any network:
 * the request addresses that are built and the JSON answers that are read. Where a test has a
 * _data function, that function fills a table and the test runs once per row, so a new case is
 * usually a new row. The next-page tests hand in an address as the archive might propose it and
 * expect either an address built afresh for the same offset or an empty one. The parsing tests
 * compare captures as plain text lines. The display name in SystemVars is shared by the whole
 * process, so it is replaced before the first test and put back after the last.
 */
#include "review/acquisitioninfo/textsearchquery.h"

#include "archivesettingsoverride.h"
#include "webarchivecapturetext.h"

#include "foundation/systemvars.h"

#include <QJsonDocument>
#include <QTest>

namespace {

// A display name holding a placeholder: the messages must show it as it stands.
const QString ArchiveName = QStringLiteral("Archive %1");
// The address already holds an escaped blank, so it shows whether the escape survives being put
// into a query: its percent sign must be escaped again, "a%20b" becoming "a%2520b". Escaped only
// once, the archive would look for an address with a real blank.
const QString Target = QStringLiteral("https://example.com/a%20b");
const QString EncodedTarget = QStringLiteral("https%3A%2F%2Fexample.com%2Fa%2520b");
const QString Search = QStringLiteral("https://arquivo.pt/textsearch?");

// JSON written with single quotes, which keeps the tables readable.
QByteArray json(const char *text)
{
    // Every single quote is replaced, so a text given here cannot contain an apostrophe as part of
    // a value.
    return QByteArray(text).replace('\'', '"');
}

// The archive's next-page address of the running search without dates.
QString proposed(const QString &query)
{
    // The parts are joined with plus signs and not with arg(), because the encoded target contains
    // sequences such as %3A and %2F, which arg() would take for its own place markers %3 and %2.
    return Search + QStringLiteral("versionHistory=") + EncodedTarget + QLatin1Char('&') + query;
}

// A capture line as webArchiveCaptureTexts writes it, on the deployed host.
QString line(const char *utc, const char *stamp, const char *original, const char *rest)
{
    // One arg() call fills the markers in a single pass, so a percent sign inside an argument is
    // left alone. The original address is used twice, as a column of its own and as the tail of
    // the replay address. The last argument carries status, type and digest with their separators,
    // so "200||" means a status with neither type nor digest.
    return QStringLiteral("%1|%3|https://arquivo.pt/noFrame/replay/%2/%3|%4")
        .arg(QLatin1String(utc), QLatin1String(stamp), QLatin1String(original),
             QLatin1String(rest));
}

// Kept as a plain char string because it is used both as a QString table cell and as a piece of a
// QByteArray body.
const char *const NoFrame =
    "https://arquivo.pt/noFrame/replay/20200102030405/https://example.com/a";

// Wraps ready-made list elements; the caller writes the commas between them.
QByteArray items(const QByteArray &list)
{
    return "{\"response_items\":[" + list + "]}";
}

} // namespace

// Apart from the saved display name, the tests share no state and can run in any order or alone.
class TestTextSearchQuery : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The deployed name must be read before the next line overwrites it, since cleanupTestCase
        // has no other source to restore it from.
        m_deployedName = SystemVars::GetInstance()->portugueseArchiveDisplayName;
        SystemVars::GetInstance()->portugueseArchiveDisplayName = ArchiveName;
    }
    void cleanupTestCase()
    {
        SystemVars::GetInstance()->portugueseArchiveDisplayName = m_deployedName;
    }

    void build_data()
    {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<int>("offset");
        QTest::addColumn<QString>("query");
        const QString target = QStringLiteral("versionHistory=") + EncodedTarget;
        // A null date leaves its item out of the query. The query is compared as text, so the
        // order of the items is part of what is tested, not just their values.
        QTest::newRow("first page, no dates")
            << QDate() << QDate() << 0 << target + "&maxItems=100&offset=0&prettyPrint=false";
        // The range covers whole days: the start date gets the first second of its day and the end
        // date the last, so 2024-12-31 becomes 20241231235959. With 000000 there, captures of the
        // final day would be lost.
        QTest::newRow("both dates, later page")
            << QDate(2024, 2, 29) << QDate(2024, 12, 31) << 200
            << target
                   + "&from=20240229000000&to=20241231235959&maxItems=100&offset=200"
                     "&prettyPrint=false";
        // A negative offset is raised to zero: -5 is sent as offset=0.
        QTest::newRow("start date only, negative offset")
            << QDate(2020, 1, 5) << QDate() << -5
            << target + "&from=20200105000000&maxItems=100&offset=0&prettyPrint=false";
    }
    void build()
    {
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(int, offset);
        QFETCH(QString, query);
        const QUrl url = buildTextSearchUrl(QUrl(Target), from, to, offset);
        QVERIFY(url.isValid());
        // Both comparisons use the fully encoded form. A decoded form could hide a missing or
        // doubled escape in versionHistory.
        QCOMPARE(url.toString(QUrl::FullyEncoded | QUrl::RemoveQuery),
                 QStringLiteral("https://arquivo.pt/textsearch"));
        QCOMPARE(url.query(QUrl::FullyEncoded), query);
    }

    // The offset of the next request, or -1 when there is no next page. The
    // page just read had offset 100.
    void next_data()
    {
        QTest::addColumn<QString>("nextPage");
        QTest::addColumn<int>("expected");
        const QString tail = QStringLiteral("maxItems=100&offset=200&prettyPrint=false");
        QTest::newRow("the archive's own") << proposed(tail) << 200;
        // The proposal is judged by its items and not as one string, so their order does not
        // matter.
        QTest::newRow("items in another order")
            << Search + "offset=200&prettyPrint=false&maxItems=100&versionHistory=" + EncodedTarget
            << 200;
        QTest::newRow("prettyPrint False")
            << proposed("maxItems=100&offset=200&prettyPrint=False") << 200;
        QTest::newRow("scheme and host in capitals")
            << "HTTPS://ARQUIVO.PT/textsearch?versionHistory=" + EncodedTarget + "&" + tail << 200;
        QTest::newRow("port 443 written")
            << "https://arquivo.pt:443/textsearch?versionHistory=" + EncodedTarget + "&" + tail
            << 200;
        // The first maxItems is the one that counts, so the later value 5 does no harm. The extra
        // items must be gone from the result, because it is compared with an address built from
        // scratch.
        QTest::newRow("further items not carried over")
            << proposed(tail + "&q=other&maxItems=5&url=https%3A%2F%2Fother.example%2F") << 200;
        QTest::newRow("empty") << "" << -1;
        QTest::newRow("not an address") << "https://arquivo .pt/textsearch" << -1;
        // The www form is refused here, although isArchiveReplayLink accepts it for replay links:
        // a next page has to be on the very host that is configured.
        QTest::newRow("www form") << "https://www.arquivo.pt/textsearch?versionHistory="
                                         + EncodedTarget + "&" + tail
                                  << -1;
        QTest::newRow("http") << "http://arquivo.pt/textsearch?versionHistory=" + EncodedTarget
                                     + "&" + tail
                              << -1;
        QTest::newRow("other host")
            << "https://archive.example/textsearch?versionHistory=" + EncodedTarget + "&" + tail
            << -1;
        QTest::newRow("other port")
            << "https://arquivo.pt:8443/textsearch?versionHistory=" + EncodedTarget + "&" + tail
            << -1;
        QTest::newRow("user information")
            << "https://user:pw@arquivo.pt/textsearch?versionHistory=" + EncodedTarget + "&" + tail
            << -1;
        QTest::newRow("fragment") << proposed(tail + "#top") << -1;
        QTest::newRow("other path")
            << "https://arquivo.pt/textsearch/x?versionHistory=" + EncodedTarget + "&" + tail
            << -1;
        // Host and scheme may be in capitals, as in a row above, but the path is compared with its
        // exact case.
        QTest::newRow("path in capitals")
            << "https://arquivo.pt/TextSearch?versionHistory=" + EncodedTarget + "&" + tail << -1;
        QTest::newRow("maxItems other than 100")
            << proposed("maxItems=1000&offset=200&prettyPrint=false") << -1;
        QTest::newRow("maxItems missing") << proposed("offset=200&prettyPrint=false") << -1;
        QTest::newRow("prettyPrint true")
            << proposed("maxItems=100&offset=200&prettyPrint=true") << -1;
        QTest::newRow("other versionHistory")
            << Search + "versionHistory=https%3A%2F%2Fexample.com%2Fb&" + tail << -1;
        QTest::newRow("versionHistory missing") << Search + tail << -1;
        // The next offset has to be greater than that of the page just read, here 100. Following
        // an equal or smaller one could make the paging go round for ever.
        QTest::newRow("same offset")
            << proposed("maxItems=100&offset=100&prettyPrint=false") << -1;
        QTest::newRow("smaller offset")
            << proposed("maxItems=100&offset=0&prettyPrint=false") << -1;
        // As a floating-point number 2e2 would be 200, a valid next offset; it is refused because
        // the value has to be written as a plain integer.
        QTest::newRow("offset not a number")
            << proposed("maxItems=100&offset=2e2&prettyPrint=false") << -1;
        // The value is above 2147483647, the largest 32-bit int, and must be refused instead of
        // wrapping round to some other offset.
        QTest::newRow("offset too large")
            << proposed("maxItems=100&offset=99999999999&prettyPrint=false") << -1;
        QTest::newRow("offset missing") << proposed("maxItems=100&prettyPrint=false") << -1;
    }
    void next()
    {
        QFETCH(QString, nextPage);
        QFETCH(int, expected);
        const QUrl url = nextTextSearchUrl(nextPage, QUrl(Target), QDate(), QDate(), 100);
        // A refused proposal gives an empty address and no error, so a caller treats it as the end
        // of the results.
        if (expected < 0) {
            QVERIFY2(url.isEmpty(), qPrintable(url.toString()));
            return;
        }
        // Equality with a freshly built address shows that the offset is the one thing taken over
        // from the proposal.
        QCOMPARE(url, buildTextSearchUrl(QUrl(Target), QDate(), QDate(), expected));
    }

    // With dates, the proposed address must carry the same range.
    void nextWithDates_data()
    {
        QTest::addColumn<QString>("range");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("same range") << "from=20200101000000&to=20201231235959" << true;
        QTest::newRow("other start") << "from=20190101000000&to=20201231235959" << false;
        // The end date 2020-12-31 stands for 20201231235959 in the request, so a proposal ending
        // at 000000 is a different range and is refused.
        QTest::newRow("end without its last second")
            << "from=20200101000000&to=20201231000000" << false;
        QTest::newRow("no range") << "" << false;
    }
    void nextWithDates()
    {
        QFETCH(QString, range);
        QFETCH(bool, accepted);
        const QDate from(2020, 1, 1);
        const QDate to(2020, 12, 31);
        const QUrl url =
            nextTextSearchUrl(proposed(range + "&maxItems=100&offset=100&prettyPrint=false"),
                              QUrl(Target), from, to, 0);
        QCOMPARE(url, accepted ? buildTextSearchUrl(QUrl(Target), from, to, 100) : QUrl());
    }

    void nextOnConfiguredHost()
    {
        // The override has to be a named object that lives through both calls below, as they ask
        // the settings which host and port to accept.
        const ArchiveSettingsOverride hosts(QStringLiteral("web.archive.org"),
                                            QStringLiteral("127.0.0.1:8443"));
        const QString query = QStringLiteral("/textsearch?versionHistory=") + EncodedTarget
                              + QStringLiteral("&maxItems=100&offset=100&prettyPrint=false");
        const QUrl next = nextTextSearchUrl(QStringLiteral("https://127.0.0.1:8443") + query,
                                            QUrl(Target), QDate(), QDate(), 0);
        QCOMPARE(next.toString(QUrl::FullyEncoded),
                 QStringLiteral("https://127.0.0.1:8443") + query);
        // The same host without a port means port 443, which is not the configured 8443.
        QVERIFY(nextTextSearchUrl(QStringLiteral("https://127.0.0.1") + query, QUrl(Target),
                                  QDate(), QDate(), 0)
                    .isEmpty());
    }

    void replayLink_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("expected");
        QTest::newRow("noFrame replay") << NoFrame << true;
        // Replay links are judged more loosely than next pages: http and the www form pass as
        // well, and two path prefixes are known, /noFrame/replay/ and /wayback/.
        QTest::newRow("wayback, http, www form")
            << "http://www.arquivo.pt/wayback/20200102030405/https://example.com/a" << true;
        QTest::newRow("port 443 written") << "https://arquivo.pt:443/wayback/x" << true;
        // %77 is the letter w, so the path is compared after decoding.
        QTest::newRow("encoded path") << "https://arquivo.pt/%77ayback/x" << true;
        QTest::newRow("other port") << "https://arquivo.pt:8443/wayback/x" << false;
        QTest::newRow("other host") << "https://archive.example/wayback/x" << false;
        QTest::newRow("other subdomain") << "https://web.arquivo.pt/wayback/x" << false;
        QTest::newRow("ftp") << "ftp://arquivo.pt/wayback/x" << false;
        QTest::newRow("user") << "https://user@arquivo.pt/wayback/x" << false;
        // A password without a user name still counts as user information.
        QTest::newRow("password") << "https://:pw@arquivo.pt/wayback/x" << false;
        QTest::newRow("other path") << "https://arquivo.pt/search/wayback/x" << false;
        QTest::newRow("path in other case") << "https://arquivo.pt/noframe/replay/x" << false;
        // The prefix includes its closing slash. Without that, a path such as /waybackother would
        // pass too.
        QTest::newRow("path without slash") << "https://arquivo.pt/wayback" << false;
        QTest::newRow("relative") << "/wayback/x" << false;
        QTest::newRow("empty") << "" << false;
    }
    void replayLink()
    {
        QFETCH(QString, text);
        QFETCH(bool, expected);
        QCOMPARE(isArchiveReplayLink(text), expected);
    }

    void parse_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("captures");
        QTest::addColumn<QString>("nextPage");
        // The line expected for itemA, and for the other rows that describe the same capture in a
        // different way.
        const QString a = line("2020-01-02T03:04:05Z", "20200102030405", "https://example.com/a",
                               "200|text/html|D1");
        const QByteArray itemA =
            json("{'tstamp':'20200102030405','originalURL':'https://example.com/a',"
                 "'linkToNoFrame':'")
            + NoFrame + json("','statusCode':'200','mimeType':'text/html','digest':'D1'}");
        QTest::newRow("no items") << json("{'response_items':[]}") << QStringList() << "";
        QTest::newRow("next page trimmed")
            << json("{'response_items':[],'next_page':' https://arquivo.pt/textsearch?x \\n'}")
            << QStringList() << "https://arquivo.pt/textsearch?x";
        QTest::newRow("next page not a text")
            << json("{'response_items':[],'next_page':5}") << QStringList() << "";
        QTest::newRow("one item") << items(itemA) << QStringList{a} << "";
        // List elements that are not objects are passed over one by one; they do not make the page
        // fail.
        QTest::newRow("other values skipped")
            << items(json("1,'x',null,[],") + itemA) << QStringList{a} << "";
        // One of the two links on the archive's host is enough. The expected line still has the
        // full time stamp in its replay address and not the 1 from the link, because the link
        // merely admits the item.
        QTest::newRow("archive link alone is enough")
            << items(json("{'tstamp':'20200102030405','originalURL':'https://example.com/a',"
                          "'linkToNoFrame':'https://other.example/noFrame/replay/1/x',"
                          "'linkToArchive':'https://www.arquivo.pt/wayback/1/x',"
                          "'statusCode':'200','mimeType':'text/html','digest':'D1'}"))
            << QStringList{a} << "";
        QTest::newRow("links elsewhere")
            << items(json("{'tstamp':'20200102030405','originalURL':'https://example.com/a',"
                          "'linkToNoFrame':'https://other.example/noFrame/replay/1/x',"
                          "'linkToArchive':'https://arquivo.pt/page/1/x'}"))
            << QStringList() << "";
        QTest::newRow("no links") << items(json("{'tstamp':'20200102030405',"
                                                "'originalURL':'https://example.com/a'}"))
                                  << QStringList() << "";
        // The stamp and the status come as numbers here and must read like texts; 20200102030405
        // is far below 2^53, so a JSON number holds it exactly. The original address is trimmed,
        // its scheme and host put in lower case and its fragment dropped. The 1999 stamp and the
        // other host inside the link must leave no trace in the result.
        QTest::newRow("replay address built, not taken")
            << items(json("{'tstamp':20200102030405,'originalURL':' HTTPS://Example.com/a#x ',"
                          "'linkToArchive':' https://arquivo.pt/wayback/19990101000000/"
                          "http://other.example/ ','statusCode':200}"))
            << QStringList{line("2020-01-02T03:04:05Z", "20200102030405", "https://example.com/a",
                                "200||")}
            << "";
        // The status item is a fallback: it is used when statusCode is absent, as in the first
        // item, and when it is blank, as in the second, where 301 is taken.
        QTest::newRow("status when statusCode missing or empty")
            << items(json("{'tstamp':'20200102030405','originalURL':'https://example.com/a',"
                          "'linkToNoFrame':'https://arquivo.pt/wayback/1','status':404},"
                          "{'tstamp':'20210102030405','originalURL':'https://example.com/a',"
                          "'linkToNoFrame':'https://arquivo.pt/wayback/1','statusCode':' ',"
                          "'status':'301','mimeType':' text/html '}"))
            << QStringList{line("2020-01-02T03:04:05Z", "20200102030405", "https://example.com/a",
                                "404||"),
                           line("2021-01-02T03:04:05Z", "20210102030405", "https://example.com/a",
                                "301|text/html|")}
            << "";
        // The four items ahead of itemA fail in turn by a stamp of twelve digits, by 30 February,
        // by an address without a scheme and by an ftp address. The good one after them must still
        // be read.
        QTest::newRow("unusable items dropped")
            << items(json("{'tstamp':'202001020304','originalURL':'https://example.com/a',"
                          "'linkToNoFrame':'https://arquivo.pt/wayback/1'},"
                          "{'tstamp':'20200230030405','originalURL':'https://example.com/a',"
                          "'linkToNoFrame':'https://arquivo.pt/wayback/1'},"
                          "{'tstamp':'20200102030405','originalURL':'example.com/a',"
                          "'linkToNoFrame':'https://arquivo.pt/wayback/1'},"
                          "{'tstamp':'20200102030405','originalURL':'ftp://example.com/a',"
                          "'linkToNoFrame':'https://arquivo.pt/wayback/1'},")
                     + itemA)
            << QStringList{a} << "";
    }
    void parse()
    {
        QFETCH(QByteArray, body);
        QFETCH(QStringList, captures);
        QFETCH(QString, nextPage);
        // Tests the table first: a slip in the hand-written JSON is then reported with its body
        // and is not mistaken for a failure of the parser.
        QVERIFY2(!QJsonDocument::fromJson(body).isNull(), body.constData());
        WebArchivePage page;
        // A key from an earlier page is planted so that the check below can show that parsing
        // empties it. This archive pages by nextPage, and a stale key must not linger.
        page.resumeKey = QStringLiteral("left from before");
        QString error = QStringLiteral("left from before");
        QVERIFY(parseTextSearchPage(body, page, &error));
        QCOMPARE(webArchiveCaptureTexts(page.captures), captures);
        QCOMPARE(page.nextPage, nextPage);
        QCOMPARE(page.resumeKey, QString());
        for (const WebArchiveCapture &capture : std::as_const(page.captures))
            QCOMPARE(capture.provider, WebArchiveProvider::PortugueseArchive);
    }

    void refused_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error");
        // A default QJsonParseError carries the text for no error. It ends the message for "[]",
        // which is well-formed JSON but has an array where an object is wanted.
        const QString invalid = ArchiveName + QStringLiteral(" returned invalid JSON: ")
                                + QJsonParseError().errorString();
        const QString noItems = QStringLiteral("The ") + ArchiveName
                                + QStringLiteral(" response has no response_items array.");
        QTest::newRow("array") << QByteArray("[]") << invalid;
        QTest::newRow("no items") << json("{'next_page':'https://arquivo.pt/textsearch'}")
                                  << noItems;
        QTest::newRow("items an object") << json("{'response_items':{}}") << noItems;
        QTest::newRow("items null") << json("{'response_items':null}") << noItems;
    }
    void refused()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        WebArchivePage page;
        // The page is filled beforehand because a refusal has to empty it; otherwise a caller
        // could take old captures or an old next page for new ones.
        page.captures.append(WebArchiveCapture());
        page.nextPage = QStringLiteral("n");
        QString message;
        QVERIFY(!parseTextSearchPage(body, page, &message));
        QCOMPARE(message, error);
        QVERIFY(page.captures.isEmpty());
        QVERIFY(page.nextPage.isEmpty());
        // The error argument may be left out, and the refusal must work without it.
        QVERIFY(!parseTextSearchPage(body, page));
    }

    void malformed()
    {
        const QString prefix = ArchiveName + QStringLiteral(" returned invalid JSON: ");
        // The bare number belongs here: QJsonDocument wants an array or object at the top, so
        // "100" is a parse error, unlike the "[]" of refused_data.
        for (const QByteArray &body : {QByteArray(), QByteArray("{\"response_items\":["),
                                       QByteArray("<html></html>"), QByteArray("100")}) {
            WebArchivePage page;
            QString message;
            QVERIFY(!parseTextSearchPage(body, page, &message));
            // The reason after the prefix is the JSON parser's own wording, so it is not compared
            // in full; it has to be there and must not be the text for no error.
            QVERIFY2(message.startsWith(prefix) && message.size() > prefix.size()
                         && !message.endsWith(QJsonParseError().errorString()),
                     qPrintable(message));
        }
    }

private:
    QString m_deployedName;
};

QTEST_GUILESS_MAIN(TestTextSearchQuery)
#include "tst_textsearchquery.moc"
