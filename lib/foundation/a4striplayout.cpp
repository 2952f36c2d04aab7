/*
 * Scales each image to the page width and draws it in strips, with m_y carrying the fill level of
 * the page from one append to the next. The constructor starts the painter and finish or the
 * destructor ends it.
 */
#include "foundation/a4striplayout.h"

#include <QImage>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>

namespace {

// Lets a strip whose scaled height equals the space left (up to rounding) stay
// whole on the page.
constexpr qreal FitTolerance = 0.0000001;

} // namespace

A4StripLayout::A4StripLayout(QPdfWriter &writer)
    : m_writer(writer)
{
    m_writer.setPageSize(QPageSize(QPageSize::A4));
    m_writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                       QMarginsF(), QPageLayout::Point, QMarginsF()));
    m_painter.begin(&m_writer);
    // Read after the layout is set, as the size depends on it.
    m_width = m_writer.width();
    m_height = m_writer.height();
}

A4StripLayout::~A4StripLayout()
{
    if (m_painter.isActive())
        m_painter.end();
}

bool A4StripLayout::append(const QImage &image)
{
    if (image.isNull() || !m_painter.isActive() || m_width < 1 || m_height < 1)
        return false;
    const qreal imageWidth = image.width();
    const qreal imageHeight = image.height();
    const qreal scale = m_width / imageWidth;
    qreal row = 0;
    while (row < imageHeight) {
        // A page is started only when something is left to draw, so no blank page ends the
        // document.
        if (m_y >= m_height) {
            if (!m_writer.newPage())
                return false;
            m_y = 0;
        }
        const qreal space = m_height - m_y;
        const qreal rest = imageHeight - row;
        const qreal scaledRest = rest * scale;
        if (space + FitTolerance >= scaledRest) {
            // Keeps the tolerance from drawing past the page end.
            const qreal height = qMin(scaledRest, space);
            m_painter.drawImage(QRectF(0, m_y, m_width, height), image,
                                QRectF(0, row, imageWidth, rest));
            m_y += height;
            row = imageHeight;
        } else {
            // Converts free height to image rows: at scale 0.5, a space of 300 takes 600 rows.
            const qreal rows = space / scale;
            m_painter.drawImage(QRectF(0, m_y, m_width, space), image,
                                QRectF(0, row, imageWidth, rows));
            row += rows;
            m_y = m_height;
        }
    }
    return true;
}

bool A4StripLayout::finish()
{
    return m_painter.isActive() && m_painter.end();
}
