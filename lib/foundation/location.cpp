#include "foundation/location.h"

#include "foundation/objectbase.h"
#include "foundation/workspaceaccess.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

namespace {

const QString TimeZoneOffsetHeader = QStringLiteral("timezone_offset");
const QString AcceptLanguageHeader = QStringLiteral("Accept-Language");
const QString Unknown = QStringLiteral("unknown");

} // namespace

void Location::Initialize(const QString &answer)
{
    if (answer.isEmpty()) {
        InitializeEmpty();
        return;
    }
    // A malformed answer reads as an empty object.
    const QJsonObject object = QJsonDocument::fromJson(answer.toUtf8()).object();
    latitude = object.value(QStringLiteral("latitude")).toString();
    longitude = object.value(QStringLiteral("longitude")).toString();
    addTimeZone(object);
    addLanguage(object);
}

void Location::InitializeEmpty()
{
    acceptLanguage = QStringLiteral("en-US,en;q=0.9");
    headers.append({TimeZoneOffsetHeader, Unknown});
    headers.append({AcceptLanguageHeader, Unknown});
}

// The offset is in minutes east of UTC, truncated toward zero.
void Location::addTimeZone(const QJsonObject &answer)
{
    const QJsonArray zones = answer.value(QStringLiteral("timezones")).toArray();
    if (zones.isEmpty()) {
        headers.append({TimeZoneOffsetHeader, Unknown});
        return;
    }
    const QJsonObject zone = zones.first().toObject();
    timeZoneName = zone.value(QStringLiteral("zoneName")).toString();
    const qint64 offsetSeconds = zone.value(QStringLiteral("gmtOffset")).toInteger();
    headers.append({TimeZoneOffsetHeader, QString::number(offsetSeconds / 60)});
}

void Location::addLanguage(const QJsonObject &answer)
{
    const QString country = answer.value(QStringLiteral("ciso2")).toString();
    const QJsonArray languages = answer.value(QStringLiteral("liso2")).toArray();
    if (languages.isEmpty()) {
        acceptLanguage = country;
        headers.append({AcceptLanguageHeader, country});
        return;
    }
    const QString language = languages.first().toString();
    acceptLanguage = language + QLatin1Char('-') + country;
    headers.append({AcceptLanguageHeader, acceptLanguage + QLatin1Char(',') + language});
}

void Location::populateHeaders(const QString &answer, Resource *resource,
                               TrelkDatabase *database)
{
    Q_UNUSED(database)
    Initialize(answer);
    const WorkspaceAccess *access = WorkspaceAccess::instance();
    if (!resource || !access) {
        qWarning() << "Location::populateHeaders without a resource";
        return;
    }
    for (const auto &pair : qAsConst(headers)) {
        ObjectBase *header = access->headerByName(resource, pair.first).value<ObjectBase *>();
        if (!header) {
            header = new ObjectBase(access->object(resource));
            header->setName(pair.first);
            access->addHeader(resource, header);
        }
        header->setValue(pair.second);
    }
}

void Location::removeHeaders(Resource *resource, TrelkDatabase *database)
{
    InitializeEmpty();
    const WorkspaceAccess *access = WorkspaceAccess::instance();
    if (!resource || !access) {
        qWarning() << "Location::removeHeaders without a resource";
        return;
    }
    QSet<QString> names;
    for (const auto &pair : qAsConst(headers))
        names.insert(pair.first);
    const QList<QVariant> present = access->headers(resource);
    for (const QVariant &entry : present) {
        const ObjectBase *header = entry.value<ObjectBase *>();
        if (header && names.contains(header->name()))
            access->removeHeader(resource, entry, database, false);
    }
}
