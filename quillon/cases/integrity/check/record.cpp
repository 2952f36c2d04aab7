/*
 * Gathers a package's findings in a Record and hands the finished record to the callback and the
 * result.
 */
#include "cases/integrity/check/integritycheck.h"

#include <QDir>
#include <QFileInfo>

namespace IntegrityCheck {

void Record::addIssue(Status level, const QString &code, const QString &path,
                      const QString &message)
{
    // The state only rises, so a later, milder issue cannot hide a worse one.
    state = qMax(state, int(level));
    ++issueCount;
    // Details stop at the limit while issueCount keeps counting, so the two may differ.
    if (details.size() < MaximumDetails)
        details.append({code, path, message});
    logLine(level, code, path, message);
}

void Record::logLine(Status level, const QString &code, const QString &path,
                     const QString &message) const
{
    if (!log)
        return;
    QString label = currentFile;
    if (label.isEmpty())
        label = QDir::isRelativePath(path) ? path : QFileInfo(path).fileName();
    log(id, label, level, code, message);
}

bool RecordSink::publish(Record record)
{
    const bool cancelled = m_cancel.load();
    if (cancelled)
        record.addIssue(Incomplete, QStringLiteral("cancelled"), QString(), QString());
    // Cleared after the last addIssue(), so published copies hold no log callback.
    record.log = {};
    if (m_callback)
        m_callback(record);
    m_result->records.append(record);
    return !cancelled;
}

} // namespace IntegrityCheck
