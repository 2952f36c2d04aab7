/*
 * Digests files and compares them with recorded values, adding each difference to the caller's
 * Record. checkSummary() builds two paths for checkAgainstSummary(), which reads the recorded size
 * and digests from JSON and passes them to checkFile(); that in turn relies on computeDigests()
 * for the actual values. Altered marks content that differs or is missing, while Incomplete marks
 * a comparison that could not be made. Cancellation yields no digests and adds no issue here.
 */
#include "cases/integrity/check/packagedigests.h"

#include "foundation/filedigests.h"
#include "rulepackage/packagefiles.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>

namespace IntegrityCheck {

namespace {

// 64 MiB, or 67108864 bytes; a summary is read into memory whole, so its size is limited first.
constexpr qint64 MaximumSummaryBytes = 64 * 1024 * 1024;
const QStringList CompareOrder{QStringLiteral("MD5"), QStringLiteral("SHA2-256"),
                               QStringLiteral("SHA3-256")};

// Two hex digits stand for one byte: the 16 bytes of MD5 take 32 characters, the 32 bytes of
// either SHA digest take 64.
bool isValidRecordedDigest(const QString &name, const QString &value)
{
    static const QRegularExpression hex(QStringLiteral("^[0-9a-fA-F]+$"));
    const int length = name == QLatin1String("MD5") ? 32 : 64;
    return value.size() == length && hex.match(value).hasMatch();
}

bool isUsableFile(const QFileInfo &info)
{
    // absolutePath() is the parent directory, so the file itself needs its own link test beside
    // that of its ancestors.
    return info.isFile() && !isLinkOrJunction(info)
           && pathHasNoLinkedAncestor(info.absolutePath());
}

void compareDigests(const QString &path, const Digests &computed, const Digests &recorded,
                    Record &record)
{
    // All three names are looked up whatever the record holds, so a missing digest becomes an
    // issue and is not passed over. A record with only a matching MD5 gives two "missing-hash"
    // issues.
    for (const QString &name : CompareOrder) {
        const QString value = recorded.value(name);
        if (!isValidRecordedDigest(name, value))
            record.addIssue(Incomplete, QStringLiteral("missing-hash"), path, name);
        else if (value.compare(computed.value(name), Qt::CaseInsensitive) != 0)
            record.addIssue(Altered, QStringLiteral("hash-mismatch"), path,
                            name + QStringLiteral(": ") + value + QStringLiteral(" / ")
                                + computed.value(name));
    }
}

} // namespace

std::optional<Digests> computeDigests(const QString &path, Record &record,
                                      const CancelFlag &cancel, const ProgressCallback &progress)
{
    // Size and time are taken before reading, to be compared with a second look afterwards.
    const QFileInfo before(path);
    const qint64 size = before.size();
    const QDateTime modified = before.lastModified();
    if (!isUsableFile(before)) {
        record.addIssue(Altered, QStringLiteral("missing-file"), path, QString());
        return std::nullopt;
    }
    if (cancel.load())
        return std::nullopt;
    qint64 bytesRead = 0;
    // No percentage equals -1, so the first value is reported even when it is 0.
    int lastPercent = -1;
    const QString name = before.fileName();
    const FileDigests::Result result =
        FileDigests::ofFile(path, FileDigests::AllAlgorithms, [&](qint64 read) {
            bytesRead = read;
            // An empty file counts as 100, which avoids dividing by zero. With 200 bytes, 50 read
            // gives 25; a file that grows while being read is held at 100.
            const int percent = size < 1 ? 100
                                         : int(std::clamp<qint64>(read * 100 / size, 0, 100));
            if (progress && percent != lastPercent) {
                lastPercent = percent;
                progress(record.id, name, percent);
            }
            // Returning false asks the digest pass to stop, which lets a cancellation take effect
            // in the middle of a large file.
            return !cancel.load();
        });
    // Tested before the error case so that a cancelled pass is not recorded as a read error.
    if (result.stopped)
        return std::nullopt;
    if (!result.ok) {
        record.addIssue(Incomplete, QStringLiteral("read-error"), path, result.error);
        return std::nullopt;
    }
    // A new QFileInfo is needed because the first one may answer from its cache.
    const QFileInfo after(path);
    // The byte count also catches a file whose size was restored after a shorter or longer read;
    // digests of changing content would match no single state of the file.
    if (bytesRead != size || after.size() != size || after.lastModified() != modified) {
        record.addIssue(Incomplete, QStringLiteral("changed-during-check"), path, QString());
        return std::nullopt;
    }
    // Counts only files read to the end without change, whether or not their digests match later.
    ++record.checkedFiles;
    return Digests{{QStringLiteral("SHA2-256"), result.sha2_256},
                   {QStringLiteral("SHA3-256"), result.sha3_256},
                   {QStringLiteral("MD5"), result.md5}};
}

void checkFile(const QString &path, qint64 recordedSize, const Digests &recorded, Record &record,
               const CancelFlag &cancel, const ProgressCallback &progress, const QString &label)
{
    if (cancel.load())
        return;
    // Restored on the exits below, because the record may be in the middle of another file when
    // this one is checked.
    const QString previous = record.currentFile;
    record.currentFile = label.isEmpty() ? QFileInfo(path).fileName() : label;
    // Compared again after the digests, so a size mismatch also keeps the "hashes" line from being
    // logged as Verified.
    const qint64 issuesBefore = record.issueCount;
    // Only a log line: the Incomplete level leaves the record's state and issue count alone.
    record.logLine(Incomplete, QStringLiteral("checking-hash"), path, QString());
    const QFileInfo info(path);
    if (!info.isFile()) {
        record.addIssue(Altered, QStringLiteral("missing-file"), path, QString());
        record.currentFile = previous;
        return;
    }
    // The digests are still computed after a mismatch. Recorded 1024 against 1000 on disk reads
    // "1024 / 1000", the recorded value first.
    if (recordedSize >= 0 && recordedSize != info.size())
        record.addIssue(Altered, QStringLiteral("size-mismatch"), path,
                        QStringLiteral("%1 / %2").arg(recordedSize).arg(info.size()));
    const std::optional<Digests> computed = computeDigests(path, record, cancel, progress);
    // If there are no digests and no cancellation, computeDigests() has already added the issue,
    // so nothing more is logged.
    if (computed && !cancel.load()) {
        compareDigests(path, *computed, recorded, record);
        if (record.issueCount == issuesBefore)
            record.logLine(Verified, QStringLiteral("hashes"), path, QString());
    } else if (cancel.load()) {
        record.logLine(Incomplete, QStringLiteral("cancelled"), path, QString());
    }
    record.currentFile = previous;
}

void checkSummary(const QString &folder, const QString &name, Record &record,
                  const CancelFlag &cancel, const ProgressCallback &progress)
{
    // For the name "E-7" this compares "E-7-archive.zip" with "E-7-summary.json".
    checkAgainstSummary(QDir(folder).filePath(name + QStringLiteral("-summary.json")),
                        QDir(folder).filePath(name + QStringLiteral("-archive.zip")), record,
                        cancel, progress);
}

void checkAgainstSummary(const QString &summaryPath, const QString &archivePath, Record &record,
                         const CancelFlag &cancel, const ProgressCallback &progress)
{
    QFile summary(summaryPath);
    if (!summary.open(QIODevice::ReadOnly) || summary.size() > MaximumSummaryBytes) {
        record.addIssue(Incomplete, QStringLiteral("missing-hash"), summaryPath, QString());
        return;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(summary.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        record.addIssue(Incomplete, QStringLiteral("invalid-manifest"), summaryPath, QString());
        return;
    }
    // A missing section gives an empty object, which then leads to three "missing-hash" issues and
    // no size check.
    const QJsonObject information = document.object().value("File information").toObject();
    // Going through QVariant accepts the size both as a JSON number and as a string, 2048 or
    // "2048". Anything that does not convert leaves sizeKnown false, and -1 is passed.
    const QVariant sizeValue = information.value("File Size (in bytes)").toVariant();
    bool sizeKnown = false;
    const qint64 size = sizeValue.toLongLong(&sizeKnown);
    const Digests recorded{
        {QStringLiteral("SHA2-256"), information.value("SHA2_256 HASH").toString()},
        {QStringLiteral("SHA3-256"), information.value("SHA3_256 HASH").toString()},
        {QStringLiteral("MD5"), information.value("MD5 HASH").toString()}};
    checkFile(archivePath, sizeKnown ? size : -1, recorded, record, cancel, progress);
}

} // namespace IntegrityCheck
