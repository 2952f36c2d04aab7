#include "foundation/pageshotsplitter.h"

#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include <unistd.h>

namespace {

// Lets a strip whose scaled height equals the space left (up to rounding) stay
// whole on the page.
constexpr qreal FitTolerance = 0.0000001;

void warnCannotAppend(const QString &imagePath)
{
    qWarning().noquote() << "Cannot append pageshot to PDF:" << imagePath;
}

// The PDF engine ignores failed writes, so a full disk would leave a cut-off PDF that
// looks finished. Unbuffered, every write reaches the file or is recorded here.
class CheckedPdfFile : public QFile
{
public:
    explicit CheckedPdfFile(const QString &path) : QFile(path) {}
    bool openForWriting() { return open(QIODevice::WriteOnly | QIODevice::Unbuffered); }
    bool complete() const { return m_complete && error() == QFileDevice::NoError; }

protected:
    qint64 writeData(const char *data, qint64 length) override
    {
        const qint64 written = QFile::writeData(data, length);
        m_complete = m_complete && written == length;
        return written;
    }

private:
    bool m_complete = true;
};

} // namespace

const QString PageshotSplitter::StagedSuffix = QStringLiteral(".incomplete");

PageshotSplitter::PageshotSplitter(const QString &folder, const QString &outputBase)
    : m_folder(folder)
    , m_outputBase(outputBase)
{
}

bool PageshotSplitter::run(QStringList &producedFiles) const
{
    const QList<Group> groups = collectGroups();
    if (groups.isEmpty())
        return true;
    // One level only; when it cannot be made the first image reports it.
    QDir().mkdir(QFileInfo(m_outputBase).absolutePath());
    int startIndex = 0;
    for (const Group &group : groups) {
        const QString path = QStringLiteral("%1-%2-%3.pdf")
                                 .arg(m_outputBase, QString::number(startIndex),
                                      QString::number(group.endIndex));
        if (!writeGroup(group, path))
            return false;
        producedFiles.append(path);
        startIndex += BatchSize;
    }
    return true;
}

// Batches follow the listing order; within a batch the paths are sorted.
QList<PageshotSplitter::Group> PageshotSplitter::collectGroups() const
{
    QList<Group> groups;
    Group current;
    // Links are left out: only strips that really lie below the folder count.
    QDirIterator files(m_folder, {QStringLiteral("*Pageshot*.png")},
                       QDir::Files | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        const auto at = std::lower_bound(current.images.begin(), current.images.end(), path);
        if (at != current.images.end() && *at == path)
            continue;
        current.images.insert(at, path);
        if (current.images.size() == BatchSize) {
            current.endIndex = (groups.size() + 1) * BatchSize;
            groups.append(current);
            current = Group();
        }
    }
    if (!current.images.isEmpty()) {
        current.endIndex = groups.size() * BatchSize + current.images.size();
        groups.append(current);
    }
    return groups;
}

bool PageshotSplitter::writeGroup(const Group &group, const QString &path)
{
    // Staged so that an interrupted PDF never carries the name of a finished one.
    const QString stagedPath = path + StagedSuffix;
    CheckedPdfFile file(stagedPath);
    if (!file.openForWriting()) {
        qWarning().noquote() << "Cannot create pageshot PDF:" << stagedPath << file.errorString();
        return false;
    }
    QPdfWriter writer(&file);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(), QPageLayout::Point, QMarginsF()));
    QPainter painter;
    painter.begin(&writer);
    Canvas canvas{&writer, &painter, qreal(writer.width()), qreal(writer.height()), 0};
    for (const QString &imagePath : group.images) {
        if (!drawImage(canvas, imagePath)) {
            if (painter.isActive())
                painter.end();
            return false;
        }
    }
    if (!painter.end() || !file.complete() || !file.flush() || ::fsync(file.handle()) != 0) {
        qWarning().noquote() << "Cannot finish pageshot PDF:" << stagedPath << file.errorString();
        return false;
    }
    file.close();
    return publish(stagedPath, path);
}

bool PageshotSplitter::drawImage(Canvas &canvas, const QString &imagePath)
{
    const QImage image(imagePath);
    if (image.isNull() || !canvas.painter->isActive() || canvas.width < 1
        || canvas.height < 1) {
        warnCannotAppend(imagePath);
        return false;
    }
    return drawSlices(canvas, image, imagePath);
}

// Draws the image at the page width from canvas.y down, cutting it at page ends.
bool PageshotSplitter::drawSlices(Canvas &canvas, const QImage &image, const QString &imagePath)
{
    const qreal imageWidth = image.width();
    const qreal imageHeight = image.height();
    const qreal scale = canvas.width / imageWidth;
    qreal row = 0;
    while (row < imageHeight) {
        if (canvas.y >= canvas.height) {
            if (!canvas.writer->newPage()) {
                warnCannotAppend(imagePath);
                return false;
            }
            canvas.y = 0;
        }
        const qreal space = canvas.height - canvas.y;
        const qreal rest = imageHeight - row;
        const qreal scaledRest = rest * scale;
        if (space + FitTolerance >= scaledRest) {
            const qreal height = qMin(scaledRest, space);
            canvas.painter->drawImage(QRectF(0, canvas.y, canvas.width, height), image,
                                      QRectF(0, row, imageWidth, rest));
            canvas.y += height;
            row = imageHeight;
        } else {
            const qreal rows = space / scale;
            canvas.painter->drawImage(QRectF(0, canvas.y, canvas.width, space), image,
                                      QRectF(0, row, imageWidth, rows));
            row += rows;
            canvas.y = canvas.height;
        }
    }
    return true;
}

// An earlier PDF of the same name is replaced in one step, never truncated first.
bool PageshotSplitter::publish(const QString &stagedPath, const QString &path)
{
    std::error_code error;
    std::filesystem::rename(QFile::encodeName(stagedPath).toStdString(),
                            QFile::encodeName(path).toStdString(), error);
    if (!error)
        return true;
    qWarning().noquote() << "Cannot publish pageshot PDF:" << path
                         << QString::fromStdString(error.message());
    return false;
}
