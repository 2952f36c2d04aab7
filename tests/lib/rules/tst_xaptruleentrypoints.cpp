#include "loadedruleengine.h"
#include "rulecontextrecords.h"

#include <QtTest>

#include <memory>

namespace {

enum class Call { PageLoad, Request, RequestBody, Response, ResponseBody };
enum class Record { Script, NotAScript, NotModified, Null };

// A field read with a default, so that a context without it only fails the test.
QJsonObject field(const QString &name)
{
    return {{"var", QJsonArray{name, "missing"}}};
}

QJsonObject op(const QString &name, const QJsonValue &first, const QJsonValue &second)
{
    return {{name, QJsonArray{first, second}}};
}

QJsonObject rule(const QString &id, const QString &scope, const QString &direction,
                 const QJsonObject &conditions = {})
{
    return ruleObject(id, scope, direction, {{"conditions", conditions}});
}

// One rule per pass of the entry points, each holding for the script record
// only where its pass runs.
const QJsonArray PassRules{
    rule("page-load", "PageLoad", "Both"),
    rule("request-body-scope", "RequestBody", "Outbound"),
    rule("request-on-body", "Request", "Outbound", op("in", "tea", field("request_body"))),
    rule("request-on-has-body", "Request", "Outbound", op("===", field("has_body"), true)),
    rule("request-on-method", "Request", "Outbound", op("==", field("request_method"), "POST")),
    rule("request-header", "RequestHeader", "Outbound"),
    rule("script-at-request", "ScriptDownload", "Outbound",
         op("in", "app.js", field("script_url"))),
    rule("script-at-headers", "ScriptDownload", "Outbound",
         op("==", field("script_mime_type"), "application/javascript")),
    rule("script-at-body", "ScriptDownload", "Outbound",
         op("and", op("==", field("script_mime_type"), "application/javascript"),
            op("in", "run()", field("script_content")))),
    rule("script-on-size", "ScriptDownload", "Outbound", op("==", field("script_size_bytes"), 9)),
    rule("response-body-scope", "ResponseBody", "Inbound"),
    rule("response-on-body", "Response", "Inbound", op("in", "ok", field("response_body"))),
    rule("response-on-status", "Response", "Inbound",
         op("===", field("response_status_code"), 200)),
    rule("response-without-body", "Response", "Inbound", op("===", field("has_body"), false)),
    rule("response-header", "ResponseHeader", "Inbound"),
};

std::unique_ptr<RequestResponse> exchange(Record kind)
{
    if (kind == Record::Null)
        return nullptr;
    CapturedExchange request;
    request.requestHeaders = QStringLiteral("Host: shop.test\r\nContent-Type: text/plain\r\n");
    request.method = QStringLiteral("POST");
    request.url = QStringLiteral("https://shop.test/app.js");
    request.resourceType = kind == Record::NotAScript ? 0 : 3;
    auto record = capturedRecord(request);
    record->setRequestBody("item=tea");
    record->setRequestBodySize(8);
    record->setResponseMimeType(QStringLiteral("application/javascript"));
    if (kind == Record::NotModified) {
        record->setStatusCode(QStringLiteral("304"));
        record->setResponseRawHeaders(QStringLiteral("HTTP/1.1 304 Not Modified\r\n"));
        return record;
    }
    record->setStatusCode(QStringLiteral("200"));
    record->setResponseRawHeaders(
        QStringLiteral("HTTP/1.1 200 OK\r\nContent-Type: application/javascript\r\n"
                       "Content-Length: 9\r\n"));
    record->setResponseBody("run(); ok");
    return record;
}

QList<XAPTRuleMatch> call(XAPTRuleEngine &engine, Call moment, const RequestResponse *record)
{
    switch (moment) {
    case Call::PageLoad:
        return engine.evaluatePageLoad(record);
    case Call::Request:
        return engine.evaluateRequest(record, false);
    case Call::RequestBody:
        return engine.evaluateRequest(record, true);
    case Call::Response:
        return engine.evaluateResponse(record, false);
    case Call::ResponseBody:
        break;
    }
    return engine.evaluateResponse(record, true);
}

} // namespace

Q_DECLARE_METATYPE(Call)
Q_DECLARE_METATYPE(Record)

class TestXaptRuleEntryPoints : public QObject
{
    Q_OBJECT

private slots:
    void passes_data();
    void passes();
    void repeatedCalls();
    void scriptContextsOfTheirMoment();

private:
    std::unique_ptr<OpenRuleEngine> passEngine(RulesFileFolder &folder)
    {
        return loadedRuleEngine(folder, PassRules);
    }
};

void TestXaptRuleEntryPoints::passes_data()
{
    QTest::addColumn<Record>("record");
    QTest::addColumn<Call>("moment");
    QTest::addColumn<QStringList>("ids");

    QTest::newRow("page load") << Record::Script << Call::PageLoad << QStringList{"page-load"};
    QTest::newRow("request without body")
        << Record::Script << Call::Request
        << QStringList({"request-on-method", "request-header", "script-at-request"});
    QTest::newRow("request with body")
        << Record::Script << Call::RequestBody
        << QStringList({"request-body-scope", "request-on-body", "request-on-has-body"});
    QTest::newRow("response headers")
        << Record::Script << Call::Response
        << QStringList({"response-on-status", "response-header", "script-at-headers"});
    QTest::newRow("response body") << Record::Script << Call::ResponseBody
                                   << QStringList({"response-body-scope", "response-on-body",
                                                   "script-at-body", "script-on-size"});

    // No ScriptDownload pass without the script resource type, whatever the MIME type.
    QTest::newRow("not a script, request") << Record::NotAScript << Call::Request
                                           << QStringList({"request-on-method", "request-header"});
    QTest::newRow("not a script, response headers")
        << Record::NotAScript << Call::Response
        << QStringList({"response-on-status", "response-header"});
    QTest::newRow("not a script, response body")
        << Record::NotAScript << Call::ResponseBody
        << QStringList({"response-body-scope", "response-on-body"});

    // A response that carries no body settles its has_body rules at header
    // time, and a body call made all the same evaluates them again.
    QTest::newRow("304 headers") << Record::NotModified << Call::Response
                                 << QStringList({"response-without-body", "response-header",
                                                 "script-at-headers"});
    QTest::newRow("304 body call")
        << Record::NotModified << Call::ResponseBody
        << QStringList({"response-body-scope", "response-without-body"});

    // Only rules that need no record fields match; no script pass runs.
    QTest::newRow("null record, page load")
        << Record::Null << Call::PageLoad << QStringList{"page-load"};
    QTest::newRow("null record, request")
        << Record::Null << Call::Request << QStringList{"request-header"};
    QTest::newRow("null record, request body")
        << Record::Null << Call::RequestBody << QStringList{"request-body-scope"};
    QTest::newRow("null record, response")
        << Record::Null << Call::Response << QStringList{"response-header"};
    QTest::newRow("null record, response body")
        << Record::Null << Call::ResponseBody << QStringList{"response-body-scope"};
}

void TestXaptRuleEntryPoints::passes()
{
    QFETCH(Record, record);
    QFETCH(Call, moment);
    QFETCH(QStringList, ids);
    RulesFileFolder folder;
    const auto engine = passEngine(folder);
    QVERIFY(engine);
    const auto exchanged = exchange(record);
    const auto matches = call(*engine, moment, exchanged.get());
    QCOMPARE(matchedIds(matches), ids);
    // Every match is remembered, in the order returned.
    QStringList remembered;
    for (const QVariant &batch : engine->matchedRuleBatchesSince(0))
        remembered += batchRuleIds(batch.toMap());
    QCOMPARE(remembered, ids);
}

void TestXaptRuleEntryPoints::repeatedCalls()
{
    RulesFileFolder folder;
    const auto engine = passEngine(folder);
    QVERIFY(engine);
    const auto record = exchange(Record::Script);
    const QStringList first = matchedIds(engine->evaluateRequest(record.get(), false));
    QCOMPARE(matchedIds(engine->evaluateRequest(record.get(), false)), first);
    // Three passes with one match each, twice.
    QCOMPARE(engine->matchedRuleBatchesSince(0).size(), 6);
}

void TestXaptRuleEntryPoints::scriptContextsOfTheirMoment()
{
    RulesFileFolder folder;
    const auto engine = passEngine(folder);
    QVERIFY(engine);
    engine->setPageContext({{"page_title", "Shop"}});
    const auto record = exchange(Record::Script);
    const auto atRequest = engine->evaluateRequest(record.get(), false);
    QCOMPARE(atRequest.size(), 3);
    // The script pass sees the script-download context, the others the request context.
    QCOMPARE(atRequest.at(0).context,
             engine->contextWithPageContext(RuleContexts::requestContext(record.get(), false)));
    QCOMPARE(atRequest.at(2).context,
             engine->contextWithPageContext(RuleContexts::scriptDownloadContext(record.get(),
                                                                                false)));
    const auto atBody = engine->evaluateResponse(record.get(), true);
    QCOMPARE(atBody.at(0).context,
             engine->contextWithPageContext(RuleContexts::responseContext(record.get(), true)));
    QCOMPARE(atBody.constLast().context,
             engine->contextWithPageContext(RuleContexts::scriptDownloadContext(record.get(),
                                                                                true)));
}

QTEST_GUILESS_MAIN(TestXaptRuleEntryPoints)
#include "tst_xaptruleentrypoints.moc"
