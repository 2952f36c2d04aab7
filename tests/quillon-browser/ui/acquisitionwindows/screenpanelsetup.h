#pragma once

#include "quicktestsetup.h"

#include <QObject>
#include <QQmlPropertyMap>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QTemporaryDir>
#include <QUrl>
#include <QVariantList>

// The acquisition controller as the screen panel meets it: what it answers is set by the
// cases, and every call the panel makes is kept, in order, as [name, arguments...].
class ScreenControllerStandIn : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int screen MEMBER m_screen NOTIFY answersChanged)
    Q_PROPERTY(QString loader MEMBER m_loader CONSTANT)
    Q_PROPERTY(bool isBusy MEMBER m_busy NOTIFY isBusyChanged)
    Q_PROPERTY(QString busyText MEMBER m_busyText NOTIFY busyTextChanged)
    Q_PROPERTY(bool isScreenshot MEMBER m_screenshot NOTIFY isScreenshotChanged)
    Q_PROPERTY(bool available MEMBER m_available NOTIFY answersChanged)
    Q_PROPERTY(QString title MEMBER m_title NOTIFY answersChanged)
    Q_PROPERTY(QRectF recordingRegion MEMBER m_recordingRegion NOTIFY answersChanged)
    Q_PROPERTY(QRectF screenshotRegion MEMBER m_screenshotRegion NOTIFY answersChanged)
    Q_PROPERTY(QSize pixelSize MEMBER m_pixelSize NOTIFY answersChanged)
    Q_PROPERTY(int regionScreen MEMBER m_regionScreen NOTIFY answersChanged)
    Q_PROPERTY(QVariantList calls READ calls NOTIFY callsChanged)

public:
    using QObject::QObject;

    QVariantList calls() const { return m_calls; }
    // Back to a controller that was never asked anything.
    Q_INVOKABLE void reset();
    // The calls of that name, each as its list of arguments.
    Q_INVOKABLE QVariantList callsOf(const QString &name) const;

public slots:
    void setWindow(const QVariant &window);
    void startRecording(const QVariant &window, int left, int top);
    bool screenCaptureAvailable();
    QString screenCaptureTitle();
    QRectF screenRecordingRegion();
    QRectF screenScreenshotRegion();
    QSize screenRecordingRegionPixelSize();
    int screenRecordingRegionScreen();
    void screenshotScreen(bool region, QRect selectedRegion = QRect());
    void finishScreenScreenshot(QRect region = QRect());
    void endScreenAcquisition(int reason = 0);

signals:
    void answersChanged();
    void isBusyChanged();
    void busyTextChanged();
    void isScreenshotChanged();
    void callsChanged();
    void screenSnapshotCapturing(bool active);
    void screenSnapshotReady(QUrl url);
    void screenSnapshotFailed();

private:
    void record(const QString &name, const QVariantList &arguments = {});

    int m_screen = 0;
    QString m_loader = QStringLiteral("qrc:/loader.gif");
    bool m_busy = false;
    QString m_busyText;
    bool m_screenshot = false;
    bool m_available = true;
    QString m_title;
    QRectF m_recordingRegion;
    QRectF m_screenshotRegion;
    QSize m_pixelSize;
    int m_regionScreen = -1;
    QVariantList m_calls;
};

// What the cases need of the desktop: the screen as the X server shows it and a still
// snapshot of a known pattern, as the recorder leaves one.
class ScreenPanelDesktop : public QObject
{
    Q_OBJECT

public:
    explicit ScreenPanelDesktop(const QString &artifactDir) : m_artifactDir(artifactDir) {}

    // Keeps the first screen as "<name>.png" among the artifacts; false when it failed.
    Q_INVOKABLE bool grabScreen(const QString &name) const;
    // A PNG of that size in vertical bands of four colours; its local file URL.
    Q_INVOKABLE QUrl writeSnapshot(int width, int height);

private:
    QString m_artifactDir;
    QTemporaryDir m_folder;
    int m_snapshots = 0;
};

class ScreenPanelSetUp : public QuickTestSetUp
{
public:
    void engineAvailable(QQmlEngine *engine) override;

private:
    ScreenControllerStandIn m_quillon;
    QQmlPropertyMap m_session;
    std::unique_ptr<ScreenPanelDesktop> m_desktop;
};
