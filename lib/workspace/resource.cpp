#include "workspace/resource.h"

#include "workspace/trelkdatabase.h"

#include <QDebug>
#include <QTimer>

namespace {

const int HeadersChangedDelayMs = 100;

} // namespace

Resource::Resource(QObject *parent)
    : NotificationBase(parent)
{
}

bool Resource::isGroup() const
{
    return m_isGroup;
}

void Resource::setIsGroup(const bool &isGroup)
{
    if (m_isGroup == isGroup)
        return;
    m_isGroup = isGroup;
    emit isGroupChanged();
}

QList<QVariant> Resource::headers() const
{
    return m_headers;
}

void Resource::setHeaders(const QList<QVariant> &headers)
{
    Q_UNUSED(headers)
}

void Resource::addHeader(ObjectBase *header)
{
    m_headers.append(QVariant::fromValue(header));
}

QVariant Resource::getHeaderByName(const QString &name) const
{
    for (const QVariant &entry : m_headers) {
        const ObjectBase *header = entry.value<ObjectBase *>();
        if (header && header->name() == name)
            return entry;
    }
    return {};
}

void Resource::addHeader()
{
    addHeader(new ObjectBase(this));
    notifyHeadersChangedLater();
}

// Removing a header of another resource would delete an object still listed
// there, so only this resource's own entries are accepted.
void Resource::removeHeader(const QVariant &entry, QObject *database, const bool &emitSignal)
{
    ObjectBase *header = entry.value<ObjectBase *>();
    TrelkDatabase *trelkDatabase = qobject_cast<TrelkDatabase *>(database);
    const qsizetype index = header ? indexOfHeader(header) : -1;
    if (index < 0 || !trelkDatabase) {
        qWarning() << "Resource::removeHeader ignored an invalid entry or database";
        return;
    }
    trelkDatabase->deleteHeader(header->id());
    m_headers.removeAt(index);
    header->deleteLater();
    if (emitSignal)
        notifyHeadersChangedLater();
}

qsizetype Resource::indexOfHeader(const ObjectBase *header) const
{
    for (qsizetype i = 0; i < m_headers.size(); ++i) {
        if (m_headers.at(i).value<ObjectBase *>() == header)
            return i;
    }
    return -1;
}

// Bound to this object, so the signal never fires for a destroyed resource.
void Resource::notifyHeadersChangedLater()
{
    QTimer::singleShot(HeadersChangedDelayMs, this, [this]() { emit headersChanged(); });
}
