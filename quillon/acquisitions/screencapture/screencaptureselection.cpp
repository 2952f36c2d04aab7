/*
 * Builds a capture target from a form entry or from environment variables and answers questions
 * about it. The public fields are the only state: settings() copies them into a fresh
 * ScreenCaptureSettings for each validity or geometry question, so a changed field takes effect at
 * the next call. In region mode fromCaptureSource() converts the form's logical rectangle to
 * physical pixels before it checks whether the target can be recorded.
 */
#include "acquisitions/screencapture/screencaptureselection.h"

#include "screencapture/screencapturesettings.h"
#include "screencapture/x11desktop.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

std::optional<ScreenCaptureSelection> ScreenCaptureSelection::fromCaptureSource(
    int mode, const QVariantMap &source, const QRectF &region)
{
    static const QStringList modes = {QStringLiteral("screen"), QStringLiteral("region"),
                                      QStringLiteral("window")};
    if (mode < 0 || mode >= modes.size())
        return std::nullopt;
    ScreenCaptureSelection selection;
    selection.mode = modes.at(mode);
    // The target has to be set before setLogicalRegion() runs, which looks up the monitor by it.
    // Text that is not a decimal number gives 0.
    selection.target = source.value(QStringLiteral("id")).toString().toULongLong(nullptr, 10);
    selection.processId = source.value(QStringLiteral("processId")).toUInt();
    selection.title = source.value(QStringLiteral("name")).toString();
    if (selection.mode == modes.at(1)
        && !selection.setLogicalRegion(region,
                                       source.value(QStringLiteral("screenIndex")).toInt())) {
        return std::nullopt;
    }
    if (!selection.isTargetAvailable()
        || (!selection.isMinimizedWindow() && selection.captureRect().isEmpty())) {
        return std::nullopt;
    }
    return selection;
}

ScreenCaptureSelection ScreenCaptureSelection::fromEnvironment(
    const QProcessEnvironment &environment)
{
    // The reverse of settings(): a field added to one has to be added to the other, or it is lost
    // on the way through the environment.
    const ScreenCaptureSettings settings = ScreenCaptureSettings::fromEnvironment(environment);
    ScreenCaptureSelection selection;
    selection.mode = settings.mode;
    selection.target = settings.target;
    selection.processId = settings.processId;
    selection.region = settings.region;
    selection.title = settings.windowTitle;
    return selection;
}

ScreenCaptureSelection ScreenCaptureSelection::fromEnvironmentEntries(const QStringList &entries)
{
    QProcessEnvironment environment;
    for (const QString &entry : entries) {
        // "A=b=c" gives the name A and the value b=c. A later entry of the same name replaces the
        // earlier one.
        const qsizetype equals = entry.indexOf(QLatin1Char('='));
        if (equals > 0)
            environment.insert(entry.left(equals), entry.mid(equals + 1));
    }
    return fromEnvironment(environment);
}

void ScreenCaptureSelection::clearEnvironment(QProcessEnvironment &environment)
{
    ScreenCaptureSettings::clearEnvironment(environment);
}

void ScreenCaptureSelection::applyToEnvironment(QProcessEnvironment &environment) const
{
    settings().applyToEnvironment(environment);
}

QStringList ScreenCaptureSelection::environmentEntries() const
{
    // Starting from an empty environment keeps the case manager's own variables out of the
    // entries.
    QProcessEnvironment environment;
    applyToEnvironment(environment);
    return environment.toStringList();
}

bool ScreenCaptureSelection::setLogicalRegion(const QRectF &logical, int screenIndex)
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    if (screenIndex < 0 || screenIndex >= screens.size())
        return false;
    // A separate selection in screen mode asks for the whole monitor, so neither this one's mode
    // nor its earlier region affects the scale.
    ScreenCaptureSelection monitor;
    monitor.mode = QStringLiteral("screen");
    monitor.target = target;
    const QSize physical = monitor.targetRect().size();
    const QSize logicalSize = screens.at(screenIndex)->geometry().size();
    // Both sizes end up in the scale, and an empty logical size would make physicalRegion() divide
    // by zero.
    if (physical.isEmpty() || logicalSize.isEmpty())
        return false;
    region = physicalRegion(logical, physical, logicalSize);
    return true;
}

QRect ScreenCaptureSelection::physicalRegion(const QRectF &logical, const QSize &physical,
                                             const QSize &logicalSize)
{
    // For a monitor of 2880 x 1620 pixels shown as 1920 x 1080 both factors are 1.5: x 101 becomes
    // 151.5 and then 152, width 400 becomes 600. Position and size are rounded separately.
    const double sx = double(physical.width()) / logicalSize.width();
    const double sy = double(physical.height()) / logicalSize.height();
    return QRect(int(std::lround(logical.x() * sx)), int(std::lround(logical.y() * sy)),
                 int(std::lround(logical.width() * sx)), int(std::lround(logical.height() * sy)));
}

QMap<QString, QString> ScreenCaptureSelection::acquisitionAttributes(
    const QVariantMap &source) const
{
    const bool monitor = targetsMonitor();
    const auto ofWindow = [&](const char *key) {
        return monitor ? QString() : source.value(QLatin1String(key)).toString();
    };
    return {
        {QStringLiteral("ScreenCaptureMode"), mode},
        {QStringLiteral("ScreenCaptureProcessName"), ofWindow("processName")},
        {QStringLiteral("ScreenCaptureWindowTitle"), ofWindow("name")},
        {QStringLiteral("ScreenCaptureMonitorName"),
         monitor ? source.value(QStringLiteral("monitorName")).toString() : QString()},
        {QStringLiteral("ScreenCaptureMonitorResolution"), monitorResolutionText()},
    };
}

bool ScreenCaptureSelection::isValid() const
{
    return settings().isValid();
}

bool ScreenCaptureSelection::targetsMonitor() const
{
    return isMonitorCaptureMode(mode);
}

bool ScreenCaptureSelection::isTargetAvailable() const
{
    if (!isValid())
        return false;
    if (targetsMonitor())
        return !captureRect().isEmpty();
    return settings().isTargetWindowPresent();
}

bool ScreenCaptureSelection::isMinimizedWindow() const
{
    // Availability is asked before the window state, so an id whose window has gone, or now
    // belongs to another process, is not taken for a minimised target.
    return !targetsMonitor() && isTargetAvailable() && X11Desktop().isIconic(target);
}

QRect ScreenCaptureSelection::targetRect() const
{
    return settings().targetRect();
}

QRect ScreenCaptureSelection::captureRect() const
{
    return settings().captureRect();
}

QString ScreenCaptureSelection::monitorResolutionText() const
{
    if (!targetsMonitor())
        return {};
    // This is targetRect() and not captureRect(): a region of 400 x 300 on a 1920 x 1080 monitor
    // is still kept with 1920 x 1080.
    const QRect rect = targetRect();
    if (rect.isEmpty())
        return {};
    return QStringLiteral("%1 x %2").arg(rect.width()).arg(rect.height());
}

ScreenCaptureSettings ScreenCaptureSelection::settings() const
{
    ScreenCaptureSettings settings;
    settings.mode = mode;
    settings.target = target;
    settings.processId = processId;
    settings.region = region;
    settings.windowTitle = title;
    return settings;
}
