#pragma once

#include <QObject>
#include <QString>

class QQuickWebEngineProfile;

// Records every cookie change of the attached web profiles into the
// acquisition's cookie timeline (SQLite), finalised at the end of the session.
// GUI thread; the writing runs on the recorder's own thread.
class CookieTimelineRecorder : public QObject
{
    Q_OBJECT

public:
    // flushIntervalMs: the browser passes 2000.
    CookieTimelineRecorder(const QString &sqlitePath, QObject *parent, int flushIntervalMs);
    ~CookieTimelineRecorder() override;

    // Attaches the profile's cookie store under "main" or "split"; false (see
    // lastError) after finalisation or for a null profile.
    bool attachProfile(QQuickWebEngineProfile *profile, const QString &profileId);
    QString lastError() const { return m_lastError; }

    // Writes the session end and records the outcome.
    void finalize();
    bool sqliteFinalized() const { return m_finalized; }
    QString sqliteOutputPath() const { return m_sqlitePath; }
    QString sqliteFinalizationError() const { return m_finalizationError; }

private:
    QString m_sqlitePath;
    QString m_lastError;
    QString m_finalizationError;
    bool m_finalized = false;
};
