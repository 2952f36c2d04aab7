#pragma once

#include <QRectF>
#include <QSize>
#include <QString>

class QObject;

// What the screen acquisition panel asks of its target, read afresh from the
// case manager's variables at every call, and the capture exclusion of the
// browser's own windows. GUI thread.
class ScreenCaptureTarget
{
public:
    bool available() const;
    QString title() const;
    // The region of a region recording; null for the other modes.
    QRectF recordingRegion() const;
    QRectF screenshotRegion() const;
    // The pixel size of a monitor or region recording; null for a window.
    QSize recordingRegionPixelSize() const;
    int recordingRegionScreen() const;
    // Whether the window was kept out of screen captures; says once why not.
    bool excludeWindow(QObject *window);

private:
    bool m_exclusionLogged = false;
};
