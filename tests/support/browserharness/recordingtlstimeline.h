#pragma once

#include "recordingtimeline.h"

#include "traffic/timelines/tlscertificatetimeline.h"

// A TLS certificate timeline that keeps the observations and its sealing in
// BrowserHarness.
class RecordingTlsTimeline final : public RecordingTimeline<TlsCertificateTimeline>
{
public:
    RecordingTlsTimeline(const QString &sqlitePath, QObject *parent);

    bool recordObservation(TlsCertificateObservation observation) override;
    QString sqliteLastError() const override;
};
