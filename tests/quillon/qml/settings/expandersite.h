#pragma once

#include "localhttpserver.h"

#include <QObject>
#include <QString>

// The pages the expander workbench's cases load from 127.0.0.1: elements with
// markup inside, the kinds of field a paste goes into (each recording the
// input and change events it receives), a second page to navigate to and one
// that never answers. It counts requests by path, so that a case can tell
// that nothing was fetched.
class ExpanderSite : public QObject
{
    Q_OBJECT

public:
    explicit ExpanderSite(QObject *parent = nullptr);

    // The site's address of the path ("/elements"); empty when it could not listen.
    Q_INVOKABLE QString url(const QString &path) const;
    Q_INVOKABLE int requestsFor(const QString &path) const;

private:
    LocalHttpServer m_server;
    bool m_listening = false;
};
