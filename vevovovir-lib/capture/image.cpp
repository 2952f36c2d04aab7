/*
 * Stamps a captured image with a two-line header by painting it, shifted down, onto a taller white
 * copy.
 */
#include "capture/image.h"

#include "session/sessioninfo.h"

#include <QPainter>

namespace {

// Room for two text lines of LineHeight, 2 x 15 = 30; the two constants have to change together.
constexpr int HeaderHeight = 30;
constexpr int LineHeight = 15;

} // namespace

QImage Image::addImageMeta(QImage &image, const bool &last, const int &index,
                           SessionInfo *sessionInfo, const QString &url)
{
    if (image.isNull())
        return QImage();
    // An 800 x 600 image becomes 800 x 630 in the same pixel format.
    QImage stamped(image.width(), image.height() + HeaderHeight, image.format());
    stamped.fill(Qt::white);
    QPainter painter;
    // Indexed and other formats without a paint engine: no stamp rather than an
    // image that silently lacks its header.
    if (stamped.isNull() || !painter.begin(&stamped))
        return QImage();
    painter.drawImage(QPoint(0, HeaderHeight), image);
    painter.setPen(Qt::black);
    painter.setFont(QFont(QStringLiteral("courier")));
    // Without a session the header is still written, with an empty evidence id.
    const QString evidenceId = sessionInfo ? sessionInfo->evidenceId() : QString();
    const QString pageLine = last ? QStringLiteral("%1 Page %2 - Last Image")
                                  : QStringLiteral("%1 Page %2");
    // Both values go into one arg() call, so a "%2" inside the evidence id is not taken for a
    // placeholder. Index 0 prints as page 1.
    painter.drawText(QRect(0, 0, stamped.width(), LineHeight), 0,
                     pageLine.arg(evidenceId, QString::number(index + 1)));
    painter.drawText(QRect(0, LineHeight, stamped.width(), LineHeight), 0, url);
    // Ended before the return, so that no painter is active on the image when it is handed over.
    painter.end();
    return stamped;
}
