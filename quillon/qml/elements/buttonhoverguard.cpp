#include "buttonhoverguard.h"

#include <QHoverEvent>
#include <QMouseEvent>
#include <QTabletEvent>

ButtonHoverGuard::ButtonHoverGuard(QObject *parent)
    : QObject(parent)
{
}

ButtonHoverGuard::~ButtonHoverGuard()
{
    if (m_window)
        m_window->removeEventFilter(this);
}

void ButtonHoverGuard::setTarget(QQuickItem *target)
{
    if (target == m_target)
        return;
    if (m_target)
        disconnect(m_target, nullptr, this, nullptr);
    m_target = target;
    if (m_target)
        connect(m_target, &QQuickItem::windowChanged, this,
                &ButtonHoverGuard::targetWindowChanged);
    updateWatchedWindow();
    emit targetChanged();
}

void ButtonHoverGuard::setHovered(bool hovered)
{
    if (hovered == m_hovered)
        return;
    m_hovered = hovered;
    // A hover loss with the pointer still resting on the button is the
    // dialog taking the pointer, not the pointer leaving.
    if (!hovered && !m_leftWindow && (!m_positionKnown || targetContains(m_lastPosition))
        && !m_suppressed) {
        m_suppressed = true;
        updateWatchedWindow();
        emit suppressedChanged();
    }
    updateWatchedWindow();
    emit hoveredChanged();
}

void ButtonHoverGuard::suppress()
{
    if (m_suppressed)
        return;
    m_suppressed = true;
    updateWatchedWindow();
    emit suppressedChanged();
}

bool ButtonHoverGuard::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window)
        return false;
    switch (event->type()) {
    case QEvent::MouseMove:
    case QEvent::TabletMove:
    case QEvent::HoverMove:
        pointerMoved(static_cast<QSinglePointEvent *>(event)->position());
        break;
    case QEvent::Leave:
        m_leftWindow = true;
        endSuppression();
        break;
    default:
        break;
    }
    return false;
}

void ButtonHoverGuard::updateWatchedWindow()
{
    QQuickWindow *wanted = m_target && (m_hovered || m_suppressed) ? m_target->window() : nullptr;
    if (wanted == m_window)
        return;
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = wanted;
    m_positionKnown = false;
    m_leftWindow = false;
    if (m_window)
        m_window->installEventFilter(this);
}

void ButtonHoverGuard::targetWindowChanged(QQuickWindow *window)
{
    // Qt takes an item off its window before destroying it: the old window
    // stays watched, so the next pointer move there ends the suppression.
    if (window)
        updateWatchedWindow();
}

bool ButtonHoverGuard::targetContains(const QPointF &windowPosition) const
{
    return m_target && m_target->window() == m_window
        && m_target->contains(m_target->mapFromScene(windowPosition));
}

void ButtonHoverGuard::pointerMoved(const QPointF &windowPosition)
{
    m_lastPosition = windowPosition;
    m_positionKnown = true;
    m_leftWindow = false;
    if (!targetContains(windowPosition))
        endSuppression();
}

void ButtonHoverGuard::endSuppression()
{
    if (!m_suppressed)
        return;
    m_suppressed = false;
    updateWatchedWindow();
    emit suppressedChanged();
}
