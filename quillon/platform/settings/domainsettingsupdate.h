#pragma once

#include "platform/settings/domainsettingsdocument.h"

#include <QByteArray>
#include <QString>

// Keeping the user's domain settings current at each start: first the seed
// beside the program is offered, then, unless the user's copy opts out, the
// content service's copy. A valid candidate replaces the user's copy when
// that is invalid or older, only under the lock "<path>.lock" and only
// through an atomic replacement. Every attempt logs one line.

enum class DomainSettingsSource { Seed, Cloud };

struct DomainSettingsUpdateResult
{
    bool applied = false;
    QString reason;
    QString localVersion;
    QString candidateVersion;
};

// The user copy is readable and either invalid (missing included) or lets
// the cloud update it.
bool shouldFetchDomainSettings(const QString &path);
// `networkOk` false: a cloud request that ended with a network error.
DomainSettingsUpdateResult applyDomainSettings(const QString &path, const QByteArray &payload,
                                               DomainSettingsSource source, bool networkOk);
// Offers "domains_settings.json" of the application folder.
DomainSettingsUpdateResult installDomainSettingsSeed(const QString &path,
                                                     const QString &applicationDirectory);
// "Domain settings update source=... local=... candidate=... reason=..." at
// info level; returns the record of the attempt.
DomainSettingsUpdateResult logDomainSettingsUpdate(DomainSettingsSource source,
                                                   const DomainSettingsInfo &local,
                                                   const DomainSettingsInfo &candidate,
                                                   const QString &reason, bool applied);
