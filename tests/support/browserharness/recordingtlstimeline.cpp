/*
 * Supplies the TLS side of RecordingTimeline: observations join the harness's list until
 * finalize() is asked for, then are refused through lastError(), which stays separate from the
 * sealing error.
 */
#include "recordingtlstimeline.h"

RecordingTlsTimeline::RecordingTlsTimeline(const QString &sqlitePath, QObject *parent)
    : RecordingTimeline(QStringLiteral("tls"), sqlitePath, parent)
{
}

bool RecordingTlsTimeline::recordObservation(TlsCertificateObservation observation)
{
    if (finalizationAsked())
        return refuse(QStringLiteral("the certificate timeline is finalised"));
    BrowserHarness::instance().observations.append(std::move(observation));
    return true;
}

QString RecordingTlsTimeline::sqliteLastError() const
{
    return sealingError();
}
