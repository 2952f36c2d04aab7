/*
 * Asks the Wayback Machine for one page of captures and turns the JSON answer into a
 * WebArchivePage. The answer is an array whose first row names the columns; the rows after it are
 * read by column name, so the order of the columns does not matter. A resume key found among the
 * rows goes into the page, and handing it to buildCdxQueryUrl asks for the page that follows. No
 * state is kept between calls.
 */
#include "cdxquery.h"

#include "archivehost.h"
#include "archivejson.h"
#include "archivequery.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// The text is a source string that the caller marks with QT_TRANSLATE_NOOP for the same context.
QString message(const char *text)
{
    return QCoreApplication::translate("WebArchiveModel", text);
}

// Resets the page so that nothing half read gets out, and returns false so that a caller can end
// with it.
bool fail(WebArchivePage &page, QString *error, const QString &text)
{
    page = WebArchivePage();
    if (error)
        *error = text;
    return false;
}

// The header's column names, trimmed and lower-cased; the first of two
// columns of one name keeps it.
QHash<QString, int> readHeader(const QJsonArray &header)
{
    QHash<QString, int> columns;
    for (int i = 0; i < header.size(); ++i) {
        const QString name = header.at(i).toString().trimmed().toLower();
        // An empty name is left out but still counts as a place, so the columns after it keep
        // their index in the rows.
        if (!name.isEmpty() && !columns.contains(name))
            columns.insert(name, i);
    }
    return columns;
}

void readCapture(const QHash<QString, int> &columns, const QJsonArray &row, WebArchivePage &page)
{
    auto capture =
        WebArchiveCapture::fromArchive(WebArchiveProvider::Wayback,
                                       cdxCell(columns, row, QStringLiteral("timestamp")),
                                       cdxCell(columns, row, QStringLiteral("original")));
    // Without a usable timestamp and address the row is dropped; a missing status, type or digest
    // just stays empty.
    if (!capture)
        return;
    capture->statusCode = cdxCell(columns, row, QStringLiteral("statuscode"));
    capture->mimeType = cdxCell(columns, row, QStringLiteral("mimetype"));
    capture->digest = cdxCell(columns, row, QStringLiteral("digest"));
    page.captures.append(*capture);
}

// The rows after the header: captures, and the resume key in either of the
// forms the service writes it.
void readRows(const QJsonArray &rows, const QHash<QString, int> &columns, WebArchivePage &page)
{
    for (qsizetype i = 1; i < rows.size(); ++i) {
        const QJsonValue element = rows.at(i);
        if (element.isObject()) {
            const QJsonObject object = element.toObject();
            if (object.contains(QLatin1String("resumeKey")))
                page.resumeKey = object.value(QLatin1String("resumeKey")).toString();
            continue;
        }
        if (!element.isArray())
            continue;
        const QJsonArray row = element.toArray();
        const bool hasNext = i + 1 < rows.size();
        // An empty row announces the key in the one-cell row after it. The loop then reaches that
        // row too and, when it is the last, reads the same key again.
        if (row.isEmpty()) {
            const QJsonArray next = hasNext ? rows.at(i + 1).toArray() : QJsonArray();
            if (hasNext && rows.at(i + 1).isArray() && next.size() == 1)
                page.resumeKey = jsonText(next.at(0)).trimmed();
        } else if (row.size() == 1 && !hasNext) {
            // A capture needs both a timestamp and an address, so one last cell on its own is read
            // as the key.
            page.resumeKey = jsonText(row.at(0)).trimmed();
        } else {
            readCapture(columns, row, page);
        }
    }
}

// The key comes from the answer and is written as it stands: it must stay
// inside its own query item, adding no item and cutting the query nowhere.
bool staysInItsItem(const QString &resumeKey)
{
    // From "!" to "~" passes, apart from the two separators; an empty key passes as well.
    for (const QChar c : resumeKey) {
        if (c.unicode() <= ' ' || c.unicode() > '~' || c == QLatin1Char('&')
            || c == QLatin1Char('#'))
            return false;
    }
    return true;
}

} // namespace

QUrl buildCdxQueryUrl(const QUrl &target, const QDate &from, const QDate &to,
                      const QString &resumeKey)
{
    const QString dateFormat = QStringLiteral("yyyyMMdd");
    ArchiveQuery query;
    query.add("url", target.toString(QUrl::FullyEncoded))
        .add("matchType", QStringLiteral("exact"))
        .add("output", QStringLiteral("json"))
        .add("fl", QStringLiteral("urlkey,timestamp,original,statuscode,mimetype,digest"));
    if (from.isValid())
        query.add("from", from.toString(dateFormat));
    if (to.isValid())
        query.add("to", to.toString(dateFormat));
    query.add("limit", QStringLiteral("100"))
        .add("showResumeKey", QStringLiteral("true"))
        .add("gzip", QStringLiteral("false"));
    // An unfit key gives no request at all; leaving it out would ask for the first page again.
    if (!staysInItsItem(resumeKey))
        return {};
    if (!resumeKey.isEmpty())
        query.addRaw("resumeKey", resumeKey.toLatin1());
    return ArchiveHost::wayback().request("/cdx/search/cdx", query.text());
}

bool parseCdxPage(const QByteArray &body, WebArchivePage &page, QString *error)
{
    page = WebArchivePage();
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isArray())
        return fail(page, error,
                    message(QT_TRANSLATE_NOOP("WebArchiveModel",
                                              "The Wayback Machine returned invalid JSON: %1"))
                        .arg(parseError.errorString()));
    const QJsonArray rows = document.array();
    // "[]" is a valid answer without captures; with no resume key in the page, the paging ends
    // there.
    if (rows.isEmpty())
        return true;
    if (!rows.at(0).isArray())
        return fail(page, error,
                    message(QT_TRANSLATE_NOOP("WebArchiveModel",
                                              "The Wayback Machine response has no CDX header.")));
    const QHash<QString, int> columns = readHeader(rows.at(0).toArray());
    if (!columns.contains(QStringLiteral("timestamp"))
        || !columns.contains(QStringLiteral("original")))
        return fail(page, error,
                    message(QT_TRANSLATE_NOOP(
                        "WebArchiveModel",
                        "The Wayback Machine response is missing required CDX fields.")));
    readRows(rows, columns, page);
    return true;
}

QString cdxCell(const QHash<QString, int> &columns, const QJsonArray &row, const QString &name)
{
    // A column the header lacks reads as -1, which the range check then turns into an empty text.
    const int index = columns.value(name, -1);
    if (index < 0 || index >= row.size())
        return {};
    return jsonText(row.at(index)).trimmed();
}
