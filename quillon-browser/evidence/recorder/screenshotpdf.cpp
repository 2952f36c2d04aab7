#include "screenshotpdf.h"

#include <QImage>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

bool writeScreenshotPdf(const QImage &image, QIODevice *device)
{
    if (image.isNull() || !device)
        return false;
    QPdfWriter writer(device);
    const QPageLayout a4Landscape(QPageSize(QPageSize::A4), QPageLayout::Landscape,
                                  QMarginsF(0, 0, 0, 0), QPageLayout::Point);
    if (!writer.setPageLayout(a4Landscape))
        return false;
    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    painter.drawImage(QRect(0, 0, writer.width(), writer.height()), image);
    return painter.end();
}
