#include "capture/autoscrollguard.h"

void AutoscrollGuard::GuardRequest::complete(bool value)
{
    if (done)
        return;
    ok = value;
    done = true;
    for (const QPointer<QEventLoop> &loop : std::as_const(waiting)) {
        if (loop)
            loop->quit();
    }
}

AutoscrollGuard::AutoscrollGuard(QObject *parent)
    : QObject(parent)
{
}

AutoscrollGuard::~AutoscrollGuard() = default;

bool AutoscrollGuard::begin(QQuickWebEngineView *, bool, std::function<void(QString)>)
{
    return false;
}

bool AutoscrollGuard::evaluate(const QString &, const QString &)
{
    return false;
}

void AutoscrollGuard::stop(const QString &)
{
}

void AutoscrollGuard::dispose()
{
    m_active = false;
}

bool AutoscrollGuard::isActive() const { return m_active; }
QString AutoscrollGuard::stopReason() const { return m_stopReason; }
QVariantMap AutoscrollGuard::geometry() const { return m_geometry; }
bool AutoscrollGuard::hasPendingRequest() const { return m_request != nullptr; }
