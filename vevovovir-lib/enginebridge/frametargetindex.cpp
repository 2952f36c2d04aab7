/*
 * Remembers which iframe sessions were attached under which session, from the registry's events,
 * so that childSessions can list the direct children of one.
 */
#include "enginebridge/frametargetindex.h"

#include "enginebridge/devtoolssessionregistry.h"

#include <QJsonObject>
#include <QPointer>

namespace {

bool isFrameTarget(const QJsonObject &attached)
{
    const QJsonObject target = attached.value(QLatin1String("targetInfo")).toObject();
    return target.value(QLatin1String("type")).toString() == QLatin1String("iframe");
}

} // namespace

FrameTargetIndex *FrameTargetIndex::instance()
{
    // The index is a child of the registry and is deleted with it; the QPointer then turns null
    // and the next call builds a new one.
    static QPointer<FrameTargetIndex> index;
    if (!index)
        index = new FrameTargetIndex(DevToolsSessionRegistry::instance());
    return index;
}

QStringList FrameTargetIndex::childSessions(const QString &sessionId) const
{
    return m_children.values(sessionId);
}

FrameTargetIndex::FrameTargetIndex(DevToolsSessionRegistry *registry)
    : QObject(registry)
{
    connect(registry, &DevToolsSessionRegistry::eventReceived, this,
            [this](const QString &sessionId, const QString &method, const QJsonObject &params) {
                // The event arrives on the parent's session, while the id in its params is the
                // child's.
                if (method == QLatin1String("Target.attachedToTarget") && isFrameTarget(params))
                    m_children.insert(sessionId,
                                      params.value(QLatin1String("sessionId")).toString());
            });
    connect(registry, &DevToolsSessionRegistry::sessionDetached, this,
            [this](const QString &sessionId) {
                // A session can stand on either side, as parent or as child, so both are checked.
                m_children.removeIf([&sessionId](const auto &it) {
                    return it.key() == sessionId || it.value() == sessionId;
                });
            });
}
