#pragma once

#include "foundation/enums.h"

#include <QByteArray>

class QImage;

// The files of one screenshot as bytes: its PNG and, for a screenshot of the
// window, the A4 page rendered from that PNG. Encoding is most of a save's
// time, so it may run on any thread; the recorder writes the bytes on its own.
class EncodedScreenshot
{
public:
    // Any thread: touches nothing but the image.
    static EncodedScreenshot encode(const QImage &image, Enums::EvidenceType type);

    // False when the image was null or could not be encoded.
    bool hasPng() const;
    const QByteArray &png() const;
    // Empty when the type has no A4 page, or when it could not be painted.
    const QByteArray &pdf() const;
    bool wantsPdf() const;

private:
    QByteArray m_png;
    QByteArray m_pdf;
    bool m_wantsPdf = false;
};
