#include "process/startup/mediabackend.h"

#include <QByteArray>

void MediaBackend::choose()
{
    qputenv("QT_MEDIA_BACKEND", QByteArrayLiteral("ffmpeg"));
}
