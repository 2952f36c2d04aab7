#include "screengrab.h"

#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

QImage grabScreenTo(const QString &folder, const QString &name)
{
    if (!QDir().mkpath(folder))
        return {};
    const QImage image = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    if (!image.save(folder + QLatin1Char('/') + name + QStringLiteral(".png")))
        return {};
    return image;
}
