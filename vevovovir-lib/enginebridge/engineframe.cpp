#include "enginebridge/engineframe.h"

#include "enginebridge/frametree.h"

#include <QTimer>

EngineFrame::EngineFrame(const FrameTree *tree, const QString &frameId, quint64 generation)
    : m_tree(tree)
    , m_frameId(frameId)
    , m_generation(generation)
{
}

bool EngineFrame::isValid() const
{
    return m_tree && m_tree->generation() == m_generation && m_tree->hasFrame(m_frameId);
}

bool EngineFrame::isMainFrame() const
{
    return isValid() && m_tree->mainFrameId() == m_frameId;
}

QString EngineFrame::name() const
{
    return isValid() ? m_tree->frameName(m_frameId) : QString();
}

QUrl EngineFrame::url() const
{
    return isValid() ? m_tree->frameUrl(m_frameId) : QUrl();
}

QList<EngineFrame> EngineFrame::children() const
{
    QList<EngineFrame> frames;
    if (!isValid())
        return frames;
    for (const QString &child : m_tree->childFrameIds(m_frameId))
        frames.append(EngineFrame(m_tree, child, m_generation));
    return frames;
}

void EngineFrame::runJavaScript(const QString &script, quint32 worldId,
                                const std::function<void(const QVariant &)> &callback) const
{
    if (isValid()) {
        m_tree->runJavaScript(m_frameId, script, worldId, callback);
        return;
    }
    // Never from inside the call, as for a valid frame.
    if (callback)
        QTimer::singleShot(0, [callback] { callback(QVariant()); });
}

bool EngineFrame::operator==(const EngineFrame &other) const
{
    return m_tree == other.m_tree && m_frameId == other.m_frameId
        && m_generation == other.m_generation;
}
