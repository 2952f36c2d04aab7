#include "foundation/pageshotsplitter.h"

#include "foundation/a4striplayout.h"
#include "foundation/checkedpdffile.h"

#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPdfWriter>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include <unistd.h>

namespace {

void warnCannotAppend(const QString &imagePath)
{
    qWarning().noquote() << "Cannot append pageshot to PDF:" << imagePath;
}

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

// All strips in path order, then cut into batches: the strip names carry a
// zero-padded index, so each PDF holds a run of consecutive strips and the
// PDFs follow each other as the page did.
QList<PageshotSplitter::Group> PageshotSplitter::collectGroups() const
{
    QStringList paths;
    // Links are left out: only strips that really lie below the folder count.
    QDirIterator files(m_folder, {QStringLiteral("*Pageshot*.png")},
                       QDir::Files | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (files.hasNext())
        paths.append(files.next());
    paths.sort();
    paths.removeDuplicates();
    QList<Group> groups;
    for (qsizetype start = 0; start < paths.size(); start += BatchSize) {
        Group group;
        group.images = paths.mid(start, BatchSize);
        group.endIndex = int(start + group.images.size());
        groups.append(group);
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
    A4StripLayout layout(writer);
    for (const QString &imagePath : group.images) {
        if (!layout.append(QImage(imagePath))) {
            warnCannotAppend(imagePath);
            return false;
        }
    }
    if (!layout.finish() || !file.complete() || !file.flush() || ::fsync(file.handle()) != 0) {
        qWarning().noquote() << "Cannot finish pageshot PDF:" << stagedPath << file.errorString();
        return false;
    }
    file.close();
    return publish(stagedPath, path);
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
