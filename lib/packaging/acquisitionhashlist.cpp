#include "session/acquisition.h"

#include "foundation/timestamp.h"
#include "archive/archiverecoveryreport.h"
#include "session/fileinfo.h"
#include "session/hashinfo.h"
#include "packaging/packagingfiles.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextStream>

namespace {

const QString timeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz");
const QString lineEnd = QStringLiteral("\n");

const QStringList header = {
    QStringLiteral("Full Path & Filename"),
    QStringLiteral("Created Time UTC"),
    QStringLiteral("Last Modified Time UTC"),
    QStringLiteral("File Size Bytes"),
    QStringLiteral("Acquisition Hash Timestamp UTC"),
    QStringLiteral("SHA2-256 At The Time Of Acquisition (from DB)"),
    QStringLiteral("SHA3-256 At The Time Of Acquisition (from DB)"),
    QStringLiteral("MD5 At The Time Of Acquisition (from DB)"),
};

// The listed files, without the list itself and, with a report, without the
// report's local copy, which both change after the list is written.
QStringList listedFiles(const QString &path, const QDir &folder, bool recursive,
                        bool withReport)
{
    QStringList files;
    collectFiles(folder, QString(), recursive, isTemporaryDomainPath, files);
    const QString self = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QString report = folder.absoluteFilePath(acquisitionPackagingErrorsFileName());
    files.removeIf([&](const QString &file) {
        const QString clean = QDir::cleanPath(file);
        return clean == self || (withReport && clean == report);
    });
    return files;
}

// Only the leading folder is cut: the same text deeper in the path is a real
// part of the file's name.
QString listedName(const QString &file, const QString &folderPath)
{
    const QString prefix =
        folderPath.endsWith(QLatin1Char('/')) ? folderPath.chopped(1) : folderPath;
    return file.startsWith(prefix + QLatin1Char('/')) ? file.mid(prefix.size()) : file;
}

QString hashLine(const QFileInfo &file, const QString &folderPath, const HashInfo &hashes)
{
    return QStringList{
        listedName(file.absoluteFilePath(), folderPath),
        file.fileTime(QFileDevice::FileBirthTime).toUTC().toString(timeFormat),
        file.fileTime(QFileDevice::FileModificationTime).toUTC().toString(timeFormat),
        QString::number(file.size()),
        TimeStamp::ForGUI(QDateTime::currentDateTimeUtc()),
        hashes.sha2_256(),
        hashes.sha3_256(),
        hashes.md5(),
    }.join(QLatin1Char('\t'));
}

void writeLines(QTextStream &out, const QStringList &files, const QString &folderPath,
                const Acquisition::HashListProgress &progress, ArchiveRecoveryReport *report)
{
    const qint64 count = files.size();
    for (qint64 i = 0; i < count; ++i) {
        if (progress)
            progress(int(i * 100 / count));
        const QFileInfo file(files.at(i));
        HashInfo hashes;
        hashes.load(file);
        if (report && hashes.sha2_256().isEmpty())
            report->addIssue(
                QStringLiteral("hashing"), file.absoluteFilePath(),
                QStringLiteral("File could not be read completely; no file hash was produced."),
                QStringLiteral("hash-unavailable"));
        out << hashLine(file, folderPath, hashes) << lineEnd;
    }
}

// A finalised acquisition's list lies in its archive; its folder may already be
// cleaned, so a new list would describe less than the archive holds.
bool refusesFinalisedAcquisition(const QString &path, const QDir &folder)
{
    if (!folder.dirName().startsWith(Acquisition::Prefix)
        || !QFileInfo::exists(folder.absolutePath() + FileInfo::SummarySuffix))
        return false;
    qCritical() << "Acquisition::CreateHashList refused: the acquisition is finalised and its "
                   "archived hash list is kept"
                << path;
    return true;
}

} // namespace

bool Acquisition::TryCreateHashList(const QString &path, const bool &recursive,
                                    const HashListProgress &progress,
                                    ArchiveRecoveryReport *report)
{
    const QDir folder = QFileInfo(path).dir();
    if (refusesFinalisedAcquisition(path, folder))
        return false;
    const QStringList files = listedFiles(path, folder, recursive, report != nullptr);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        qCritical() << "Acquisition::CreateHashList could not open output" << path
                    << file.errorString();
        return false;
    }
    QTextStream out(&file);
    out << header.join(QLatin1Char('\t')) << lineEnd;
    writeLines(out, files, QDir::cleanPath(folder.absolutePath()), progress, report);
    out.flush();
    if (out.status() != QTextStream::Ok || file.error() != QFileDevice::NoError) {
        qCritical() << "Acquisition::CreateHashList could not write output" << path
                    << file.errorString();
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        qCritical() << "Acquisition::CreateHashList could not publish output" << path
                    << file.errorString();
        return false;
    }
    return true;
}

void Acquisition::CreateHashList(const QString &path, const bool &recursive,
                                 const HashListProgress &progress)
{
    TryCreateHashList(path, recursive, progress, nullptr);
}
