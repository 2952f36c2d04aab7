#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <array>

// The domain settings file "domains_settings.json": how the page capture
// engine treats particular sites and which expander script it injects. Only
// what decides whether a copy may replace another is checked here: the
// version, `update.from.cloud`, `generic.expander.script` and the shape of
// `domains`; the rest reaches the user's copy as the candidate holds it.

using DomainSettingsVersion = std::array<quint16, 4>;

// One document as read or received.
struct DomainSettingsInfo
{
    bool valid = false;
    bool readFailed = false;
    DomainSettingsVersion version{};
    QJsonObject document;
    QString reason;

    // `update.from.cloud`, true when absent.
    bool updatesFromCloud() const;
};

// Documents above 8 MiB are refused; files are read one byte further, so a
// longer one is seen as too long rather than cut.
constexpr qint64 maxDomainSettingsBytes = 8388608;

DomainSettingsInfo parseDomainSettings(const QByteArray &payload);
// Four dot-separated numbers up to 65535, without leading zeros.
bool parseDomainSettingsVersion(const QString &text, DomainSettingsVersion *version);
// "missing" (not a failure) when the file does not exist.
DomainSettingsInfo readDomainSettingsFile(const QString &path);
// The four numbers joined by "." for a valid document, else "invalid".
QString domainSettingsVersionText(const DomainSettingsInfo &info);
