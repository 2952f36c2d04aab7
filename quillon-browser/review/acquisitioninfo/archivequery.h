#pragma once

#include <QByteArray>
#include <QString>

// The query of an archive request, its items in the order they are added.
class ArchiveQuery
{
public:
    // The value percent-encoded: every byte but letters, digits and "-._~".
    ArchiveQuery &add(const char *key, const QString &value);
    // The value's bytes as they stand.
    ArchiveQuery &addRaw(const char *key, const QByteArray &value);
    QByteArray text() const { return m_text; }

private:
    QByteArray m_text;
};
