#include "alerts/alerts.h"

#include <QDebug>
#include <QReadLocker>
#include <QWriteLocker>

Alerts::Alerts(QObject *parent)
    : QObject(parent)
    , m_notification(new Notification)
{
}

Alerts::~Alerts() = default;

void Alerts::add(Alert *alert, const QString &title, const QString &text)
{
    // A null entry would crash every later clear().
    if (!alert) {
        qWarning() << "Alerts::add ignored a null alert";
        return;
    }
    m_notification->setTitle(title);
    m_notification->setText(text);
    m_notification->setExist(true);
    {
        QWriteLocker locker(&m_listLock);
        m_alerts.append(alert);
    }
    emit alertsChanged();
}

QList<Alert *> Alerts::alerts() const
{
    QReadLocker locker(&m_listLock);
    return m_alerts;
}

void Alerts::setAlerts(const QList<Alert *> &alerts)
{
    Q_UNUSED(alerts)
}

Notification *Alerts::notification() const
{
    return m_notification.data();
}

void Alerts::clear()
{
    {
        QWriteLocker locker(&m_listLock);
        for (Alert *alert : std::as_const(m_alerts))
            alert->deleteLater();
        m_alerts.clear();
    }
    emit alertsChanged();
}
