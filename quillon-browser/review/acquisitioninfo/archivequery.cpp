/*
 * Builds a query item by item, with "&" only between items; keys are written as given, never
 * encoded.
 */
#include "archivequery.h"

#include <QUrl>

ArchiveQuery &ArchiveQuery::add(const char *key, const QString &value)
{
    return addRaw(key, QUrl::toPercentEncoding(value));
}

ArchiveQuery &ArchiveQuery::addRaw(const char *key, const QByteArray &value)
{
    if (!m_text.isEmpty())
        m_text += '&';
    m_text += key;
    m_text += '=';
    m_text += value;
    return *this;
}
