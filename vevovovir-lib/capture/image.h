#pragma once

#include "vevovovirlib_global.h"

#include <QImage>
#include <QString>

class SessionInfo;

// Evidence images of the capture engine.
class VEVOVOVIRLIB_EXPORT Image
{
public:
    // A copy of image, 30 pixels taller, whose top band names the evidence, the
    // page (index + 1, "- Last Image" on the last one) and the URL. The input is
    // left unchanged. A null image, or one whose format cannot be painted on,
    // gives a null image.
    static QImage addImageMeta(QImage &image, const bool &last, const int &index,
                               SessionInfo *sessionInfo, const QString &url);
};
