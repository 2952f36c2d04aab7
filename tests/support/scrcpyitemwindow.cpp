/*
 * Shows a ScrcpyItem in a real window and captures what is drawn, on an X server that
 * runItemTest() starts before the application.
 */
#include "scrcpyitemwindow.h"

#include "mirroring/scrcpyitem.h"
#include "xvfbserver.h"

#include <QDir>
#include <QGuiApplication>
#include <QTest>

#include <cstdio>

// The item is created inside the window's content item, so m_window has to stay declared before
// m_item.
ScrcpyItemWindow::ScrcpyItemWindow(const QSize &size)
    : m_item(new ScrcpyItem(m_window.contentItem()))
{
    m_window.resize(size);
    m_item->setSize(size);
    m_window.show();
}

bool ScrcpyItemWindow::exposed()
{
    return QTest::qWaitForWindowExposed(&m_window);
}

QQuickWindow &ScrcpyItemWindow::window()
{
    return m_window;
}

ScrcpyItem *ScrcpyItemWindow::item() const
{
    return m_item;
}

QImage ScrcpyItemWindow::grab(const QString &folder, const QString &name)
{
    // RGB32 drops the alpha channel. Setting the ratio to 1 leaves the pixels alone: at scale 2, a
    // 100x50 window gives an image measuring 200x100.
    QImage image = m_window.grabWindow().convertToFormat(QImage::Format_RGB32);
    image.setDevicePixelRatio(1.0);
    QDir().mkpath(folder);
    QString file = name;
    image.save(QDir(folder).filePath(file.replace(QLatin1Char(' '), QLatin1Char('-')) + ".png"));
    return image;
}

int runItemTest(int argc, char **argv, const char *scaleFactor, const std::function<int()> &run)
{
    XvfbServer server;
    QString error;
    if (!server.start(QSize(1920, 1400), &error)) {
        std::fprintf(stderr, "Xvfb did not start: %s\n", qPrintable(error));
        return 1;
    }
    // Must come before QGuiApplication, which reads display and scale from the environment when it
    // is constructed.
    server.exportForApplication(scaleFactor);
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    return run();
}
