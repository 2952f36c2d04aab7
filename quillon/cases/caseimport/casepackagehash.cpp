/*
 * Checks an unpacked case package by its summary: the summary's MD5 values must fit the archive
 * and the report, and a complete time-stamp pair must validate against the summary itself. The
 * checks run from cheap to costly, and the first failure is logged and ends the run with false.
 */
#include "cases/caseimport/casepackagehash.h"

#include "foundation/filesystemutil.h"
#include "foundation/hash.h"
#include "timestamping/ts.h"

#include <QDebug>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

namespace {

bool isFilled(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() && info.size() > 0;
}

// A missing hash in the summary reads as an empty string. The comparison is exact, so the letter
// case of the hex digits counts.
bool md5Matches(const QString &file, const QJsonObject &information)
{
    return Hash::FileChecksum(file, QCryptographicHash::Md5)
           == information.value(QStringLiteral("MD5 HASH")).toString();
}

} // namespace

bool checkHash(const QString &summary, const QString &report, const QString &archive,
               const QString &tsq, const QString &tsr)
{
    qDebug().noquote() << "checkHash" << summary;
    if (!isFilled(summary) || !isFilled(archive)) {
        qCritical().noquote() << "checkHash required file missing" << summary << archive;
        return false;
    }
    QJsonParseError parse;
    const QJsonDocument document =
        QJsonDocument::fromJson(FileSystemUtil::readFile(summary), &parse);
    if (parse.error != QJsonParseError::NoError || !document.isObject()) {
        qCritical().noquote() << "checkHash invalid summary json" << parse.errorString();
        return false;
    }
    const QJsonObject fileInformation =
        document.object().value(QStringLiteral("File information")).toObject();
    const QJsonObject reportInformation =
        document.object().value(QStringLiteral("Report information")).toObject();
    // True when just one of the two is there: a report without its section, or a section without
    // its report. With both absent it compares true with true, and the check goes on.
    if (fileInformation.isEmpty() || reportInformation.isEmpty() != !QFileInfo::exists(report)) {
        qCritical().noquote() << "checkHash missing file or report information" << report;
        return false;
    }
    if (!md5Matches(archive, fileInformation)) {
        qCritical().noquote() << "archive MD5 HASH not match";
        return false;
    }
    if (!reportInformation.isEmpty() && !md5Matches(report, reportInformation)) {
        qCritical().noquote() << "report MD5 HASH not match";
        return false;
    }
    // No time stamp is acceptable, but half a pair is not: a request without its response, or the
    // reverse, fails.
    switch (TS::timestampArtifactPairState(tsq, tsr)) {
    case TimestampArtifactPairState::Absent:
        return true;
    case TimestampArtifactPairState::Complete:
        if (TS::validateOptionalTS(summary, tsq, tsr))
            return true;
        qCritical().noquote() << "validateTS fail";
        return false;
    case TimestampArtifactPairState::Inconsistent:
        break;
    }
    qCritical().noquote() << "Incomplete optional FreeTSA timestamp pair" << tsq << tsr;
    return false;
}
