#include "loadedruleengine.h"
#include "rulecontextrecords.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// The slice in which the engine hands a response body to its plan.
const qsizetype Slice = 262144;

enum class Kind { Script, Document };

QJsonObject var(const QString &field)
{
    return {{"var", field}};
}

QJsonObject op(const QString &name, const QJsonValue &first, const QJsonValue &second)
{
    return {{name, QJsonArray{first, second}}};
}

QJsonObject rule(const QString &id, const QString &scope, const QString &direction,
                 const QJsonObject &conditions = {}, const QJsonObject &extra = {})
{
    QJsonObject object = ruleObject(id, scope, direction, {{"conditions", conditions}});
    for (auto member = extra.constBegin(); member != extra.constEnd(); ++member)
        object.insert(member.key(), member.value());
    return object;
}

const QJsonArray BodyRules{
    rule("body-needle", "ResponseBody", "Inbound", op("in", "needle", var("response_body"))),
    // A bare body reference: true once a byte was seen.
    rule("body-bare", "ResponseBody", "Inbound", var("response_body")),
    rule("response-html", "Response", "Inbound", op("ends_with", var("response_body"), "</html>")),
    rule("response-empty", "Response", "Inbound", op("===", var("has_body"), false)),
    // Settled with the headers: never evaluated at body time.
    rule("response-status", "Response", "Inbound", fieldEquals("response_status_code", 200)),
    rule("script-run", "ScriptDownload", "Outbound", op("in", "run()", var("script_content"))),
    rule("script-pattern", "ScriptDownload", "Outbound",
         op("regex", var("script_content"), "eval\\(atob")),
};

std::unique_ptr<RequestResponse> responseRecord(Kind kind)
{
    CapturedExchange request;
    request.url = QStringLiteral("https://shop.test/app.js");
    request.resourceType = kind == Kind::Script ? 3 : 0;
    auto record = capturedRecord(request);
    record->setStatusCode(QStringLiteral("200"));
    record->setResponseRawHeaders(QStringLiteral("HTTP/1.1 200 OK\r\n"));
    return record;
}

QByteArray needleAcrossSlices()
{
    return QByteArray(Slice - 3, 'x') + "needle" + QByteArray(Slice, 'y') + "</html>";
}

} // namespace

Q_DECLARE_METATYPE(Kind)

class TestXaptRuleResponseBody : public QObject
{
    Q_OBJECT

private slots:
    void streamAndFileAgree_data();
    void streamAndFileAgree();
    void scriptLiteralBeyondThePreview();
    void streamRefuses_data();
    void streamRefuses();
    void fileErrors_data();
    void fileErrors();
    void potentialTransforms_data();
    void potentialTransforms();

private:
    RulesFileFolder m_folder;
    QTemporaryDir m_bodies;
};

void TestXaptRuleResponseBody::streamAndFileAgree_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("ids");

    QTest::newRow("empty") << Kind::Script << QByteArray() << QStringList{"response-empty"};
    QTest::newRow("page") << Kind::Document << QByteArray("<html>needle</html>")
                          << QStringList({"body-needle", "body-bare", "response-html"});
    QTest::newRow("script") << Kind::Script << QByteArray("run(); eval(atob('x'))")
                            << QStringList({"body-bare", "script-run", "script-pattern"});
    // No script pass for a record that is not a script, whatever its body.
    QTest::newRow("script text in a page")
        << Kind::Document << QByteArray("run()") << QStringList{"body-bare"};
    QTest::newRow("needle across slices")
        << Kind::Document << needleAcrossSlices()
        << QStringList({"body-needle", "body-bare", "response-html"});
}

void TestXaptRuleResponseBody::streamAndFileAgree()
{
    QFETCH(Kind, kind);
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, ids);
    const auto engine = loadedRuleEngine(m_folder, BodyRules);
    QVERIFY(engine);

    const auto streamed = responseRecord(kind);
    streamed->setResponseBodySize(bytes.size());
    QCOMPARE(matchedIds(engine->evaluateResponseBodyStream(streamed.get(), bytes.constData(),
                                                           bytes.size())),
             ids);
    QCOMPARE(streamed->responseBodySize(), bytes.size());
    QVERIFY(streamed->responseBody().isEmpty());

    const QString path = m_bodies.filePath(QStringLiteral("body"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
    file.close();
    // The file gives the record its size; none is known before.
    const auto read = responseRecord(kind);
    QString error = QStringLiteral("stale");
    QCOMPARE(matchedIds(engine->evaluateResponseBodyFile(read.get(), path, &error)), ids);
    QVERIFY(error.isEmpty());
    QCOMPARE(read->responseBodySize(), bytes.size());
}

void TestXaptRuleResponseBody::scriptLiteralBeyondThePreview()
{
    const auto engine = loadedRuleEngine(m_folder, BodyRules);
    QVERIFY(engine);
    const QByteArray bytes = QByteArray(100000, ' ') + "run()";
    const auto record = responseRecord(Kind::Script);
    record->setResponseBody(bytes);
    record->setResponseBodySize(bytes.size());
    // The context holds a preview of the body, which ends before the literal.
    QCOMPARE(matchedIds(engine->evaluateResponse(record.get(), true)), QStringList({"body-bare"}));
    QCOMPARE(matchedIds(engine->evaluateResponseBodyStream(record.get(), bytes.constData(),
                                                           bytes.size())),
             QStringList({"body-bare", "script-run"}));
}

void TestXaptRuleResponseBody::streamRefuses_data()
{
    QTest::addColumn<bool>("withRecord");
    QTest::addColumn<bool>("withData");
    QTest::addColumn<qint64>("length");

    QTest::newRow("no record") << false << true << qint64(6);
    QTest::newRow("negative length") << true << true << qint64(-1);
    QTest::newRow("no data for a length") << true << false << qint64(6);
}

void TestXaptRuleResponseBody::streamRefuses()
{
    QFETCH(bool, withRecord);
    QFETCH(bool, withData);
    QFETCH(qint64, length);
    const auto engine = loadedRuleEngine(m_folder, BodyRules);
    QVERIFY(engine);
    const auto record = responseRecord(Kind::Script);
    record->setResponseBodySize(6);
    QVERIFY(engine
                ->evaluateResponseBodyStream(withRecord ? record.get() : nullptr,
                                             withData ? "needle" : nullptr, length)
                .isEmpty());
    QCOMPARE(record->responseBodySize(), 6);
    QVERIFY(engine->matchedRuleBatchesSince(0).isEmpty());
}

void TestXaptRuleResponseBody::fileErrors_data()
{
    QTest::addColumn<bool>("withRecord");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("error");

    const QString unavailable = QStringLiteral("Response body file is unavailable");
    QTest::newRow("no record") << false << m_bodies.path() << unavailable;
    QTest::newRow("empty path") << true << QString() << unavailable;
    QTest::newRow("blank path") << true << QStringLiteral(" \t ") << unavailable;
    // The file's own texts, which only need to be there.
    QTest::newRow("missing file") << true << m_bodies.filePath("missing") << QString();
    QTest::newRow("a folder") << true << m_bodies.path() << QString();
    // Opens, then fails on its first read.
    QTest::newRow("read error") << true << QStringLiteral("/proc/self/mem") << QString();
}

void TestXaptRuleResponseBody::fileErrors()
{
    QFETCH(bool, withRecord);
    QFETCH(QString, path);
    QFETCH(QString, error);
    const auto engine = loadedRuleEngine(m_folder, BodyRules);
    QVERIFY(engine);
    const auto record = responseRecord(Kind::Script);
    record->setResponseBodySize(1234);
    QString text;
    QVERIFY(engine->evaluateResponseBodyFile(withRecord ? record.get() : nullptr, path, &text)
                .isEmpty());
    if (error.isEmpty())
        QVERIFY(!text.isEmpty());
    else
        QCOMPARE(text, error);
    // No size is stored for a body that was not read whole.
    QCOMPARE(record->responseBodySize(), 1234);
    QVERIFY(engine->evaluateResponseBodyFile(withRecord ? record.get() : nullptr, path, nullptr)
                .isEmpty());
    QVERIFY(engine->matchedRuleBatchesSince(0).isEmpty());
}

void TestXaptRuleResponseBody::potentialTransforms_data()
{
    QTest::addColumn<QJsonObject>("rule");
    QTest::addColumn<bool>("switchedOff");
    QTest::addColumn<bool>("expected");

    const QJsonObject translate{
        {"actions", QJsonArray{QJsonObject{
                        {"type", "TranslateOnReceive"}, {"pattern", "a"}, {"replacement", "b"}}}}};
    // Conditions that never hold: they are not asked.
    const QJsonObject never = fieldEquals("response_status_code", 999);
    auto with = [&](const QJsonObject &changes) {
        QJsonObject object = rule("r", "Response", "Inbound", never, translate);
        for (auto member = changes.constBegin(); member != changes.constEnd(); ++member)
            object.insert(member.key(), member.value());
        return object;
    };

    QTest::newRow("response rule") << with({}) << false << true;
    QTest::newRow("response-body rule") << with({{"scope", "ResponseBody"}}) << false << true;
    QTest::newRow("domain matches") << with({{"domain", "*.shop.test"}}) << false << true;
    QTest::newRow("url matches") << with({{"url", "/app.js"}}) << false << true;
    QTest::newRow("other domain") << with({{"domain", "other.test"}}) << false << false;
    QTest::newRow("other url") << with({{"url", "/api/*"}}) << false << false;
    QTest::newRow("log action only") << rule("r", "Response", "Inbound", never) << false << false;
    QTest::newRow("disabled in the file") << with({{"enabled", false}}) << false << false;
    QTest::newRow("switched off") << with({}) << true << false;
}

void TestXaptRuleResponseBody::potentialTransforms()
{
    QFETCH(QJsonObject, rule);
    QFETCH(bool, switchedOff);
    QFETCH(bool, expected);
    const auto engine = loadedRuleEngine(m_folder, {rule});
    QVERIFY(engine);
    if (switchedOff)
        QVERIFY(engine->setRuleRuntimeEnabled("r", false));
    const auto record = responseRecord(Kind::Document);
    QCOMPARE(engine->hasPotentialResponseBodyTransforms(record.get()), expected);
    QVERIFY(!engine->hasPotentialResponseBodyTransforms(nullptr));
}

QTEST_GUILESS_MAIN(TestXaptRuleResponseBody)
#include "tst_xaptruleresponsebody.moc"
