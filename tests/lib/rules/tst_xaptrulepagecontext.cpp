#include "loadedruleengine.h"
#include "rulecontextrecords.h"

#include <QJsonDocument>
#include <QtTest>

namespace {

QJsonObject object(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}

const QJsonObject ShopPage{{"page_title", "Shop"}, {"page_domain", "shop.test"}};

} // namespace

class TestXaptRulePageContext : public QObject
{
    Q_OBJECT

private slots:
    void merge_data();
    void merge();
    void mergeIntoBuiltContexts_data();
    void mergeIntoBuiltContexts();
    void settingReplaces();
    void matchesSeeTheMergedContext();
    void pageKeysAloneMatchANullRecord();
};

void TestXaptRulePageContext::merge_data()
{
    QTest::addColumn<QJsonObject>("page");
    QTest::addColumn<QJsonObject>("context");
    QTest::addColumn<QJsonObject>("merged");

    QTest::newRow("empty page adds nothing")
        << QJsonObject() << object(R"({"request_url":"https://a.test/"})")
        << object(R"({"request_url":"https://a.test/"})");
    QTest::newRow("empty page keeps the context's page_context")
        << QJsonObject() << object(R"({"page_context":{"own":1}})")
        << object(R"({"page_context":{"own":1}})");
    QTest::newRow("missing keys come from the page")
        << ShopPage << object(R"({"request_url":"https://a.test/"})")
        << object(R"({"request_url":"https://a.test/","page_title":"Shop",
                      "page_domain":"shop.test",
                      "page_context":{"page_title":"Shop","page_domain":"shop.test"}})");
    QTest::newRow("the context's own keys win")
        << ShopPage << object(R"({"page_title":"Basket"})")
        << object(R"({"page_title":"Basket","page_domain":"shop.test",
                      "page_context":{"page_title":"Shop","page_domain":"shop.test"}})");
    QTest::newRow("the context's page_context is replaced")
        << ShopPage << object(R"({"page_context":{"own":1}})")
        << object(R"({"page_title":"Shop","page_domain":"shop.test",
                      "page_context":{"page_title":"Shop","page_domain":"shop.test"}})");
    QTest::newRow("a page key holding an object")
        << object(R"({"frame":{"depth":2}})") << QJsonObject()
        << object(R"({"frame":{"depth":2},"page_context":{"frame":{"depth":2}}})");
    QTest::newRow("a page key called page_context")
        << object(R"({"page_context":"x","a":1})") << QJsonObject()
        << object(R"({"a":1,"page_context":{"page_context":"x","a":1}})");
}

void TestXaptRulePageContext::merge()
{
    QFETCH(QJsonObject, page);
    QFETCH(QJsonObject, context);
    QFETCH(QJsonObject, merged);
    OpenRuleEngine engine;
    engine.setPageContext(page);
    QCOMPARE(engine.contextWithPageContext(context), merged);
}

void TestXaptRulePageContext::mergeIntoBuiltContexts_data()
{
    QTest::addColumn<RuleContextBuilder>("builder");
    QTest::addColumn<QJsonValue>("title");

    // The order record's body is JSON: its page-load context has an empty title of its own.
    QTest::newRow("request context takes the page's title")
        << RuleContextBuilder::Request << QJsonValue("Shop");
    QTest::newRow("page-load context keeps its own")
        << RuleContextBuilder::PageLoad << QJsonValue("");
}

void TestXaptRulePageContext::mergeIntoBuiltContexts()
{
    QFETCH(RuleContextBuilder, builder);
    QFETCH(QJsonValue, title);
    const auto record = orderRecord();
    const QJsonObject context = buildRuleContext(builder, record.get(), false);
    QCOMPARE(context.contains("page_title"), builder == RuleContextBuilder::PageLoad);
    OpenRuleEngine engine;
    engine.setPageContext(ShopPage);
    const QJsonObject merged = engine.contextWithPageContext(context);
    compareContextValue(merged, "page_title", title);
    compareContextValue(merged, "page_context", ShopPage);
    compareContextValue(merged, "request_url", context.value("request_url"));
}

void TestXaptRulePageContext::settingReplaces()
{
    OpenRuleEngine engine;
    QCOMPARE(engine.pageContext(), QJsonObject());
    engine.setPageContext(ShopPage);
    QCOMPARE(engine.pageContext(), ShopPage);
    // Replaced, not merged with the earlier page.
    engine.setPageContext(object(R"({"page_url":"https://b.test/"})"));
    QCOMPARE(engine.pageContext(), object(R"({"page_url":"https://b.test/"})"));
    engine.setPageContext({});
    const QJsonObject context = object(R"({"request_method":"GET"})");
    QCOMPARE(engine.contextWithPageContext(context), context);
}

void TestXaptRulePageContext::matchesSeeTheMergedContext()
{
    RulesFileFolder folder;
    const auto engine = loadedRuleEngine(
        folder, {ruleObject("shop-posts", "Request", "Outbound",
                            {{"conditions", fieldEquals("page_title", "Shop")}})});
    QVERIFY(engine);
    const QJsonObject context = object(R"({"request_method":"POST"})");
    QVERIFY(
        engine->evaluate(XAPTRuleScope::Request, XAPTRuleDirection::Outbound, context).isEmpty());
    engine->setPageContext(ShopPage);
    const auto matches =
        engine->evaluate(XAPTRuleScope::Request, XAPTRuleDirection::Outbound, context);
    QCOMPARE(matchedIds(matches), QStringList{"shop-posts"});
    QCOMPARE(matches.at(0).context, engine->contextWithPageContext(context));
    // A load replaces the rules, not the page.
    QVERIFY(reloadRules(*engine, folder, {}));
    QCOMPARE(engine->pageContext(), ShopPage);
}

void TestXaptRulePageContext::pageKeysAloneMatchANullRecord()
{
    RulesFileFolder folder;
    const auto engine = loadedRuleEngine(
        folder, {ruleObject("shop-page", "PageLoad", "Both",
                            {{"conditions", fieldEquals("page_domain", "shop.test")}})});
    QVERIFY(engine);
    engine->setPageContext(ShopPage);
    const auto matches = engine->evaluatePageLoad(nullptr);
    QCOMPARE(matchedIds(matches), QStringList{"shop-page"});
    QCOMPARE(matches.at(0).context, QJsonObject({{"page_title", "Shop"},
                                                 {"page_domain", "shop.test"},
                                                 {"page_context", ShopPage}}));
}

QTEST_GUILESS_MAIN(TestXaptRulePageContext)
#include "tst_xaptrulepagecontext.moc"
