#pragma once

#include <QMap>
#include <QProcessEnvironment>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

class ScreenCaptureSettings;

// What a screen acquisition records, as the case manager stores it on the
// acquisition and hands it to the browser in the five NORVA_SCREEN_CAPTURE_*
// variables: a monitor ("screen"), a region of one ("region", relative to the
// monitor, in physical pixels) or a window ("window"). Every geometric answer
// comes from the shared capture settings and asks the display afresh.
class ScreenCaptureSelection
{
public:
    // The target of a capture source entry as the form picked it: mode 0 a
    // screen, 1 a region of it (`region` in that screen's logical coordinates),
    // 2 a window. None when the mode is unknown or the target cannot be
    // recorded now (a minimised window can: it comes back for the recording).
    static std::optional<ScreenCaptureSelection> fromCaptureSource(int mode,
                                                                   const QVariantMap &source,
                                                                   const QRectF &region);
    static ScreenCaptureSelection fromEnvironment(const QProcessEnvironment &environment);
    // From "NAME=value" entries, each split at its first "="; an entry without
    // one, or starting with it, is skipped.
    static ScreenCaptureSelection fromEnvironmentEntries(const QStringList &entries);
    static void clearEnvironment(QProcessEnvironment &environment);
    void applyToEnvironment(QProcessEnvironment &environment) const;
    // The environment form as "NAME=value" entries.
    QStringList environmentEntries() const;

    // Sets the region from one in the logical coordinates of the Qt screen at
    // that index, scaled by that screen's physical to logical size; false, and
    // the region unchanged, when the screen or either size is missing.
    bool setLogicalRegion(const QRectF &logical, int screenIndex);
    // Each edge scaled by physical / logical per axis, halves away from zero.
    static QRect physicalRegion(const QRectF &logical, const QSize &physical,
                                const QSize &logicalSize);

    // What the acquisition keeps of its target: "ScreenCaptureMode", and of the
    // source entry it came from the process name and title of a window or the
    // name and resolution of a monitor (each empty for the other kind).
    QMap<QString, QString> acquisitionAttributes(const QVariantMap &source) const;

    bool isValid() const;
    bool targetsMonitor() const;
    // Monitor modes: a capture rectangle that is not empty; window mode: the
    // window is still there and still the recorded process's.
    bool isTargetAvailable() const;
    bool isMinimizedWindow() const;
    QRect targetRect() const;
    QRect captureRect() const;
    // "1920 x 1080" for a monitor mode whose monitor is found; empty otherwise.
    QString monitorResolutionText() const;

    QString mode;
    quint64 target = 0;
    quint32 processId = 0;
    QRect region;
    QString title;

private:
    ScreenCaptureSettings settings() const;
};
