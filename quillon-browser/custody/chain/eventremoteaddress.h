#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

class Event;

// The remote address of an event's page. On a route through a proxy no name
// is looked up here, since the local resolver would learn every visited name,
// and the engine reports the proxy's address rather than the server's: the
// field stays null (not known) unless the page names an address itself. On
// the direct route each host is looked up once on Qt's lookup threads; an
// event takes what that lookup has answered by the time it is stored.
// Controller's thread.
class EventRemoteAddress : public QObject
{
    Q_OBJECT

public:
    explicit EventRemoteAddress(bool proxiedRoute, QObject *parent = nullptr);

    // Fills the event's remote address when it is known; never blocks.
    void fill(Event *event);

signals:
    // The lookup of a host has answered (also when it found nothing).
    void answered(const QString &host);

private:
    void lookUp(const QString &host);

    bool m_proxiedRoute;
    // Host -> first address answered; empty when the lookup found none.
    QHash<QString, QString> m_answers;
    QSet<QString> m_pending;
};
