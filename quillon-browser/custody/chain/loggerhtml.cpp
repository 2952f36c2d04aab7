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
    writePage();
}

void LoggerHtml::write(Event *event)
{
    m_rows.append(QJsonArray::fromStringList(activityRecord(event)));
    m_pageCurrent = false;
}

bool LoggerHtml::writePage()
{
    if (m_pageCurrent)
        return true;
    if (!keepUnreadableEarlierPage())
        return false;
    QString page = loadTemplate();
    page.replace(QStringLiteral("%%DATA%%"), scriptSafeJson(m_rows));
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
    QString json = QString::fromUtf8(QJsonDocument(rows).toJson(QJsonDocument::Compact));
    json.replace(QLatin1Char('<'), QLatin1String("\\u003c"));
    json.replace(QLatin1Char('>'), QLatin1String("\\u003e"));
    json.replace(QLatin1Char('&'), QLatin1String("\\u0026"));
    json.replace(QChar(0x2028), QLatin1String("\\u2028"));
    json.replace(QChar(0x2029), QLatin1String("\\u2029"));
    return json;
}
