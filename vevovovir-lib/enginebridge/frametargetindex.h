#pragma once

#include <QMultiHash>
#include <QObject>
#include <QStringList>

class DevToolsSessionRegistry;

// The sessions of frame targets by their parent's session, for every observed page since
// the index was made: frame targets attach before a view's session is known, and a frame
// tree may be made after they did. One per process, a child of the session registry.
// GUI thread only.
class FrameTargetIndex : public QObject
{
public:
    static FrameTargetIndex *instance();

    QStringList childSessions(const QString &sessionId) const;

private:
    explicit FrameTargetIndex(DevToolsSessionRegistry *registry);

    QMultiHash<QString, QString> m_children;
};
