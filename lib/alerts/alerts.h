#pragma once

#include "norvalib_global.h"

#include "alerts/alert.h"
#include "alerts/notification.h"

#include <QList>
#include <QObject>
#include <QReadWriteLock>
#include <QScopedPointer>

// The alert list of a workspace and the banner it drives. May be fed from
// several threads: the lock covers only the list and alertsChanged is emitted
// on the calling thread; the banner changes on its own thread.
class NORVALIB_EXPORT Alerts : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QList<Alert *> alerts READ alerts WRITE setAlerts NOTIFY alertsChanged)
    Q_PROPERTY(Notification *notification READ notification CONSTANT)

public:
    explicit Alerts(QObject *parent = nullptr);
    ~Alerts() override;

    // Sets the banner's title and text, shows it and appends the alert (which
    // is not re-parented). Called from another thread, the banner changes once
    // its own thread's event loop runs.
    void add(Alert *alert, const QString &title, const QString &text);
    // A snapshot of the list, oldest first.
    QList<Alert *> alerts() const;
    // Ignores its argument: the list changes only through add and clear.
    void setAlerts(const QList<Alert *> &alerts);
    Notification *notification() const;

public slots:
    // Schedules every listed alert for deletion and empties the list.
    void clear();

signals:
    void alertsChanged();

private:
    void showBanner(const QString &title, const QString &text);

    QList<Alert *> m_alerts;
    mutable QReadWriteLock m_listLock;
    QScopedPointer<Notification> m_notification;
};
