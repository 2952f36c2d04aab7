#pragma once

#include <QJsonArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// A request or response header block as the engine reported it, parsed into
// its start line and its headers in block order (duplicates and pseudo-headers
// kept). Parsing never fails: what is not understood is dropped.
class HarHeaderBlock
{
public:
    enum Kind { Request, Response };

    static HarHeaderBlock parse(const QString &raw, Kind kind);

    QString httpVersion() const { return m_httpVersion; }
    int status() const { return m_status; }
    QString statusText() const { return m_statusText; }
    // The first header of that name (case-insensitive), empty when none.
    QString value(const QString &name) const;
    // Every header of that name, in order.
    QStringList values(const QString &name) const;
    // Objects with "name" and "value".
    QJsonArray toJson() const;

private:
    bool takeStartLine(const QString &line, Kind kind);
    void addHeaderLine(const QString &line);

    QList<QPair<QString, QString>> m_headers;
    QString m_httpVersion;
    int m_status = 0;
    QString m_statusText;
};
