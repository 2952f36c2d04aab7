#pragma once

#include "localhttpserver.h"

#include <QObject>
#include <QString>

// An explorer site on 127.0.0.1 for the explorer view's cases: a transaction
// page with a link to another, and an old address that redirects to a third.
// It counts the requests it reads, so that a case can tell that nothing was
// fetched.
class ExplorerSite : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int requestCount READ requestCount NOTIFY requestCountChanged)

public:
    explicit ExplorerSite(QObject *parent = nullptr);

    // The site's address of the path ("/tx/ID-1"); empty when it could not listen.
    Q_INVOKABLE QString url(const QString &path) const;
    Q_INVOKABLE void clearRequests();
    int requestCount() const;

signals:
    void requestCountChanged();

private:
    LocalHttpServer m_server;
    bool m_listening = false;
};
