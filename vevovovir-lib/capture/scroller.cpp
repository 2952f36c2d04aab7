#include "capture/scroller.h"

// Interface first; the sequence and the PDF writer follow.

Scroller::Scroller(Storage *, SessionInfo *sessionInfo, QQuickWebEngineView *view,
                   QObject *parent, const QString &, bool)
    : QObject(parent)
    , m_sessionInfo(sessionInfo)
    , m_view(view)
{
    m_timedOut = true;
}

Scroller::Scroller(Storage *storage, SessionInfo *sessionInfo, QObject *view)
    : Scroller(storage, sessionInfo, qobject_cast<QQuickWebEngineView *>(view), view, QString(),
               true)
{
}

Scroller::~Scroller() = default;

void Scroller::initialize() {}

void Scroller::scroll(const int &) {}

void Scroller::setHeight(const int &) {}

QImage Scroller::take(const int &, const bool &, const QString &, const bool &, const int &)
{
    return QImage();
}

void Scroller::waitForFinished() {}

void Scroller::cancel()
{
    m_timedOut = true;
    m_cancelled = true;
}

bool Scroller::pdfSucceeded() const
{
    return m_pdfSucceeded;
}

bool Scroller::waitTimedOut() const
{
    return m_timedOut;
}

int Scroller::contentHeight() const
{
    return m_contentHeight;
}

QString Scroller::pdfPath() const
{
    return m_pdfPath;
}

int Scroller::peakQueued() const
{
    return 0;
}
