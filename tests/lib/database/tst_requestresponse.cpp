#include "database/requestresponse.h"

#include <QMetaMethod>
#include <QMetaProperty>
#include <QRegularExpression>
#include <QTest>

#include <memory>

namespace {

std::unique_ptr<RequestResponse> makeExchange(const QString &uid = QString(),
                                              const int resourceType = 0,
                                              const QString &requestHeaders = QString())
{
    return std::make_unique<RequestResponse>(
        7U, requestHeaders, resourceType, 2, QStringLiteral("GET"),
        QUrl(QStringLiteral("https://example.org/a?b=c%20d")),
        QUrl(QStringLiteral("https://example.org/")), QUrl(QStringLiteral("https://init.org")),
        11, 12, QStringLiteral("target"), uid);
}

} // namespace

// Records the names of the signals of one object, in emission order.
class SignalRecorder : public QObject
{
    Q_OBJECT

public:
    explicit SignalRecorder(QObject *watched)
    {
        const QMetaObject *meta = watched->metaObject();
        const QMetaMethod slot = metaObject()->method(metaObject()->indexOfSlot("record()"));
        for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
            if (meta->method(i).methodType() == QMetaMethod::Signal)
                connect(watched, meta->method(i), this, slot);
        }
    }

    QStringList names;

public slots:
    void record()
    {
        names << QString::fromLatin1(sender()->metaObject()->method(senderSignalIndex()).name());
    }
};

class TestRequestResponse : public QObject
{
    Q_OBJECT

private slots:
    void constructionDefaults()
    {
        const auto exchange = makeExchange();
        QVERIFY(QRegularExpression(QStringLiteral("^\\{[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-"
                                                  "[0-9a-f]{4}-[0-9a-f]{12}\\}$"))
                    .match(exchange->uid)
                    .hasMatch());
        QCOMPARE(exchange->rowId, -1);
        QCOMPARE(exchange->redirectIndex(), -1);
        QCOMPARE(exchange->requestBodySize(), -1);
        QCOMPARE(exchange->responseBodySize(), -1);
        QCOMPARE(exchange->renderId(), 0U);
        QVERIFY(!exchange->blocked());
        QVERIFY(!exchange->logged);
        QVERIFY(!exchange->parent());
        QVERIFY(exchange->captureId().isEmpty());
        QCOMPARE(exchange->id(), 7U);
        QCOMPARE(exchange->requestMethod(), QStringLiteral("GET"));
        QCOMPARE(exchange->requestTime, 11);
        QCOMPARE(exchange->responseTime, 12);
        QCOMPARE(exchange->target, QStringLiteral("target"));
        QCOMPARE(exchange->requestNavigationTypeId(), 2);
        QCOMPARE(exchange->requestUrl(), QUrl(QStringLiteral("https://example.org/a?b=c%20d")));

        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        QVERIFY(qAbs(now - exchange->requestTimeStamp()) < 5000);
        QCOMPARE(exchange->requestDateTime.toMSecsSinceEpoch(), exchange->requestTimeStamp());
        QCOMPARE(exchange->requestTimeStampGUI(),
                 exchange->requestDateTime.toUTC().toString(
                     QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")));
    }

    void storedUidIsKept()
    {
        const QString stored = QStringLiteral("{00000000-0000-0000-0000-000000000001}");
        QCOMPARE(makeExchange(stored)->uid, stored);
        QVERIFY(makeExchange()->uid != makeExchange()->uid);
    }

    void resourceTypeNames_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("name");
        const QStringList names = {
            "ResourceTypeMainFrame",   "ResourceTypeSubFrame",     "ResourceTypeStylesheet",
            "ResourceTypeScript",      "ResourceTypeImage",        "ResourceTypeFontResource",
            "ResourceTypeSubResource", "ResourceTypeObject",       "ResourceTypeMedia",
            "ResourceTypeWorker",      "ResourceTypeSharedWorker", "ResourceTypePrefetch",
            "ResourceTypeFavicon",     "ResourceTypeXhr",          "ResourceTypePing",
            "ResourceTypeServiceWorker"};
        for (int id = 0; id < names.size(); ++id)
            QTest::addRow("%d", id) << id << names.at(id);
        QTest::newRow("16") << 16 << "Unknown type";
        QTest::newRow("255") << 255 << "Unknown type";
        QTest::newRow("-1") << -1 << "Unknown type";
    }

    void resourceTypeNames()
    {
        QFETCH(int, id);
        QFETCH(QString, name);
        const auto exchange = makeExchange(QString(), id);
        QCOMPARE(exchange->requestResourceType(), name);
        QCOMPARE(exchange->requestResourceTypeId(), id);
    }

    void responseHeadersAreSplitAndLowerCased()
    {
        const auto exchange = makeExchange();
        SignalRecorder recorder(exchange.get());
        QString block = QStringLiteral("HTTP/1.1 200 OK|Content-Type: Text/HTML|Server: X|");
        block.replace(QLatin1Char('|'), QChar(u'\0'));
        exchange->setResponseRawHeaders(block);

        QCOMPARE(exchange->responseHeaderLines,
                 (QStringList{"http/1.1 200 ok", "content-type: text/html", "server: x", ""}));
        QCOMPARE(exchange->httpVersion, QStringLiteral("http/1.1"));
        QCOMPARE(exchange->statusCode(), QStringLiteral("200"));
        QCOMPARE(exchange->responseRawHeaders(),
                 QStringLiteral("HTTP/1.1 200 OK\nContent-Type: Text/HTML\nServer: X\n"));
        QCOMPARE(recorder.names,
                 (QStringList{"statusCodeChanged", "responseRawHeadersChanged"}));

        // The stored copy holds newlines, so the same NUL block is processed again.
        exchange->setResponseRawHeaders(block);
        QCOMPARE(recorder.names.count(QStringLiteral("responseRawHeadersChanged")), 2);
        exchange->setResponseRawHeaders(exchange->responseRawHeaders());
        QCOMPARE(recorder.names.count(QStringLiteral("responseRawHeadersChanged")), 2);
    }

    void statusLineWithoutBlank()
    {
        const auto exchange = makeExchange();
        exchange->setResponseRawHeaders(QStringLiteral("HTTP/0.9\nServer: x"));
        QCOMPARE(exchange->httpVersion, QStringLiteral("http/0.9"));
        QCOMPARE(exchange->statusCode(), QStringLiteral("http/0.9"));
    }

    void headerLookup_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("response");
        QTest::addColumn<QString>("request");
        QTest::newRow("with colon") << "server:" << " x" << "x";
        QTest::newRow("without colon") << "referer" << ": https://r.org/" << ": https://r.org/";
        QTest::newRow("upper case never matches") << "Server:" << "" << "";
        QTest::newRow("absent") << "cookie:" << "" << "";
        QTest::newRow("value repeats the name")
            << "etag:" << " \"etag:1\"" << "\"etag:1\"";
    }

    void headerLookup()
    {
        QFETCH(QString, name);
        QFETCH(QString, response);
        QFETCH(QString, request);
        const QString lines =
            QStringLiteral("Server: x\nReferer: https://r.org/\nETag: \"etag:1\"");
        const auto exchange = makeExchange(QString(), 0, lines);
        exchange->setResponseRawHeaders(QStringLiteral("HTTP/1.1 200 OK\n") + lines);
        QCOMPARE(exchange->getResponseHeader(name), response);
        QCOMPARE(exchange->getRequestHeader(name), request);
    }

    void propertyWritesEmit_data()
    {
        QTest::addColumn<QByteArray>("property");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QStringList>("first");
        QTest::addColumn<QStringList>("again");

        const QStringList none;
        auto onChange = [&](const char *property, const QVariant &value, const char *signal) {
            QTest::newRow(property) << QByteArray(property) << value
                                    << QStringList{QString::fromLatin1(signal)} << none;
        };
        auto always = [&](const char *property, const QVariant &value, const char *signal) {
            QTest::newRow(property) << QByteArray(property) << value
                                    << QStringList{QString::fromLatin1(signal)}
                                    << QStringList{QString::fromLatin1(signal)};
        };
        onChange("captureId", QStringLiteral("42"), "captureIdChanged");
        onChange("redirectIndex", qlonglong(2), "redirectIndexChanged");
        onChange("requestUrl", QUrl(QStringLiteral("https://b.org")), "requestUrlChanged");
        onChange("requestMethod", QStringLiteral("POST"), "requestMethodChanged");
        onChange("responseMimeType", QStringLiteral("text/html"), "responseMimeTypeChanged");
        onChange("requestRawHeaders", QStringLiteral("a: b"), "requestRawHeadersChanged");
        onChange("blockedReason", QStringLiteral("rule"), "blockedReasonChanged");
        onChange("statusCode", QStringLiteral("404"), "statusCodeChanged");
        onChange("remoteAddress", QUrl(QStringLiteral("//10.0.0.1:443")), "remoteAddressChanged");
        onChange("id", QVariant::fromValue(uint32_t(9)), "idChanged");
        onChange("renderId", QVariant::fromValue(uint32_t(3)), "renderIdChanged");
        onChange("blocked", true, "blockedChanged");
        onChange("requestTimeStamp", qlonglong(1000), "requestTimeStampChanged");
        always("responseBodySize", qlonglong(5), "responseBodySizeChanged");
        always("requestBodySize", qlonglong(5), "requestBodySizeChanged");
        always("image", QStringLiteral("img"), "imageChanged");
        QTest::newRow("requestBody")
            << QByteArray("requestBody") << QVariant(QByteArray("abcd"))
            << QStringList{"requestBodySizeChanged", "requestBodyChanged"} << none;
        QTest::newRow("responseBody")
            << QByteArray("responseBody") << QVariant(QByteArray("abcd"))
            << QStringList{"responseBodySizeChanged", "responseBodyChanged"} << none;
        QTest::newRow("responseRawHeaders")
            << QByteArray("responseRawHeaders") << QVariant(QStringLiteral("HTTP/2 404"))
            << QStringList{"statusCodeChanged", "responseRawHeadersChanged"} << none;
    }

    void propertyWritesEmit()
    {
        QFETCH(QByteArray, property);
        QFETCH(QVariant, value);
        QFETCH(QStringList, first);
        QFETCH(QStringList, again);
        const auto exchange = makeExchange();
        SignalRecorder recorder(exchange.get());
        QVERIFY(exchange->setProperty(property.constData(), value));
        QCOMPARE(recorder.names, first);
        QCOMPARE(exchange->property(property.constData()), value);
        recorder.names.clear();
        QVERIFY(exchange->setProperty(property.constData(), value));
        QCOMPARE(recorder.names, again);
    }

    void bodyWriteSetsSize()
    {
        const auto exchange = makeExchange();
        exchange->setRequestBody(QByteArray("abcd"));
        QCOMPARE(exchange->requestBodySize(), 4);
        exchange->setRequestBodySize(10);
        exchange->setRequestBody(QByteArray("abcd"));
        QCOMPARE(exchange->requestBodySize(), 10);
        exchange->setResponseBody(QByteArray(3, '\0'));
        QCOMPARE(exchange->responseBodySize(), 3);
    }

    void derivedPropertiesIgnoreWrites()
    {
        const auto exchange = makeExchange();
        SignalRecorder recorder(exchange.get());
        const QString stamp = exchange->requestTimeStampGUI();
        QVERIFY(exchange->setProperty("requestTimeStampGUI", QStringLiteral("2000-01-01")));
        QVERIFY(exchange->setProperty("requestResourceType", QStringLiteral("ResourceTypeXhr")));
        QCOMPARE(exchange->requestTimeStampGUI(), stamp);
        QCOMPARE(exchange->requestResourceType(), QStringLiteral("ResourceTypeMainFrame"));
        QVERIFY(recorder.names.isEmpty());
    }

    void timeStampRefreshesDisplayText()
    {
        const auto exchange = makeExchange();
        exchange->setRequestTimeStamp(86400123);
        QCOMPARE(exchange->requestTimeStampGUI(), QStringLiteral("1970-01-02 00:00:00.123"));
        QCOMPARE(exchange->requestDateTime.toMSecsSinceEpoch(), 86400123);
    }

    void parentIsGuarded()
    {
        const auto exchange = makeExchange();
        SignalRecorder recorder(exchange.get());
        auto parentExchange = makeExchange();
        exchange->setParent(parentExchange.get());
        QCOMPARE(exchange->parent(), parentExchange.get());
        QCOMPARE(recorder.names, QStringList{"parentChanged"});
        QVERIFY(!static_cast<QObject *>(exchange.get())->parent());

        auto other = makeExchange();
        QVERIFY(exchange->setProperty("parent", QVariant::fromValue(other.get())));
        QCOMPARE(exchange->property("parent").value<RequestResponse *>(), other.get());
        QVERIFY(exchange->setProperty("parent", QVariant::fromValue(parentExchange.get())));
        recorder.names.clear();

        parentExchange.reset();
        QVERIFY(!exchange->parent());
        exchange->setParent(nullptr);
        QVERIFY(recorder.names.isEmpty());
    }

    void publishedInterfaceOrder()
    {
        const QMetaObject &meta = RequestResponse::staticMetaObject;
        QStringList properties;
        for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i)
            properties << QString::fromLatin1(meta.property(i).name());
        QCOMPARE(properties,
                 (QStringList{"requestTimeStamp", "captureId", "redirectIndex",
                              "requestTimeStampGUI", "requestUrl", "requestMethod",
                              "requestResourceType", "responseMimeType", "responseRawHeaders",
                              "requestRawHeaders", "responseBody", "requestBody",
                              "blockedReason", "statusCode", "remoteAddress", "parent", "id",
                              "renderId", "blocked", "responseBodySize", "requestBodySize",
                              "image"}));
        QStringList methods;
        for (int i = meta.methodOffset(); i < meta.methodCount(); ++i)
            methods << QString::fromLatin1(meta.method(i).name());
        QCOMPARE(methods,
                 (QStringList{"remoteAddressChanged", "statusCodeChanged",
                              "blockedReasonChanged", "requestBodyChanged",
                              "responseBodyChanged", "parentChanged", "requestRawHeadersChanged",
                              "requestTimeStampChanged", "captureIdChanged",
                              "redirectIndexChanged", "requestResourceTypeChanged",
                              "responseRawHeadersChanged", "requestMethodChanged",
                              "requestUrlChanged", "responseMimeTypeChanged",
                              "responseBodySizeChanged", "imageChanged",
                              "requestBodySizeChanged", "idChanged", "renderIdChanged",
                              "blockedChanged"}));
    }
};

QTEST_GUILESS_MAIN(TestRequestResponse)
#include "tst_requestresponse.moc"
