/*
 * Turns a local image file into Base64 text of a PNG no larger than the logo box. Each failure
 * gives an empty string, and the reader's own error text goes to the log where there is one.
 */
#include "cases/reportpreview/reportlogo.h"

#include <QBuffer>
#include <QDebug>
#include <QImage>
#include <QImageReader>

namespace {

constexpr int LogoEdge = 512;

} // namespace

QString reportLogoFromFile(const QUrl &fileUrl)
{
    if (!fileUrl.isLocalFile())
        return {};
    // The content tells the format; the name may say anything.
    QImageReader reader(fileUrl.toLocalFile());
    reader.setDecideFormatFromContent(true);
    const QSize size = reader.size();
    if (!size.isValid()) {
        qWarning().noquote() << "Report logo refused: not an image" << fileUrl.toLocalFile()
                             << reader.errorString();
        return {};
    }
    const QSize box(LogoEdge, LogoEdge);
    // Scaling is requested before the read: 2048 x 1024 comes out as 512 x 256. Smaller images are
    // not enlarged.
    if (size.width() > LogoEdge || size.height() > LogoEdge)
        reader.setScaledSize(size.scaled(box, Qt::KeepAspectRatio));
    QImage image = reader.read();
    if (image.isNull()) {
        qWarning().noquote() << "Report logo refused: the image could not be read"
                             << fileUrl.toLocalFile() << reader.errorString();
        return {};
    }
    // Checked again on the decoded image, since the first test relies on the size the reader
    // announced.
    if (image.width() > LogoEdge || image.height() > LogoEdge)
        image = image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) {
        qWarning().noquote() << "Report logo refused: the image could not be encoded"
                             << fileUrl.toLocalFile();
        return {};
    }
    return QString::fromLatin1(png.toBase64());
}
