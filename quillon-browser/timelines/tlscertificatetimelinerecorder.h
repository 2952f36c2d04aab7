#pragma once

#include "timelines/tlscertificateobservation.h"

#include <QObject>
#include <QString>

// Records the TLS certificates of every finished load into the acquisition's
// certificate timeline (SQLite), finalised at the end of the session. GUI
// thread; the writing runs on the recorder's own thread.
class TlsCertificateTimelineRecorder : public QObject
{
    Q_OBJECT

public:
    // flushIntervalMs: the browser passes 2000.
    TlsCertificateTimelineRecorder(const QString &sqlitePath, QObject *parent,
                                   int flushIntervalMs);
    ~TlsCertificateTimelineRecorder() override;

    // Validates and queues one observation; false (see lastError) when refused.
    bool recordObservation(const TlsCertificateObservation &observation);
    QString lastError() const { return m_lastError; }

    // Writes the session end and records the outcome.
    void finalize();
    bool sqliteFinalized() const { return m_finalized; }
    QString sqliteOutputPath() const { return m_sqlitePath; }
    QString sqliteLastError() const { return m_finalizationError; }

private:
    QString m_sqlitePath;
    QString m_lastError;
    QString m_finalizationError;
    bool m_finalized = false;
};
