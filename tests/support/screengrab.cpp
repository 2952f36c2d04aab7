/*
 * Captures window id 0 of the chosen screen, which is the whole screen, and returns the picture
 * only once its PNG is written.
 */
#include "screengrab.h"

#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

QImage grabScreenTo(const QString &folder, const QString &name, int screen)
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    if (screen < 0 || screen >= screens.size() || !QDir().mkpath(folder))
        return {};
    const QImage image = screens.at(screen)->grabWindow(0).toImage();
    if (!image.save(folder + QLatin1Char('/') + name + QStringLiteral(".png")))
        return {};
    return image;
}
