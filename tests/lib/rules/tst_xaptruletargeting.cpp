#include "rules/xaptruledefinition.h"
#include "rules/xaptruleengine.h"

#include <QJsonDocument>
#include <QtTest>

namespace {

// Opens the targeting tests that evaluation runs before a rule's conditions.
class Targeting : public XAPTRuleEngine
{
public:
    using XAPTRuleEngine::ruleTargetMatches;
    using XAPTRuleEngine::urlPatternMatches;
    using XAPTRuleEngine::wildcardMatches;
};

void addPatternColumns()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("expected");
}

void addPatternRow(const char *name, const char *pattern, const char *text, bool expected)
{
    QTest::newRow(name) << QString::fromUtf8(pattern) << QString::fromUtf8(text) << expected;
}

} // namespace

class TestXAPTRuleTargeting : public QObject
{
    Q_OBJECT

private slots:
    void hostPatterns_data();
    void hostPatterns();
    void urlPatterns_data();
    void urlPatterns();
    void ruleTargets_data();
    void ruleTargets();
};

void TestXAPTRuleTargeting::hostPatterns_data()
{
    addPatternColumns();
    addPatternRow("star, no host", "*", "", true);
    addPatternRow("empty pattern, no host", "", "", true);
    addPatternRow("blanks only, some host", " \t ", "shop.test", true);
    addPatternRow("star among blanks", "  *  ", "any.where", true);
    addPatternRow("one host, no host", "shop.test", "", false);
    addPatternRow("one host, itself", "shop.test", "shop.test", true);
    addPatternRow("one host, other case", "shop.test", "Shop.TEST", true);
    addPatternRow("one host, a subdomain", "shop.test", "www.shop.test", false);
    addPatternRow("one host, blanks around", "  shop.test\n", "shop.test", true);
    addPatternRow("shorthand, the bare host", "*.shop.test", "shop.test", true);
    addPatternRow("shorthand, bare host in upper case", "*.shop.test", "SHOP.TEST", true);
    addPatternRow("shorthand in upper case", " *.SHOP.Test ", "shop.test", true);
    addPatternRow("shorthand, a subdomain", "*.shop.test", "a.shop.test", true);
    addPatternRow("shorthand, deeper", "*.shop.test", "a.b.shop.test", true);
    addPatternRow("shorthand, a look-alike", "*.shop.test", "badshop.test", false);
    addPatternRow("shorthand, a longer host", "*.shop.test", "shop.test.evil", false);
    addPatternRow("star glued to the name", "*shop.test", "badshop.test", true);
    addPatternRow("set of subdomains", "[ab].shop.test", "B.shop.test", true);
    addPatternRow("outside the set", "[ab].shop.test", "c.shop.test", false);
    addPatternRow("negated set", "[!ab].shop.test", "c.shop.test", true);
    addPatternRow("question mark", "shop?.test", "shop1.test", true);
    addPatternRow("star does not cross a slash", "*.test", "a/b.test", false);
    addPatternRow("unclosed set", "[shop.test", "[shop.test", false);
}

void TestXAPTRuleTargeting::hostPatterns()
{
    QFETCH(QString, pattern);
    QFETCH(QString, text);
    QFETCH(bool, expected);

    QCOMPARE(Targeting::wildcardMatches(pattern, text), expected);
}

void TestXAPTRuleTargeting::urlPatterns_data()
{
    addPatternColumns();
    addPatternRow("star, no URL", "*", "", true);
    addPatternRow("empty pattern, no URL", "", "", true);
    addPatternRow("blanks, some URL", "   ", "https://shop.test/", true);
    addPatternRow("whole URL, no URL", "https://shop.test/", "", false);
    addPatternRow("path pattern, no URL", "/login*", "", false);
    addPatternRow("any scheme, one segment", "*://shop.test/*", "https://shop.test/page", true);
    addPatternRow("any scheme, plain http", "*://shop.test/*", "http://shop.test/page", true);
    addPatternRow("any scheme, two segments", "*://shop.test/*", "https://shop.test/a/b", false);
    addPatternRow("any scheme, slash in the query", "*://shop.test/*",
                  "https://shop.test/p?next=/home", false);
    addPatternRow("exact URL, other case", "https://shop.test/Login", "HTTPS://SHOP.TEST/login",
                  true);
    addPatternRow("exact URL, with a query", "https://shop.test/login",
                  "https://shop.test/login?x=1", false);
    addPatternRow("exact URL, other host", "https://shop.test/login", "https://shop.tes/login",
                  false);
    addPatternRow("backslashes for slashes", "https:\\\\shop.test\\*", "https://shop.test/page",
                  true);
    addPatternRow("path, query included", "/login*", "https://shop.test/login?next=home", true);
    addPatternRow("path, its query spelt out", "/login?next=home",
                  "https://shop.test/login?next=home", true);
    addPatternRow("path without star, query given", "/search", "https://shop.test/search?q=1",
                  false);
    addPatternRow("path with star, query given", "/search*", "https://shop.test/search?q=1", true);
    addPatternRow("path without star, no query", "/search", "https://shop.test/search", true);
    addPatternRow("path, other case", "/Search", "https://shop.test/SEARCH", true);
    addPatternRow("path, one level below", "/api/*", "https://shop.test/api/items", true);
    addPatternRow("path, two levels below", "/api/*", "https://shop.test/api/items/7", false);
    addPatternRow("path, backslash in the pattern", "/api\\*", "https://shop.test/api/items",
                  true);
    addPatternRow("backslash first is no path pattern", "\\api\\*", "https://shop.test/api/items",
                  false);
    addPatternRow("path, decoded", "/a b/c", "https://shop.test/a%20b%2Fc", true);
    addPatternRow("path, readable query", "/find?q=café*",
                  "https://shop.test/find?q=caf%C3%A9&page=2", true);
    addPatternRow("path, empty path", "/*", "https://shop.test", false);
    addPatternRow("path, not a URL", "/x*", "not a url", false);
    addPatternRow("no slash, no wildcard, other text", "shop.test", "https://shop.test/", false);
}

void TestXAPTRuleTargeting::urlPatterns()
{
    QFETCH(QString, pattern);
    QFETCH(QString, text);
    QFETCH(bool, expected);

    QCOMPARE(Targeting::urlPatternMatches(pattern, text), expected);
}

void TestXAPTRuleTargeting::ruleTargets_data()
{
    QTest::addColumn<QString>("domain");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QByteArray>("context");
    QTest::addColumn<bool>("expected");

    const auto row = [](const char *name, const char *domain, const char *url, const char *context,
                        bool expected) {
        QTest::newRow(name) << QString::fromUtf8(domain) << QString::fromUtf8(url)
                            << QByteArray(context) << expected;
    };
    row("defaults, empty context", "*", "*", "{}", true);
    row("one host, no host key", "shop.test", "*", R"({"request_url":"https://shop.test/"})",
        false);
    row("remote object first", "shop.test", "*",
        R"({"remote":{"hostname":"shop.test"},"remote_hostname":"other.test"})", true);
    row("remote object wins over the rest", "shop.test", "*",
        R"({"remote":{"hostname":"other.test"},"remote_hostname":"shop.test"})", false);
    row("empty remote host, flat host used", "shop.test", "*",
        R"({"remote":{"hostname":""},"remote_hostname":"shop.test"})", true);
    row("remote not an object", "shop.test", "*",
        R"({"remote":"other.test","remote_hostname":"shop.test"})", true);
    row("remote host not a string", "shop.test", "*",
        R"({"remote":{"hostname":7},"remote_hostname":"shop.test"})", true);
    row("flat host wins over page domain", "shop.test", "*",
        R"({"remote_hostname":"other.test","page_domain":"shop.test"})", false);
    row("page domain", "*.shop.test", "*", R"({"page_domain":"www.shop.test"})", true);
    row("page domain wins over navigation", "shop.test", "*",
        R"({"page_domain":"other.test","navigation_to_url":"https://shop.test/"})", false);
    row("navigation host, case and port", "shop.test", "*",
        R"({"navigation_to_url":"https://Shop.TEST:8443/x"})", true);
    row("navigation host, other host", "shop.test", "*",
        R"({"navigation_to_url":"https://other.test/shop.test"})", false);
    row("upper-case host, lower-case pattern", "shop.test", "*",
        R"({"remote_hostname":"SHOP.TEST"})", true);
    row("host refused, URL not looked at", "shop.test", "*",
        R"({"remote_hostname":"other.test","request_url":"https://shop.test/"})", false);
    row("request object URL first", "*", "/a",
        R"({"request":{"url":"https://shop.test/a"},"request_url":"https://shop.test/b"})", true);
    row("request object URL wins", "*", "/b",
        R"({"request":{"url":"https://shop.test/a"},"request_url":"https://shop.test/b"})", false);
    row("empty request object URL", "*", "/b",
        R"({"request":{"url":""},"request_url":"https://shop.test/b"})", true);
    row("request URL wins over navigation", "*", "/nav",
        R"({"request_url":"https://shop.test/req","navigation_to_url":"https://shop.test/nav"})",
        false);
    row("navigation URL", "*", "/nav",
        R"({"navigation_to_url":"https://shop.test/nav","page_url":"https://shop.test/page"})",
        true);
    row("navigation wins over page URL", "*", "/page",
        R"({"navigation_to_url":"https://shop.test/nav","page_url":"https://shop.test/page"})",
        false);
    row("page URL", "*.shop.test", "/page",
        R"({"page_domain":"shop.test","page_url":"https://shop.test/page"})", true);
    row("redirect, final URL fits", "shop.test", "/final",
        R"({"remote_hostname":"shop.test","request_url":"https://shop.test/start",)"
        R"("response_url":"https://shop.test/final"})",
        true);
    row("redirect, neither fits", "*", "/other",
        R"({"request_url":"https://shop.test/start","response_url":"https://shop.test/final"})",
        false);
    row("response object URL first", "*", "/final",
        R"({"request_url":"https://shop.test/start","response":{"url":"https://shop.test/final"},)"
        R"("response_url":"https://shop.test/other"})",
        true);
    row("response object URL wins", "*", "/other",
        R"({"request_url":"https://shop.test/start","response":{"url":"https://shop.test/final"},)"
        R"("response_url":"https://shop.test/other"})",
        false);
    row("response URL alone", "*", "/final", R"({"response_url":"https://shop.test/final"})",
        true);
    row("same URL, not fitting", "*", "/other",
        R"({"request_url":"https://shop.test/a","response_url":"https://shop.test/a"})", false);
    row("final URL fits ignoring case", "*", "https://shop.test/A",
        R"({"request_url":"https://shop.test/b","response_url":"https://shop.test/a"})", true);
    row("host fits, URL refused", "shop.test", "/admin*",
        R"({"remote_hostname":"shop.test","request_url":"https://shop.test/public"})", false);
}

void TestXAPTRuleTargeting::ruleTargets()
{
    QFETCH(QString, domain);
    QFETCH(QString, url);
    QFETCH(QByteArray, context);
    QFETCH(bool, expected);

    XAPTRuleDefinition rule;
    rule.id = QStringLiteral("target");
    rule.domain = domain;
    rule.url = url;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(context, &error);
    QVERIFY2(document.isObject(), qPrintable(error.errorString()));
    QCOMPARE(Targeting::ruleTargetMatches(rule, document.object()), expected);
}

QTEST_GUILESS_MAIN(TestXAPTRuleTargeting)
#include "tst_xaptruletargeting.moc"
