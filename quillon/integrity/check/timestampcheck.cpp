#include "integrity/check/timestampcheck.h"

#include "rulepackage/packagefiles.h"
#include "timestamping/ts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace IntegrityCheck {

namespace {

const QString StampMessage = QStringLiteral("RFC 3161");

bool isStampFile(const QFileInfo &info)
{
    return info.isFile() && !isLinkOrJunction(info) && info.size() > 0;
}

bool copyInto(const QString &source, const QString &target)
{
    return isStampFile(QFileInfo(source)) && QFile::copy(source, target);
}

} // namespace

QString checkSummaryStamp(const QString &summaryPath, const QString &folder, Record &record)
{
    const QString query = summaryPath + QStringLiteral(".tsq");
    const QString reply = summaryPath + QStringLiteral(".tsr");
    const bool hasQuery = isStampFile(QFileInfo(query));
    const bool hasReply = isStampFile(QFileInfo(reply));
    if (!hasQuery && !hasReply && !QFileInfo::exists(query) && !QFileInfo::exists(reply)) {
        record.addIssue(Incomplete, QStringLiteral("missing-hash"), summaryPath, StampMessage);
        return {};
    }
    if (!hasQuery || !hasReply) {
        record.addIssue(Altered, QStringLiteral("missing-file"), hasQuery ? reply : query,
                        QString());
        return {};
    }
    const QString copy = QDir(folder).filePath(QFileInfo(summaryPath).fileName());
    if (!QDir().mkpath(folder) || !copyInto(summaryPath, copy)
        || !copyInto(query, copy + QStringLiteral(".tsq"))
        || !copyInto(reply, copy + QStringLiteral(".tsr"))) {
        record.addIssue(Incomplete, QStringLiteral("write-error"), folder, QString());
        return {};
    }
    if (!TS::validateTS(copy, copy + QStringLiteral(".tsq"), copy + QStringLiteral(".tsr"))) {
        record.addIssue(Altered, QStringLiteral("hash-mismatch"), reply, StampMessage);
        return {};
    }
    return copy;
}

} // namespace IntegrityCheck
