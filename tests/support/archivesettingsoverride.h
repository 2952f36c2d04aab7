/*
 * Swaps two host settings of the shared SystemVars instance for the lifetime of one object.
 * Overrides that nest must end in reverse order, since each puts back what it found.
 */
#pragma once

#include "foundation/systemvars.h"

#include <QString>

// Points the web archive search at other hosts for one test and restores the
// deployment's values afterwards.
class ArchiveSettingsOverride
{
public:
    // The initialisers save the old hosts before the body overwrites them.
    ArchiveSettingsOverride(const QString &waybackHost, const QString &portugueseHost)
        : m_wayback(SystemVars::GetInstance()->waybackHost)
        , m_portuguese(SystemVars::GetInstance()->portugueseArchiveHost)
    {
        SystemVars::GetInstance()->waybackHost = waybackHost;
        SystemVars::GetInstance()->portugueseArchiveHost = portugueseHost;
    }
    ~ArchiveSettingsOverride()
    {
        SystemVars::GetInstance()->waybackHost = m_wayback;
        SystemVars::GetInstance()->portugueseArchiveHost = m_portuguese;
    }
    // A copy would write the saved hosts back a second time when it ended.
    ArchiveSettingsOverride(const ArchiveSettingsOverride &) = delete;
    ArchiveSettingsOverride &operator=(const ArchiveSettingsOverride &) = delete;

private:
    QString m_wayback;
    QString m_portuguese;
};
