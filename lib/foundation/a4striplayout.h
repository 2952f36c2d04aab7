#pragma once

#include "norvalib_global.h"

#include <QPainter>

class QImage;
class QPdfWriter;

// Lays images one below the other on A4 portrait pages of a PDF (no margins,
// units points), each at the full page width, cutting an image where a page ends
// and continuing it at the top of the next page. An image whose scaled height
// equals the space left stays whole on the page; the next one starts a new page.
// The page-shot PDFs of the capture engine and of the splitter use this one rule.
// Not shared between threads; one object per document.
class NORVALIB_EXPORT A4StripLayout
{
public:
    // Sets the writer's page layout and starts painting on it.
    explicit A4StripLayout(QPdfWriter &writer);
    ~A4StripLayout();
    A4StripLayout(const A4StripLayout &) = delete;
    A4StripLayout &operator=(const A4StripLayout &) = delete;

    // Draws the image below the previous one; false for a null image, an
    // inactive painter, a page smaller than 1x1 or a page that cannot be started.
    bool append(const QImage &image);
    // Ends painting; false when the painter reports a failure.
    bool finish();

private:
    QPdfWriter &m_writer;
    QPainter m_painter;
    qreal m_width = 0;
    qreal m_height = 0;
    qreal m_y = 0; // top of the free space on the current page
};
