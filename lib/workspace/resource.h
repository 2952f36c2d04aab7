#pragma once

#include "norvalib_global.h"

#include "workspace/notificationbase.h"

#include <QList>
#include <QString>
#include <QVariant>

class TrelkDatabase;

// One entry of a workspace's resource list: a browser tab, or a group that heads
// the tabs following it, with its extra request headers (ObjectBase objects:
// name = header name, value = header value). Used on the thread that owns it.
class NORVALIB_EXPORT Resource : public NotificationBase
{
    Q_OBJECT
    Q_PROPERTY(bool isGroup READ isGroup WRITE setIsGroup NOTIFY isGroupChanged)
    Q_PROPERTY(QVariantList headers READ headers WRITE setHeaders NOTIFY headersChanged)

public:
    explicit Resource(QObject *parent = nullptr);

    bool isGroup() const;
    void setIsGroup(const bool &isGroup);

    // Entries hold ObjectBase pointers.
    QList<QVariant> headers() const;
    // Has no effect: the list changes only through addHeader and removeHeader.
    void setHeaders(const QList<QVariant> &headers);
    // Appends the header (its QObject parent is the caller's choice); no signal.
    void addHeader(ObjectBase *header);
    // The first header whose name is exactly name; invalid when there is none.
    QVariant getHeaderByName(const QString &name) const;

public slots:
    // Appends a new empty header owned by this resource; headersChanged follows
    // 100 ms later.
    void addHeader();
    // Deletes the header's row through database (a TrelkDatabase), takes it off
    // the list and deletes it later. An entry that is not one of this resource's
    // headers, or another kind of database, changes nothing.
    void removeHeader(const QVariant &entry, QObject *database, const bool &emitSignal);

signals:
    void isGroupChanged();
    void headersChanged();

private:
    qsizetype indexOfHeader(const ObjectBase *header) const;
    void notifyHeadersChangedLater();

    QList<QVariant> m_headers;
    bool m_isGroup = false;
};
