#pragma once

#include <QColor>
#include <QImage>
#include <QPdfDocument>
#include <QSize>
#include <QString>

#include <memory>

// The pages of a PDF rendered as a reader's viewer shows them, for checks of
// where images landed on a page.
class PdfPages
{
public:
    // Pages rendered at this size have about the page's own proportions (A4).
    static constexpr QSize ProbeSize{100, 141};

    explicit PdfPages(const QString &path)
        : m_document(std::make_unique<QPdfDocument>())
    {
        m_loaded = m_document->load(path) == QPdfDocument::Error::None;
    }

    bool loaded() const { return m_loaded; }
    // -1 when the file is no readable PDF.
    int pageCount() const { return m_loaded ? m_document->pageCount() : -1; }
    QImage render(int page, const QSize &size) const
    {
        return m_loaded ? m_document->render(page, size) : QImage();
    }
    // The colour in the middle of a horizontal band of a page rendered at
    // ProbeSize; fraction 0 is the top of the page, 1 the bottom.
    QColor colourAt(int page, qreal fraction) const
    {
        const QImage image = render(page, ProbeSize);
        if (image.isNull())
            return {};
        return image.pixelColor(image.width() / 2,
                                qBound(0, int(fraction * image.height()), image.height() - 1));
    }

    // The page background renders transparent or white.
    static bool blank(const QColor &actual)
    {
        return actual.alpha() < 40
               || (actual.red() > 215 && actual.green() > 215 && actual.blue() > 215);
    }
    static bool near(const QColor &actual, const QColor &expected, int tolerance = 40)
    {
        return qAbs(actual.red() - expected.red()) < tolerance
               && qAbs(actual.green() - expected.green()) < tolerance
               && qAbs(actual.blue() - expected.blue()) < tolerance;
    }

private:
    std::unique_ptr<QPdfDocument> m_document;
    bool m_loaded = false;
};
