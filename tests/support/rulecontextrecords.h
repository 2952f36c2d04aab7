#pragma once

#include "database/requestresponse.h"
#include "rules/xaptruleengine.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QMetaType>
#include <QString>
#include <QUrl>

#include <memory>

// Opens the context builders that evaluation hands its conditions.
class RuleContexts : public XAPTRuleEngine
{
public:
    using XAPTRuleEngine::pageLoadContext;
    using XAPTRuleEngine::requestContext;
    using XAPTRuleEngine::responseContext;
    using XAPTRuleEngine::scriptDownloadContext;
};

enum class RuleContextBuilder { Request, Response, Script, PageLoad };
Q_DECLARE_METATYPE(RuleContextBuilder)

// The context of the builder; the page-load one takes no body switch.
QJsonObject buildRuleContext(RuleContextBuilder builder, const RequestResponse *record,
                             bool withBodies);

// What the browser gives a record when the request starts.
struct CapturedExchange
{
    QString requestHeaders = QString();
    QString method = QStringLiteral("GET");
    QString url = QStringLiteral("https://shop.test/api/order?id=7");
    int resourceType = 0;
    QUrl firstParty = QUrl();
    QUrl initiator = QUrl();
    quint32 id = 4242;
};

std::unique_ptr<RequestResponse> capturedRecord(const CapturedExchange &exchange);

// A JSON order posted to https://shop.test with a browser's headers both ways
// (kOrderRequestHeaders, kOrderResponseHeaders), its bodies and its peer.
extern const char kOrderRequestHeaders[];
extern const char kOrderResponseHeaders[];
std::unique_ptr<RequestResponse> orderRecord();

// A value by its path of keys ("request.id"); undefined when a key is missing.
QJsonValue contextValueAt(const QJsonObject &context, const QString &path);
// Fails the running test, naming the path and both values, when they differ.
void compareContextValue(const QJsonObject &context, const QString &path,
                         const QJsonValue &expected);

// A table of context keys: a "path" and its "expected" value per row.
void addContextKeyColumns();
void addContextKeyRow(const char *path, const QJsonValue &expected);
