/*
 * Collects activity rows as JSON text and writes them into an HTML template in one go. Rows of an
 * earlier page are read at construction, so they precede those added by write(). A new row clears
 * m_pageCurrent and a successful save sets it, which lets writePage() skip needless saves.
 */
#include "custody/chain/loggerhtml.h"

#include "custody/chain/custodylog.h"

#include "foundation/checkedsavefile.h"

#include <QJsonDocument>

LoggerHtml::LoggerHtml(const QString &path)
    : LoggerBase(path)
{
    readEarlierPage();
}

LoggerHtml::~LoggerHtml()
{
    // Also the second chance for a page that an earlier writePage() could not save.
    writePage();
}

namespace {

QByteArray compactJson(const QJsonArray &array)
{
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

} // namespace

void LoggerHtml::write(Event *event)
{
    m_rows.append(compactJson(QJsonArray::fromStringList(activityRecord(event))));
    m_pageCurrent = false;
}

bool LoggerHtml::writePage()
{
    if (m_pageCurrent)
        return true;
    // Must come before the replacement, which would otherwise destroy the earlier page.
    if (!keepUnreadableEarlierPage())
        return false;
    QString page = loadTemplate();
    // The same text as the rows' array written at once.
    const QByteArray rows = '[' + m_rows.join(',') + ']';
    page.replace(QStringLiteral("%%DATA%%"), scriptSafe(QString::fromUtf8(rows)));
    QString error;
    if (!CheckedSaveFile::replace(m_file.fileName(), page.toUtf8(), &error)) {
        qCWarning(lcCustody).noquote() << "User activity HTML page cannot be written:"
                                       << m_file.fileName() << error;
        return false;
    }
    m_pageCurrent = true;
    return true;
}

QString LoggerHtml::scriptSafeJson(const QJsonArray &rows)
{
    return scriptSafe(QString::fromUtf8(compactJson(rows)));
}

QString LoggerHtml::scriptSafe(QString json)
{
    json.replace(QLatin1Char('<'), QLatin1String("\\u003c"));
    json.replace(QLatin1Char('>'), QLatin1String("\\u003e"));
    json.replace(QLatin1Char('&'), QLatin1String("\\u0026"));
    json.replace(QChar(0x2028), QLatin1String("\\u2028"));
    json.replace(QChar(0x2029), QLatin1String("\\u2029"));
    return json;
}
