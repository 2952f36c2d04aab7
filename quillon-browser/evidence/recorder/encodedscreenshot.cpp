/*
 * Encodes an image to PNG bytes in memory and, for the Screenshot type, decodes those bytes again
 * to paint the PDF page. A step that fails leaves its byte array empty, and a failed PNG also
 * rules out the PDF.
 */
#include "encodedscreenshot.h"
#include "screenshotpdf.h"

#include <QBuffer>
#include <QImage>

namespace {

QByteArray pngOf(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // Returning an empty array drops bytes already written by a failed save, so hasPng cannot
    // mistake them for an image.
    if (image.isNull() || !buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
        return {};
    return bytes;
}

// From the PNG as it is written, not the image in memory.
QByteArray a4PdfOf(const QByteArray &png)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly)
        || !writeScreenshotPdf(QImage::fromData(png, "PNG"), &buffer))
        return {};
    return bytes;
}

} // namespace

EncodedScreenshot EncodedScreenshot::encode(const QImage &image, Enums::EvidenceType type)
{
    EncodedScreenshot encoded;
    encoded.m_png = pngOf(image);
    encoded.m_wantsPdf = type == Enums::EvidenceType::Screenshot;
    if (encoded.m_wantsPdf && encoded.hasPng())
        encoded.m_pdf = a4PdfOf(encoded.m_png);
    return encoded;
}

bool EncodedScreenshot::hasPng() const
{
    return !m_png.isEmpty();
}

const QByteArray &EncodedScreenshot::png() const
{
    return m_png;
}

const QByteArray &EncodedScreenshot::pdf() const
{
    return m_pdf;
}

bool EncodedScreenshot::wantsPdf() const
{
    return m_wantsPdf;
}
