#include "alerts/alerts.h"

#include <QDebug>
#include <QReadLocker>
#include <QThread>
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
    showBanner(title, text);
    {
        QWriteLocker locker(&m_listLock);
        m_alerts.append(alert);
    }
    emit alertsChanged();
}

void Alerts::showBanner(const QString &title, const QString &text)
{
    Notification *banner = m_notification.data();
    const auto show = [banner, title, text]() {
        banner->setTitle(title);
        banner->setText(text);
        banner->setExist(true);
    };
    // The banner keeps no lock and drives the window: another thread's add
    // leaves it to the banner's own thread.
    if (QThread::currentThread() == banner->thread())
        show();
    else
        QMetaObject::invokeMethod(banner, show, Qt::QueuedConnection);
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
