#include "startupendpointcheckcancellation.h"

namespace StartupEndpointCheck {

Cancellation::Cancellation(QObject *parent)
    : QObject(parent)
{
}

bool Cancellation::isCancelled() const
{
    return m_cancelled;
}

void Cancellation::cancel()
{
    if (m_cancelled)
        return;
    m_cancelled = true;
    emit cancelled();
}

} // namespace StartupEndpointCheck
