#pragma once

#include "vevovovirlib_global.h"

#include <QStringList>

#include <functional>

class QQuickWebEngineView;

// The images of the page in a view's viewport, made ready for a grab: an image
// still loading is waited for, one whose load failed is asked for again, and
// the page is given two frames to draw them once all have come. Bounded: what
// is still not shown at the end is named, never grabbed blank in silence.
// GUI thread only; the waits are nested event loops.
class VEVOVOVIRLIB_EXPORT BandImages
{
public:
    static constexpr int BoundMs = 15000;
    static constexpr int RetriesPerImage = 2;

    // The addresses of the images in view that are not shown when the wait
    // ends. It ends early, naming nothing, once stillCurrent() is false or the
    // view goes; a page that does not answer names nothing either (logged).
    static QStringList settle(QQuickWebEngineView *view,
                              const std::function<bool()> &stillCurrent);
    // Adds the addresses not in the list yet, in their order.
    static void merge(QStringList &into, const QStringList &addresses);
};
