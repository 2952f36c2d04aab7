#include "scrapperprobe.h"

#include <QtTest>

// The scraper's text functions, which every page parser cuts its HTML with.
class tst_ScrapperText : public QObject
{
    Q_OBJECT

private slots:
    void fixTag_data();
    void fixTag();
    void idFromHref_data();
    void idFromHref();
    void idFromUrl_data();
    void idFromUrl();
};

namespace {

const char *const NotStarting = "scrapper html fixtag content is not starting with key";
const char *const NotFound = "scrapper html fixtag key not found";
// What a call that leaves the length alone must give back.
constexpr int Untouched = -7;

} // namespace

void tst_ScrapperText::fixTag_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("message");

    const QString nested = QStringLiteral("<div a=\"1\"><div>x</div><div><div>y</div></div></div>");
    QTest::newRow("nested elements") << nested + QStringLiteral("<div>next</div>")
                                     << QStringLiteral("div") << int(nested.size()) << QString();
    const QString inWords = QStringLiteral("<div class=\"divider\" data-div=\"x\">a</div>");
    QTest::newRow("name inside attributes") << inWords + QStringLiteral("</div>")
                                            << QStringLiteral("div") << int(inWords.size())
                                            << QString();
    const QString link = QStringLiteral("<a href=\"/x\"><span>name</span></a>");
    QTest::newRow("name inside other tags and text") << link + QStringLiteral("<a>b</a>")
                                                     << QStringLiteral("a") << int(link.size())
                                                     << QString();
    // A path or a longer name that starts with the tag's name is no tag.
    const QString pathAndLongerName =
        QStringLiteral("<a href=\"/abc\"><abbr>a/a</abbr><a-b>x</a-b></a>");
    QTest::newRow("path and longer names starting with the name")
        << pathAndLongerName + QStringLiteral("<a>b</a>") << QStringLiteral("a")
        << int(pathAndLongerName.size()) << QString();
    // Lengths count UTF-16 code units: the emoji is two.
    QTest::newRow("surrogate pair") << QStringLiteral("<div>\U0001F600</div>.")
                                    << QStringLiteral("div") << 13 << QString();
    QTest::newRow("other element") << QStringLiteral("<span>x</span>") << QStringLiteral("div")
                                   << Untouched << QString::fromLatin1(NotStarting);
    QTest::newRow("text before the element") << QStringLiteral(" <div></div>")
                                             << QStringLiteral("div") << Untouched
                                             << QString::fromLatin1(NotStarting);
    QTest::newRow("empty text") << QString() << QStringLiteral("div") << Untouched
                                << QString::fromLatin1(NotStarting);
    QTest::newRow("empty tag") << QStringLiteral("<div></div>") << QString() << Untouched
                               << QString::fromLatin1(NotStarting);
    // Unclosed: the end of the last occurrence of the name.
    QTest::newRow("never closed") << QStringLiteral("<div><div>x</div>") << QStringLiteral("div")
                                  << 16 << QString::fromLatin1(NotFound);
    QTest::newRow("no further occurrence") << QStringLiteral("<div>text")
                                           << QStringLiteral("div") << 4
                                           << QString::fromLatin1(NotFound);
    // Truncated right after the closing name: the whole text, not beyond it.
    QTest::newRow("closing tag cut off") << QStringLiteral("<div></div") << QStringLiteral("div")
                                         << 10 << QString();
}

void tst_ScrapperText::fixTag()
{
    QFETCH(QString, html);
    QFETCH(QString, tag);
    QFETCH(int, length);
    QFETCH(QString, message);

    if (!message.isEmpty())
        QTest::ignoreMessage(QtCriticalMsg, qPrintable(message));
    int measured = Untouched;
    ScrapperProbe::fixTag(html, tag, measured);
    QCOMPARE(measured, length);
    QVERIFY(measured <= html.size());
}

void tst_ScrapperText::idFromHref_data()
{
    QTest::addColumn<QString>("href");
    QTest::addColumn<QString>("id");

    QTest::newRow("trailing slash") << QStringLiteral("https://www.facebook.com/alice.smith/")
                                    << QStringLiteral("alice.smith");
    QTest::newRow("last segment") << QStringLiteral("https://example.org/a/b")
                                  << QStringLiteral("b");
    QTest::newRow("query kept") << QStringLiteral("https://www.facebook.com/profile.php?id=42")
                                << QStringLiteral("profile.php?id=42");
    QTest::newRow("no slash") << QStringLiteral("alice") << QStringLiteral("alice");
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("slash only") << QStringLiteral("/") << QString();
    QTest::newRow("one slash dropped") << QStringLiteral("a//") << QString();
}

void tst_ScrapperText::idFromHref()
{
    QFETCH(QString, href);
    QFETCH(QString, id);
    QCOMPARE(ScrapperProbe::idFromHref(href), id);
}

void tst_ScrapperText::idFromUrl_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("id");

    QTest::newRow("group with path and query")
        << QStringLiteral("https://www.facebook.com/groups/123456/members?ref=share")
        << QStringLiteral("123456");
    QTest::newRow("group marker before id=")
        << QStringLiteral("https://www.facebook.com/groups/987/permalink/55/?id=1")
        << QStringLiteral("987");
    QTest::newRow("id= up to &")
        << QStringLiteral("https://www.facebook.com/profile.php?id=100012345&sk=friends")
        << QStringLiteral("100012345");
    QTest::newRow("vanity with trailing slash")
        << QStringLiteral("https://www.facebook.com/alice.smith/")
        << QStringLiteral("alice.smith");
    QTest::newRow("vanity with further path")
        << QStringLiteral("https://www.facebook.com/alice.smith/friends")
        << QStringLiteral("alice.smith");
    QTest::newRow("vanity with query") << QStringLiteral("https://www.facebook.com/alice?locale=en")
                                       << QStringLiteral("alice");
    QTest::newRow("percent ends the id") << QStringLiteral("https://www.facebook.com/al%20ice")
                                         << QStringLiteral("al");
    QTest::newRow("without scheme") << QStringLiteral("www.facebook.com/bob")
                                    << QStringLiteral("bob");
    // Only the www host is removed; another host stays in front of the path.
    QTest::newRow("other host") << QStringLiteral("https://m.facebook.com/alice")
                                << QStringLiteral("m.facebook.com");
    QTest::newRow("separator at the start kept") << QStringLiteral("https://www.facebook.com/&x")
                                                 << QStringLiteral("&x");
    QTest::newRow("empty") << QString() << QString();
}

void tst_ScrapperText::idFromUrl()
{
    QFETCH(QString, url);
    QFETCH(QString, id);
    QCOMPARE(Scrapper::idFromUrl(url, QStringLiteral("groups/")), id);
}

QTEST_GUILESS_MAIN(tst_ScrapperText)
#include "tst_scrappertext.moc"
