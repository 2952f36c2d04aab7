/*
 * Stands in for the controller and desktop around the screen panel. The panel's questions are
 * answered from members the cases set through properties, while its commands go through one
 * private recorder into a call list the cases read back by name. Both objects reach QML as context
 * properties, along with a session map that holds a fixed acquisition id.
 */
#include "screenpanelsetup.h"

#include "screengrab.h"

#include <QColor>
#include <QImage>
#include <QQmlContext>
#include <QQmlEngine>

void ScreenControllerStandIn::reset()
{
    m_screen = 0;
    m_available = true;
    m_title.clear();
    m_recordingRegion = QRectF();
    m_screenshotRegion = QRectF();
    m_pixelSize = QSize();
    m_regionScreen = -1;
    m_busy = false;
    m_busyText.clear();
    m_calls.clear();
    emit answersChanged();
    emit isBusyChanged();
    emit busyTextChanged();
    emit callsChanged();
}

QVariantList ScreenControllerStandIn::callsOf(const QString &name) const
{
    QVariantList found;
    for (const QVariant &call : m_calls) {
        // The list is a copy, so taking the name off leaves the stored call whole. A stored
        // ["startRecording", window, 10, 20] comes back as [window, 10, 20].
        QVariantList parts = call.toList();
        if (parts.takeFirst().toString() == name)
            found.append(QVariant(parts));
    }
    return found;
}

void ScreenControllerStandIn::record(const QString &name, const QVariantList &arguments)
{
    // Wrapped in a QVariant so that the call stays one entry; appending the bare list would add
    // its elements one by one.
    m_calls.append(QVariant(QVariantList{name} + arguments));
    emit callsChanged();
}

void ScreenControllerStandIn::setWindow(const QVariant &window)
{
    record(QStringLiteral("setWindow"), {window});
}

void ScreenControllerStandIn::startRecording(const QVariant &window, int left, int top)
{
    record(QStringLiteral("startRecording"), {window, left, top});
}

bool ScreenControllerStandIn::screenCaptureAvailable()
{
    return m_available;
}

QString ScreenControllerStandIn::screenCaptureTitle()
{
    return m_title;
}

QRectF ScreenControllerStandIn::screenRecordingRegion()
{
    return m_recordingRegion;
}

QRectF ScreenControllerStandIn::screenScreenshotRegion()
{
    return m_screenshotRegion;
}

QSize ScreenControllerStandIn::screenRecordingRegionPixelSize()
{
    return m_pixelSize;
}

int ScreenControllerStandIn::screenRecordingRegionScreen()
{
    return m_regionScreen;
}

void ScreenControllerStandIn::screenshotScreen(bool region, QRect selectedRegion)
{
    record(QStringLiteral("screenshotScreen"), {region, selectedRegion});
}

void ScreenControllerStandIn::finishScreenScreenshot(QRect region)
{
    record(QStringLiteral("finishScreenScreenshot"), {region});
}

void ScreenControllerStandIn::endScreenAcquisition(int reason)
{
    record(QStringLiteral("endScreenAcquisition"), {reason});
}

bool ScreenPanelDesktop::grabScreen(const QString &name) const
{
    return !grabScreenTo(m_artifactDir, name).isNull();
}

QUrl ScreenPanelDesktop::writeSnapshot(int width, int height)
{
    const QColor bands[] = {Qt::red, Qt::green, Qt::blue, Qt::white};
    QImage image(width, height, QImage::Format_RGB32);
    for (int x = 0; x < width; ++x) {
        // Integer division picks the band: at width 8, x 0 and 1 give 0, 2 and 3 give 1, and 7
        // gives 3. As x stays below the width, the index never reaches 4.
        const QRgb colour = bands[x * 4 / width].rgb();
        for (int y = 0; y < height; ++y)
            image.setPixel(x, y, colour);
    }
    // Counting up gives each snapshot a new URL, so an image cached under an earlier one is not
    // shown again.
    const QString path =
        m_folder.filePath(QStringLiteral("snapshot-%1.png").arg(++m_snapshots));
    return image.save(path) ? QUrl::fromLocalFile(path) : QUrl();
}

void ScreenPanelSetUp::engineAvailable(QQmlEngine *engine)
{
    m_session.insert(QStringLiteral("acquisitionId"), QStringLiteral("A-20260101-120000000UTC"));
    // Made here because its folder name is read from the engine's root context.
    m_desktop = std::make_unique<ScreenPanelDesktop>(
        engine->rootContext()->contextProperty(QStringLiteral("artifactDir")).toString());
    engine->rootContext()->setContextProperty(QStringLiteral("quillon"), &m_quillon);
    engine->rootContext()->setContextProperty(QStringLiteral("session"), &m_session);
    engine->rootContext()->setContextProperty(QStringLiteral("desktop"), m_desktop.get());
}

std::unique_ptr<QuickTestSetUp> makeQuickTestSetUp()
{
    return std::make_unique<ScreenPanelSetUp>();
}
