/*
 * Turns one entry of a "domains" array into the fixed settings of that domain. The constructor
 * does the work in one pass: it takes the entry's key as the domain, reads the values under it
 * and, when an "expander" is present, builds an ExpanderSettings from it and the user's override
 * for the same domain. The domain has to be set first, since both the settings lookup and
 * userExpander() depend on it. The getters then just hand out what was stored.
 */
#include "capture/domainsettings.h"

#include "capture/expandersettings.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonObject>

namespace {

QString firstKeyLowered(const QJsonValue &entry)
{
    // QJsonObject returns its keys sorted, so with several keys the first in sort order wins, not
    // the first written. A value that is not an object has no keys and gives an empty string.
    const QStringList keys = entry.toObject().keys();
    return keys.isEmpty() ? QString() : keys.first().toLower();
}

} // namespace

DomainSettings::DomainSettings(QJsonValueRef entry, const QJsonDocument &overrides,
                               QObject *parent)
    : QObject(parent)
{
    // Copies the value out of the array reference, so the reads below work on a plain QJsonValue.
    const QJsonValue value = entry;
    domain = firstKeyLowered(value);
    // Looked up under the lower-cased key: an entry written with capitals keeps
    // its domain but none of its settings.
    const QJsonObject settings = value.toObject().value(domain).toObject();
    _jsDisabled = settings.value(QStringLiteral("js.disabled")).toBool(false);
    _isPageLoadingScript = settings.value(QStringLiteral("script.ispageloading")).toString();
    _canDownload = settings.value(QStringLiteral("download.enabled")).toBool(false);
    _downloadScript = settings.value(QStringLiteral("script.download")).toString();
    if (settings.contains(QStringLiteral("webapp"))) {
        const QJsonObject webapp = settings.value(QStringLiteral("webapp")).toObject();
        _isWebApp = true;
        _url = webapp.value(QStringLiteral("url")).toString();
        _ua = webapp.value(QStringLiteral("useragent.win")).toString();
    }
    // The presence of the key decides, not its content: an empty "expander" object still creates
    // the settings object, while a missing key leaves expander() null. Being a child of this
    // object, it is freed with it.
    if (settings.contains(QStringLiteral("expander"))) {
        _expander = new ExpanderSettings(settings.value(QStringLiteral("expander")).toObject(),
                                         userExpander(overrides), this);
    }
    _beforePageShotScript = settings.value(QStringLiteral("screenshot"))
                                .toObject()
                                .value(QStringLiteral("script.before"))
                                .toString();
    logSettings();
}

QJsonObject DomainSettings::userExpander(const QJsonDocument &overrides) const
{
    // An empty overrides document yields an empty array here, so the loop is skipped and the
    // result is an empty object, which overrides nothing.
    const QJsonArray entries = overrides.object().value(QStringLiteral("domains")).toArray();
    for (const QJsonValue &entry : entries) {
        const QString key = firstKeyLowered(entry);
        qDebug() << key;
        // The first entry with this domain ends the search; a later duplicate is not merged in.
        if (key != domain)
            continue;
        const QJsonObject user = entry.toObject().value(domain).toObject();
        qDebug() << "found" << user.value(QStringLiteral("expander")).toObject();
        return user.value(QStringLiteral("expander")).toObject();
    }
    return {};
}

void DomainSettings::logSettings() const
{
    // Runs at the end of the constructor because it prints the finished values, the expander's
    // merged patterns included.
    qDebug() << "------------DOMAIN SETTINGS " << domain << "----------------";
    if (!_expander) {
        qDebug() << "No expander";
        return;
    }
    qDebug() << "isCustom " << _expander->isCustom();
    qDebug() << "isGenericOn " << _expander->isGenericOn();
    qDebug() << "doPreload " << _expander->doPreload();
    qDebug() << "tag " << _expander->tag();
    qDebug() << "regex " << _expander->regex();
    qDebug() << "preBeginRegex " << _expander->preBeginRegex();
    qDebug() << "preEndRegex " << _expander->preEndRegex();
    qDebug() << "script " << _expander->script();
}

QString DomainSettings::beforePageShotScript() const { return _beforePageShotScript; }
bool DomainSettings::canDownload() const { return _canDownload; }
QString DomainSettings::downloadScript() const { return _downloadScript; }
ExpanderSettings *DomainSettings::expander() const { return _expander; }
QString DomainSettings::isPageLoadingScript() const { return _isPageLoadingScript; }
bool DomainSettings::isWebApp() const { return _isWebApp; }
bool DomainSettings::jsDisabled() const { return _jsDisabled; }
QString DomainSettings::ua() const { return _ua; }
QString DomainSettings::url() const { return _url; }
