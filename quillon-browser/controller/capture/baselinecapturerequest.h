#pragma once

#include <QRect>
#include <QSize>

class QQuickItem;
class QQuickWebEngineView;

// What one capture asks of its evidence baseline.
struct BaselineCaptureRequest
{
    // The item whose image the baseline keeps.
    QQuickItem *item = nullptr;
    // The views whose pages the baseline records; either may be null.
    QQuickWebEngineView *left = nullptr;
    QQuickWebEngineView *right = nullptr;
    // Null for the whole item (a screenshot), else the region shot's region.
    QRect region;
    // The size the image is grabbed at; null for the item's own.
    QSize grabSize;
    // The left view is the split side's.
    bool primaryIsSplit = false;
    // A failed baseline releases the window as a cancelled capture.
    bool resetUiOnFailure = true;
    // The baseline of a standalone download: no consent gate, and it does not
    // end a running download.
    bool forDownload = false;
    // How long the page settles before the image is taken.
    int settlingMs = 0;
};
