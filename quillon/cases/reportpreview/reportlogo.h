#pragma once

#include <QString>
#include <QUrl>

// The report logo of an image file: its PNG, fitted into 512 x 512 with its
// aspect ratio kept, as Base64 text. Empty, with the reason logged, for
// anything but a readable local image small enough to decode.
QString reportLogoFromFile(const QUrl &fileUrl);
