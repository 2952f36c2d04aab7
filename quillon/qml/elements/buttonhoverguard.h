#pragma once

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QWindow>
#include <QQuickItem>
#include <QQuickWindow>

// Keeps a push button from looking hovered after a modal dialog it opened has
// closed: the button never got a hover leave, so its hover handler may report
// hovered again with the pointer elsewhere. The button calls suppress() when
// pressed, clicked, disabled or hidden, and draws its hover look only while
// hovered and not suppressed; the suppression ends when the pointer really
// moves off the button or leaves the window.
class ButtonHoverGuard : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QQuickItem *target READ target WRITE setTarget NOTIFY targetChanged)
    Q_PROPERTY(bool hovered READ hovered WRITE setHovered NOTIFY hoveredChanged)
    Q_PROPERTY(bool suppressed READ suppressed NOTIFY suppressedChanged)

public:
    explicit ButtonHoverGuard(QObject *parent = nullptr);
    ~ButtonHoverGuard() override;

    QQuickItem *target() const { return m_target; }
    void setTarget(QQuickItem *target);
    bool hovered() const { return m_hovered; }
    void setHovered(bool hovered);
    bool suppressed() const { return m_suppressed; }

    Q_INVOKABLE void suppress();

    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    void targetChanged();
    void hoveredChanged();
    void suppressedChanged();

private:
    // Watches the target's window only while hovered or suppressed; a target
    // taken off its window (as on its destruction) leaves the watch as it is.
    void updateWatchedWindow();
    void targetWindowChanged(QQuickWindow *window);
    bool targetContains(const QPointF &windowPosition) const;
    void pointerMoved(const QPointF &windowPosition);
    void endSuppression();

    QPointer<QQuickItem> m_target;
    // Held as a plain window: its events still come while the Qt Quick part
    // of it is already destroyed.
    QPointer<QWindow> m_window;
    QPointF m_lastPosition;
    bool m_hovered = false;
    bool m_suppressed = false;
    bool m_positionKnown = false;
    bool m_leftWindow = false;
};
