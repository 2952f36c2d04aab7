#include "tlscertificatetimelinerecorder.h"

#include <QDebug>

namespace {
const char Unavailable[] = "The TLS certificate timeline is not available in this build";
} // namespace

TlsCertificateTimelineRecorder::TlsCertificateTimelineRecorder(const QString &sqlitePath,
                                                               QObject *parent, int)
    : QObject(parent)
    , m_sqlitePath(sqlitePath)
{
    qWarning().noquote() << Unavailable;
}

TlsCertificateTimelineRecorder::~TlsCertificateTimelineRecorder() = default;

bool TlsCertificateTimelineRecorder::recordObservation(const TlsCertificateObservation &)
{
    m_lastError = QString::fromLatin1(Unavailable);
    return false;
}

// Nothing was written: the session records the timeline as not finalised.
void TlsCertificateTimelineRecorder::finalize()
{
    m_finalizationError = QStringLiteral("not finalised");
}
