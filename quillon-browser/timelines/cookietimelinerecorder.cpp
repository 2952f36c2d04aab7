#include "cookietimelinerecorder.h"

#include <QDebug>

namespace {
const char Unavailable[] = "The cookie timeline is not available in this build";
} // namespace

CookieTimelineRecorder::CookieTimelineRecorder(const QString &sqlitePath, QObject *parent, int)
    : QObject(parent)
    , m_sqlitePath(sqlitePath)
{
    qWarning().noquote() << Unavailable;
}

CookieTimelineRecorder::~CookieTimelineRecorder() = default;

bool CookieTimelineRecorder::attachProfile(QQuickWebEngineProfile *, const QString &)
{
    m_lastError = QString::fromLatin1(Unavailable);
    return false;
}

// Nothing was written: the session records the timeline as not finalised.
void CookieTimelineRecorder::finalize()
{
    m_finalizationError = QStringLiteral("not finalised");
}
