/*
 * Answers each question about a frame by asking FrameTree at that moment; the handle itself holds
 * only the identity. The accessors check isValid() first, which also guards the tree pointer.
 */
#include "enginebridge/engineframe.h"

#include "enginebridge/frametree.h"

#include <QTimer>

EngineFrame::EngineFrame(const FrameTree *tree)
    : m_tree(tree)
    , m_main(true)
{
}

EngineFrame::EngineFrame(const FrameTree *tree, const QString &frameId, quint64 generation)
    : m_tree(tree)
    , m_frameId(frameId)
    , m_generation(generation)
{
}

bool EngineFrame::isValid() const
{
    if (!m_tree)
        return false;
    // The generation is compared as well as the id, so a child handle from an earlier generation
    // stays invalid even if its id turns up again.
    return m_main || (m_tree->generation() == m_generation && m_tree->hasFrame(m_frameId));
}

bool EngineFrame::isMainFrame() const
{
    return isValid() && m_main;
}

QString EngineFrame::frameId() const
{
    if (!isValid())
        return {};
    return m_main ? m_tree->mainFrameId() : m_frameId;
}

QString EngineFrame::documentId() const
{
    return isValid() ? m_tree->frameDocumentId(frameId()) : QString();
}

QString EngineFrame::name() const
{
    return isValid() ? m_tree->frameName(frameId()) : QString();
}

QUrl EngineFrame::url() const
{
    if (!isValid())
        return {};
    // Until the tree knows the main frame, the view's URL stands in for it.
    if (m_main && !m_tree->hasFrame(frameId()))
        return m_tree->viewUrl();
    return m_tree->frameUrl(frameId());
}

QList<EngineFrame> EngineFrame::children() const
{
    QList<EngineFrame> frames;
    if (!isValid())
        return frames;
    // Children take the tree's current generation. The main handle's own m_generation is 0 and
    // never updated, so passing that on could make them invalid at once.
    for (const QString &child : m_tree->childFrameIds(frameId()))
        frames.append(EngineFrame(m_tree, child, m_tree->generation()));
    return frames;
}

void EngineFrame::runJavaScript(const QString &script, quint32 worldId,
                                const std::function<void(const QVariant &)> &callback) const
{
    if (isValid()) {
        // An empty id stands for the main frame, which lets the call go out before that frame's id
        // is known.
        m_tree->runJavaScript(m_main ? QString() : m_frameId, script, worldId, callback);
        return;
    }
    // Never from inside the call, as for a valid frame.
    if (callback)
        QTimer::singleShot(0, [callback] { callback(QVariant()); });
}

// Main-frame handles are equal when their tree is; child handles also need the same id and
// generation. Two default-constructed handles compare equal.
bool EngineFrame::operator==(const EngineFrame &other) const
{
    if (m_tree != other.m_tree || m_main != other.m_main)
        return false;
    return m_main || (m_frameId == other.m_frameId && m_generation == other.m_generation);
}
