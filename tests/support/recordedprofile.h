#pragma once

#include "recordinginterceptor.h"

#include <QQuickWebEngineProfile>
#include <QString>

#include <memory>

// An off-the-record profile without HTTP cache (every load goes to the test's
// server) whose exchanges a RecordingInterceptor records through the bridge.
class RecordedProfile
{
public:
    explicit RecordedProfile(const QString &storageName);
    RecordedProfile(const RecordedProfile &) = delete;
    RecordedProfile &operator=(const RecordedProfile &) = delete;

    // Installs the interceptor and waits until the bridge observes new pages.
    bool install();
    QQuickWebEngineProfile *profile() const;
    RecordingInterceptor *interceptor() const;

private:
    QString m_storageName;
    std::unique_ptr<QQuickWebEngineProfile> m_profile;
    // Destroyed first: it uninstalls itself from the profile.
    std::unique_ptr<RecordingInterceptor> m_interceptor;
};
