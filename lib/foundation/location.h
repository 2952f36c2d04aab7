#pragma once

#include "norvalib_global.h"

#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>

class Resource;
class TrelkDatabase;

// Turns the answer of a public-IP lookup service into coordinates, a time-zone
// name and the "timezone_offset" and "Accept-Language" headers that make a
// resource look as if it lived at the proxy's exit node. A plain value.
class NORVALIB_EXPORT Location
{
public:
    // Appends its two pairs; an empty answer means InitializeEmpty.
    void Initialize(const QString &answer);
    // Neutral language and "unknown" for both headers.
    void InitializeEmpty();
    // Initialize(answer), then gives the resource every pair of headers, the
    // later pair of a name winning. The database is not used.
    void populateHeaders(const QString &answer, Resource *resource, TrelkDatabase *database);
    // InitializeEmpty(), then removes from the resource, and from the database,
    // every header whose name occurs in headers.
    void removeHeaders(Resource *resource, TrelkDatabase *database);

    QString acceptLanguage;
    QString timeZoneName;
    QString latitude;
    QString longitude;
    // Only grows: every Initialize appends.
    QList<QPair<QString, QString>> headers;

private:
    void addTimeZone(const QJsonObject &answer);
    void addLanguage(const QJsonObject &answer);
};
