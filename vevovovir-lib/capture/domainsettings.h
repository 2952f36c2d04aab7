#pragma once

#include "capture/expandersettings.h"
#include "vevovovirlib_global.h"

#include <QJsonDocument>
#include <QJsonValueRef>
#include <QObject>
#include <QString>

// The capture settings of one domain: one entry of domains_settings.json, with
// the expander merged with the user's override for the same domain. Missing keys
// and values of another JSON type give the defaults (false, empty, no expander).
// Read-only after construction.
class VEVOVOVIRLIB_EXPORT DomainSettings : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool jsDisabled READ jsDisabled CONSTANT)
    Q_PROPERTY(bool isWebApp READ isWebApp CONSTANT)
    Q_PROPERTY(QString isPageLoadingScript READ isPageLoadingScript CONSTANT)
    Q_PROPERTY(QString beforePageShotScript READ beforePageShotScript CONSTANT)
    Q_PROPERTY(QString ua READ ua CONSTANT)
    Q_PROPERTY(QString url READ url CONSTANT)
    Q_PROPERTY(ExpanderSettings *expander READ expander CONSTANT)

public:
    // entry: one element of a "domains" array; overrides: the user's document,
    // possibly empty.
    DomainSettings(QJsonValueRef entry, const QJsonDocument &overrides,
                   QObject *parent = nullptr);

    QString beforePageShotScript() const;
    bool canDownload() const;
    QString downloadScript() const;
    ExpanderSettings *expander() const;
    QString isPageLoadingScript() const;
    bool isWebApp() const;
    bool jsDisabled() const;
    QString ua() const;
    QString url() const;

    // The entry's first key, lower-cased: the key of the engine's map.
    QString domain;

private:
    QJsonObject userExpander(const QJsonDocument &overrides) const;
    void logSettings() const;

    QString _downloadScript;
    bool _canDownload = false;
    bool _jsDisabled = false;
    bool _isWebApp = false;
    QString _ua;
    QString _url;
    QString _isPageLoadingScript;
    QString _beforePageShotScript;
    ExpanderSettings *_expander = nullptr;
};
