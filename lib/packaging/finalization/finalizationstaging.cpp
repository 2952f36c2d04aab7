#include "packaging/finalization/finalizationstaging.h"

#include "session/actionaudit.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

namespace {

const QString uniqueSuffix = QStringLiteral("XXXXXX");

QString stagingPrefix(const QString &acquisitionName)
{
    return QStringLiteral(".acquisition-finalize-") + acquisitionName + QLatin1Char('-');
}

} // namespace

QString finalizationStagingTemplate(const QString &reportFolder, const QString &acquisitionName)
{
    return reportFolder + QLatin1Char('/') + stagingPrefix(acquisitionName) + uniqueSuffix;
}

void removeStaleFinalizationStaging(const QString &reportFolder, const QString &acquisitionName)
{
    const QString prefix = stagingPrefix(acquisitionName);
    // "?" is any one character, so the listing holds only names of the right length.
    const QFileInfoList entries = QDir(reportFolder).entryInfoList(
        {prefix + QString(uniqueSuffix.size(), QLatin1Char('?'))},
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot
            | QDir::CaseSensitive);
    for (const QFileInfo &entry : entries) {
        if (entry.isSymLink() || !entry.isDir() || !entry.fileName().startsWith(prefix))
            continue;
        if (!removeStorageArtifact(entry.absoluteFilePath(),
                                   QStringLiteral("stale_finalization_staging_cleanup"), true,
                                   QStringLiteral("program")))
            qWarning().noquote() << "Acquisition::Finalize could not remove a stale staging folder"
                                 << entry.absoluteFilePath();
    }
}
