/*
 * Recovers an archive's original name from the summary beside it. The checks on suffix, file type
 * and location come first, so the JSON is read last and just for a pair that passed them.
 */
#include "review/files/securearchivename.h"

#include "foundation/pathidentity.h"

#include "report/summaryjsonreader.h"
#include "session/fileinfo.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonObject>

namespace {

bool isPlainFileInside(const QFileInfo &file, const QString &root)
{
    return file.isFile() && !file.isSymLink() && isPathInsideRoot(file.filePath(), root);
}

QJsonObject fileInformationOf(const QString &summaryPath)
{
    QFile summary(summaryPath);
    if (!summary.open(QIODevice::ReadOnly))
        return {};
    return SummaryJsonReader(&summary).readObjectAt({QStringLiteral("File information")});
}

} // namespace

QString secureArchiveOriginalName(const QString &path, const QString &root)
{
    if (path.isEmpty())
        return {};
    const QFileInfo archive(path);
    if (archive.suffix().compare(QLatin1String("7z"), Qt::CaseInsensitive) != 0
        || !isPlainFileInside(archive, root))
        return {};
    const QFileInfo summary(path + FileInfo::SummarySuffix);
    if (!isPlainFileInside(summary, root))
        return {};
    const QJsonObject information = fileInformationOf(summary.filePath());
    const QString name = archive.fileName();
    // Both entries must equal the name on disk, letter case included, so a renamed archive gives
    // no original name. A missing key or a summary that could not be opened reads as an empty
    // string and fails here too.
    if (information.value(QStringLiteral("Secure Archive Name")).toString() != name
        || information.value(QStringLiteral("File Name")).toString() != name)
        return {};
    return information.value(QStringLiteral("Original File Name")).toString();
}
