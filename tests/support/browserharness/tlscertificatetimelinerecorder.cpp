#include "timelines/tlscertificatetimelinerecorder.h"

#include "browserharness.h"

TlsCertificateTimelineRecorder::TlsCertificateTimelineRecorder(const QString &sqlitePath,
                                                               QObject *parent, int)
    : QObject(parent)
    , m_sqlitePath(sqlitePath)
{
}

TlsCertificateTimelineRecorder::~TlsCertificateTimelineRecorder() = default;

bool TlsCertificateTimelineRecorder::recordObservation(const TlsCertificateObservation &observation)
{
    if (m_finalized) {
        m_lastError = QStringLiteral("the certificate timeline is finalised");
        return false;
    }
    BrowserHarness::instance().observations.append(observation);
    return true;
}

void TlsCertificateTimelineRecorder::finalize()
{
    m_finalized = BrowserHarness::instance().finishRecorder(QStringLiteral("tls"), m_sqlitePath,
                                                            &m_finalizationError);
}
