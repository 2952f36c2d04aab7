#include "rulecontextrecords.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

namespace {

QString jsonText(const QJsonValue &value)
{
    if (value.isUndefined())
        return QStringLiteral("<missing>");
    return QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact));
}

} // namespace

const char kOrderRequestHeaders[] = "Host: shop.test\r\n"
                                    "User-Agent: Mozilla/5.0 (X11; Linux x86_64) Chrome/108.0\r\n"
                                    "Accept: application/json\r\n"
                                    "Content-Type: application/json\r\n"
                                    "Referer: https://shop.test/cart\r\n"
                                    "Cookie: sid=41; theme=dark\r\n"
                                    "Authorization: Basic dXNlcjpwYXNz\r\n"
                                    "Cache-Control: no-cache\r\n"
                                    "X-Request-Id: req-77\r\n";

const char kOrderResponseHeaders[] = "HTTP/1.1 201 Created Here\r\n"
                                     "Content-Type: application/json; charset=utf-8\r\n"
                                     "Cache-Control: private, max-age=0\r\n"
                                     "Set-Cookie: sid=42; Path=/; HttpOnly\r\n"
                                     "X-Request-Id: resp-9\r\n"
                                     "Location: /orders/7\r\n"
                                     "Set-Cookie: seen=1\r\n"
                                     "Content-Length: 15\r\n";

QJsonObject buildRuleContext(RuleContextBuilder builder, const RequestResponse *record,
                             bool withBodies)
{
    switch (builder) {
    case RuleContextBuilder::Request:
        return RuleContexts::requestContext(record, withBodies);
    case RuleContextBuilder::Response:
        return RuleContexts::responseContext(record, withBodies);
    case RuleContextBuilder::Script:
        return RuleContexts::scriptDownloadContext(record, withBodies);
    case RuleContextBuilder::PageLoad:
        break;
    }
    return RuleContexts::pageLoadContext(record);
}

std::unique_ptr<RequestResponse> capturedRecord(const CapturedExchange &e)
{
    return std::make_unique<RequestResponse>(e.id, e.requestHeaders, e.resourceType, 0, e.method,
                                             QUrl(e.url), e.firstParty, e.initiator, 1, 2);
}

std::unique_ptr<RequestResponse> orderRecord()
{
    auto r = capturedRecord({QString::fromLatin1(kOrderRequestHeaders), QStringLiteral("POST")});
    r->setRequestBody(R"({"item":"tea"})");
    r->setRemoteAddress(QUrl::fromUserInput(QStringLiteral("203.0.113.9")));
    r->setResponseRawHeaders(QString::fromLatin1(kOrderResponseHeaders));
    r->setResponseMimeType(QStringLiteral("application/json"));
    r->setResponseBody(R"({"order":7,"ok"})");
    r->setResponseBodySize(15);
    return r;
}

QJsonValue contextValueAt(const QJsonObject &context, const QString &path)
{
    QJsonValue value = context;
    for (const QString &key : path.split(QChar(u'.')))
        value = value.toObject().value(key);
    return value;
}

void compareContextValue(const QJsonObject &context, const QString &path,
                         const QJsonValue &expected)
{
    const QJsonValue actual = contextValueAt(context, path);
    QVERIFY2(actual == expected,
             qPrintable(path + QStringLiteral(": ") + jsonText(actual)
                        + QStringLiteral(" instead of ") + jsonText(expected)));
}

void addContextKeyColumns()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QJsonValue>("expected");
}

void addContextKeyRow(const char *path, const QJsonValue &expected)
{
    QTest::newRow(path) << QString::fromLatin1(path) << expected;
}
