/*
 * Builds HAR entries as Qt JSON objects that a test can alter by dotted path before they are
 * serialised and written to a file. The usual path is entry(), then set() for the members under
 * test, then write(), which goes through document().
 */
#include "hardocument.h"

#include "testfiles.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QStringList>
#include <QTemporaryDir>

namespace HarDocument {

QJsonObject entry(const QString &url, int status, qint64 startedMs, double timeMs)
{
    const QJsonObject header{{"name", "Accept"}, {"value", "*/*"}};
    const QJsonObject request{{"method", "GET"},        {"url", url},
                              {"httpVersion", "HTTP/1.1"}, {"headers", QJsonArray{header}},
                              {"headersSize", -1},     {"bodySize", 0}};
    // The size here and the response's bodySize both count the four bytes of "body"; change them
    // along with the text to keep the entry consistent.
    const QJsonObject content{{"mimeType", "text/plain"}, {"size", 4}, {"text", "body"}};
    const QJsonObject response{{"status", status},
                               {"statusText", status == 200 ? "OK" : "Other"},
                               {"httpVersion", "HTTP/1.1"},
                               {"headers", QJsonArray{QJsonObject{{"name", "Content-Type"},
                                                                  {"value", "text/plain"}}}},
                               {"content", content},
                               {"redirectURL", ""},
                               {"headersSize", -1},
                               {"bodySize", 4}};
    // The whole time is put into wait, so the parts that apply add up to the entry's time: 0 + 10
    // + 0 by default. In HAR, -1 marks a phase that does not apply.
    const QJsonObject timings{{"blocked", -1}, {"dns", -1},    {"connect", -1},
                              {"send", 0},     {"wait", timeMs}, {"receive", 0}};
    const QString started =
        QDateTime::fromMSecsSinceEpoch(startedMs, Qt::UTC).toString(Qt::ISODateWithMs);
    return {{"startedDateTime", started}, {"time", timeMs},     {"request", request},
            {"response", response},       {"cache", QJsonObject()}, {"timings", timings}};
}

// Recurses one name at a time: "response.content._truncated" goes into "response", then "content",
// and sets "_truncated" there. A member whose own name contains a dot cannot be reached.
void set(QJsonObject *object, const QString &path, const QJsonValue &value)
{
    const int dot = path.indexOf(QLatin1Char('.'));
    if (dot < 0) {
        if (value.isUndefined())
            object->remove(path);
        else
            object->insert(path, value);
        return;
    }
    const QString key = path.left(dot);
    // This is a copy, hence the insert after the recursion. A missing or non-object value gives an
    // empty object, so absent levels are created, even when the call only removes a member.
    QJsonObject inner = object->value(key).toObject();
    set(&inner, path.mid(dot + 1), value);
    object->insert(key, inner);
}

QByteArray document(const QJsonArray &entries)
{
    const QJsonObject creator{{"name", "Other Producer"}, {"version", "3.1"}};
    const QJsonObject log{{"version", "1.2"}, {"creator", creator}, {"entries", entries}};
    // QJsonObject sorts members by name, so "creator" and "entries" come out before "version"
    // whatever the order above.
    return QJsonDocument(QJsonObject{{"log", log}}).toJson(QJsonDocument::Compact);
}

QString write(const QTemporaryDir &dir, const QString &name, const QJsonArray &entries)
{
    return writeTestFile(dir, name, document(entries));
}

} // namespace HarDocument
