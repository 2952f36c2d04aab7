#include "screencapture/screencapturesettings.h"

#include "screencapture/x11desktop.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

const QString modeVariable = QStringLiteral("NORVA_SCREEN_CAPTURE_MODE");
const QString targetVariable = QStringLiteral("NORVA_SCREEN_CAPTURE_TARGET");
const QString processVariable = QStringLiteral("NORVA_SCREEN_CAPTURE_PROCESS");
const QString titleVariable = QStringLiteral("NORVA_SCREEN_CAPTURE_TITLE");
const QString regionVariable = QStringLiteral("NORVA_SCREEN_CAPTURE_REGION");

const QString screenMode = QStringLiteral("screen");
const QString regionMode = QStringLiteral("region");
const QString windowMode = QStringLiteral("window");

// Four base-10 ints x,y,width,height; a null rectangle otherwise.
QRect parseRegion(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(','), Qt::KeepEmptyParts);
    if (parts.size() != 4)
        return {};
    int numbers[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        numbers[i] = parts.at(i).toInt(&ok, 10);
        if (!ok)
            return {};
    }
    return QRect(numbers[0], numbers[1], numbers[2], numbers[3]);
}

// Edges included; a null outer or inner rectangle contains nothing.
bool containsWithin(const QSize &outer, const QRect &inner)
{
    return QRect(QPoint(0, 0), outer).contains(inner);
}

} // namespace

ScreenCaptureSettings ScreenCaptureSettings::fromEnvironment(const QProcessEnvironment &environment)
{
    ScreenCaptureSettings settings;
    settings.mode = environment.value(modeVariable);
    settings.target = environment.value(targetVariable).toULongLong(nullptr, 10);
    settings.processId = environment.value(processVariable).toUInt(nullptr, 10);
    settings.region = parseRegion(environment.value(regionVariable));
    settings.windowTitle = environment.value(titleVariable);
    return settings;
}

void ScreenCaptureSettings::clearEnvironment(QProcessEnvironment &environment)
{
    for (const QString &name :
         {modeVariable, targetVariable, processVariable, titleVariable, regionVariable})
        environment.remove(name);
}

void ScreenCaptureSettings::applyToEnvironment(QProcessEnvironment &environment) const
{
    clearEnvironment(environment);
    if (mode.isEmpty())
        return;
    environment.insert(modeVariable, mode);
    environment.insert(targetVariable, QString::number(target));
    environment.insert(processVariable, QString::number(processId));
    environment.insert(titleVariable, windowTitle);
    // A null rectangle (every mode but "region") reads 0,0,0,0.
    environment.insert(regionVariable, QStringLiteral("%1,%2,%3,%4")
                                           .arg(region.x())
                                           .arg(region.y())
                                           .arg(region.width())
                                           .arg(region.height()));
}

bool ScreenCaptureSettings::isValid() const
{
    if (target == 0)
        return false;
    if (mode == screenMode)
        return true;
    if (mode == windowMode)
        return processId != 0;
    if (mode == regionMode)
        return region.x() >= 0 && region.y() >= 0 && region.width() >= 2 && region.height() >= 2;
    return false;
}

QRect ScreenCaptureSettings::targetRect() const
{
    return targetRectOn(X11Desktop());
}

QRect ScreenCaptureSettings::captureRect() const
{
    return captureRectOn(X11Desktop());
}

int ScreenCaptureSettings::screenIndex() const
{
    return screenIndexOn(X11Desktop());
}

QRectF ScreenCaptureSettings::logicalRegion() const
{
    const X11Desktop desktop;
    const int index = screenIndexOn(desktop);
    const QList<QScreen *> screens = QGuiApplication::screens();
    if (index < 0 || index >= screens.size())
        return {};
    const QSize native = targetRectOn(desktop).size();
    const QRect selection = mode == regionMode ? region : QRect(QPoint(0, 0), native);
    const QSize logical = screens.at(index)->geometry().size();
    if (native.isEmpty() || logical.isEmpty() || selection.isEmpty()
        || !containsWithin(native, selection)) {
        return {};
    }
    const double sx = double(logical.width()) / native.width();
    const double sy = double(logical.height()) / native.height();
    return QRectF(sx * selection.x(), sy * selection.y(), sx * selection.width(),
                  sy * selection.height());
}

bool ScreenCaptureSettings::isTargetWindowPresent() const
{
    if (!isValid() || mode != windowMode)
        return false;
    const X11Desktop desktop;
    return desktop.windowProcessId(target) == processId && desktop.windowExists(target);
}

QRect ScreenCaptureSettings::targetRectOn(const X11Desktop &desktop) const
{
    if (!isValid())
        return {};
    if (isMonitorCaptureMode(mode))
        return desktop.monitorOfOutput(target).geometry;
    if (desktop.windowProcessId(target) != processId || !desktop.windowExists(target)
        || desktop.isIconic(target)) {
        return {};
    }
    return desktop.windowRect(target);
}

QRect ScreenCaptureSettings::captureRectOn(const X11Desktop &desktop) const
{
    const QRect target = targetRectOn(desktop);
    if (mode != regionMode)
        return target;
    if (!containsWithin(target.size(), region))
        return {};
    return region.translated(target.topLeft());
}

int ScreenCaptureSettings::screenIndexOn(const X11Desktop &desktop) const
{
    if (!desktop.isQtDisplay() || !isMonitorCaptureMode(mode)
        || captureRectOn(desktop).isEmpty()) {
        return -1;
    }
    const X11Monitor monitor = desktop.monitorOfOutput(target);
    if (monitor.geometry.isNull())
        return -1;
    const QList<QScreen *> screens = QGuiApplication::screens();
    for (int i = 0; i < screens.size(); ++i) {
        if (!monitor.name.isEmpty() && screens.at(i)->name() == monitor.name)
            return i;
    }
    // Qt keeps a screen's top-left corner in device pixels, whatever its scale.
    for (int i = 0; i < screens.size(); ++i) {
        if (screens.at(i)->geometry().topLeft() == monitor.geometry.topLeft())
            return i;
    }
    return -1;
}

bool isMonitorCaptureMode(const QString &mode)
{
    return mode == screenMode || mode == regionMode;
}
