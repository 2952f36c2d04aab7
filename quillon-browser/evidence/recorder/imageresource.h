#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

// One image response for the evidence image dump.
struct ImageResource
{
    QByteArray body;
    QString mimeType;
    QUrl url;
};
