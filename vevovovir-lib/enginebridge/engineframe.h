#pragma once

#include "vevovovirlib_global.h"

#include <QList>
#include <QMetaType>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <functional>

class FrameTree;

// A handle on one frame of a page, as FrameTree knows it. A child frame's handle stays valid
// while the frame exists; once the frame is removed (or the DevTools session that showed it
// is lost) it is invalid for good. The main frame's handle is valid while the view exists,
// also before the engine has described the page: its URL is then the view's, and scripts
// wait for the description. A frame keeps its identity across its navigations; documentId()
// tells its documents apart. Value type; GUI thread only.
class VEVOVOVIRLIB_EXPORT EngineFrame
{
public:
    EngineFrame() = default;

    bool isValid() const;
    bool isMainFrame() const;
    // The engine's frame id; empty for an invalid handle and before the page is described.
    QString frameId() const;
    // The engine's id of the frame's current document (its loader id), new with every
    // committed navigation that replaces the document and kept by navigations within it;
    // empty for an invalid handle and before the page is described.
    QString documentId() const;
    // The frame's name attribute, and its URL (of the last committed document).
    QString name() const;
    QUrl url() const;
    // The frame's child frames in document order.
    QList<EngineFrame> children() const;

    // Runs the script in the frame's isolated world of that number and calls back once, on
    // the GUI thread, with its completion value (JSON-like values only), or with an invalid
    // value when the frame is invalid, the script throws or the engine cannot be asked.
    // The worlds are the layer's own, named by number per frame: they are isolated from the
    // page's scripts, from each other and from the worlds a view's runJavaScript uses.
    void runJavaScript(const QString &script, quint32 worldId,
                       const std::function<void(const QVariant &)> &callback) const;

    bool operator==(const EngineFrame &other) const;
    bool operator!=(const EngineFrame &other) const { return !(*this == other); }

private:
    friend class FrameTree;
    // The main frame of the tree.
    explicit EngineFrame(const FrameTree *tree);
    EngineFrame(const FrameTree *tree, const QString &frameId, quint64 generation);

    QPointer<const FrameTree> m_tree;
    bool m_main = false;
    QString m_frameId; // of a child frame
    quint64 m_generation = 0;
};

Q_DECLARE_METATYPE(EngineFrame)
