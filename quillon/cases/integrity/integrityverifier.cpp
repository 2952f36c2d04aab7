/*
 * Runs the check on the global thread pool and carries its reports back to the object's own
 * thread. The worker's callbacks write into a shared PendingUpdates under its mutex, and a timer
 * drains that into the properties, the log and the table. When the future finishes, one last drain
 * comes before the final records, the outcome and the merge into the status file; only then does
 * busy drop and finished go out. The static helpers turn records and codes into the words and
 * texts shown.
 */
#include "cases/integrity/integrityverifier.h"

#include "cases/integrity/check/integrityrun.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QMutexLocker>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

#include <unicode/uchar.h>
#include <unicode/ustring.h>

namespace {

using namespace IntegrityCheck;

// Keeps a log entry on one line: a line break inside a file name or message becomes the two
// visible characters "\n" instead of starting what looks like a new entry.
QString oneLine(QString text)
{
    return text.replace(QLatin1Char('\r'), QLatin1String("\\r"))
        .replace(QLatin1Char('\n'), QLatin1String("\\n"))
        .replace(QLatin1Char('\t'), QLatin1String("\\t"));
}

// A check the cancel cut short, with nothing else found, reads as cancelled: its record
// tells only that it did not finish.
QString stateWord(const Record &record)
{
    // The count must be exactly 1: a cancelled check that also found something else has 2 issues
    // and stays "incomplete".
    if (record.state == Incomplete && record.issueCount == 1
        && record.details.value(0).code == QLatin1String("cancelled"))
        return QStringLiteral("cancelled");
    switch (record.state) {
    case Incomplete:
        return QStringLiteral("incomplete");
    case Altered:
        return QStringLiteral("altered");
    default:
        return QStringLiteral("verified");
    }
}

// Full folding: "ß" becomes "ss", as "SS" does.
QString caseFolded(const QString &text)
{
    // The casts below treat QString's UTF-16 units as ICU's UChar, which works only while both
    // have the same width.
    static_assert(sizeof(UChar) == sizeof(char16_t));
    const auto *source = reinterpret_cast<const UChar *>(text.utf16());
    // A character folds to at most three.
    QString folded(text.size() * 3, Qt::Uninitialized);
    // ICU functions do nothing when handed a failure code, so this has to start as U_ZERO_ERROR.
    UErrorCode error = U_ZERO_ERROR;
    const int32_t length = u_strFoldCase(reinterpret_cast<UChar *>(folded.data()),
                                         int32_t(folded.size()), source, int32_t(text.size()),
                                         U_FOLD_CASE_DEFAULT, &error);
    if (U_FAILURE(error)) {
        qWarning() << "Case folding failed:" << u_errorName(error);
        return text.toCaseFolded();
    }
    // Cuts the unused rest of the buffer: "Straße" has 6 units, gets room for 18 and folds to the
    // 7 of "strasse".
    folded.truncate(length);
    return folded;
}

} // namespace

// Members are initialized in declaration order, so m_statusFile must stay declared before
// m_status, which is read through it.
IntegrityVerifier::IntegrityVerifier(const QString &statusFile, QObject *parent)
    : QObject(parent)
    , m_statusFile(statusFile)
    , m_status(m_statusFile.read())
{
    m_flushTimer.setInterval(100);
    connect(&m_flushTimer, &QTimer::timeout, this, &IntegrityVerifier::flushPendingUpdates);
    connect(&m_watcher, &QFutureWatcher<Result>::finished, this,
            &IntegrityVerifier::handleCheckFinished);
}

IntegrityVerifier::~IntegrityVerifier()
{
    if (m_cancel)
        m_cancel->store(true);
    // Disconnected before the wait, so that handleCheckFinished cannot run on an object being torn
    // down.
    m_watcher.disconnect(this);
    m_watcher.waitForFinished();
}

// Clears what belongs to a single run. m_status stays, since it holds the verdicts of earlier runs
// as well.
void IntegrityVerifier::resetState(const Request &request)
{
    m_request = request;
    m_table.resetFromRequest(request);
    m_results.clear();
    m_warning.clear();
    m_outcome.clear();
    m_currentFile.clear();
    m_logText.clear();
    m_progress = 0;
    m_acquisitionId.clear();
    m_acquisitionIndex = 0;
    m_acquisitionCount = int(request.acquisitions.size());
    m_completedAcquisitions = 0;
}

bool IntegrityVerifier::start(const Request &request)
{
    if (m_busy)
        return false;
    resetState(request);
    // Each run gets its own flag and buffer, so neither a cancel nor a report meant for an earlier
    // run can reach this one.
    auto cancel = std::make_shared<CancelFlag>(false);
    auto pending = std::make_shared<PendingUpdates>();
    // A flush copies every field of the buffer, so without this the count would drop to 0 until
    // the first acquisition report.
    pending->acquisitionCount = m_acquisitionCount;
    m_cancel = cancel;
    m_pending = pending;
    // Set before the signals go out: a slot that calls start again is refused.
    m_busy = true;
    emit logReset();
    emit busyChanged();
    emit progressChanged();
    m_flushTimer.start();
    const bool wholeCase = request.wholeCase;
    LogCallback log;
    // A whole-case run collects no log lines; its log stays empty.
    if (!wholeCase) {
        log = [pending](const QString &id, const QString &label, Status level, const QString &code,
                        const QString &message) {
            // Formatted before the lock is taken, so the main thread waits only for the append.
            const QString line = formatLogLine(id, label, level, code, message);
            QMutexLocker locker(&pending->mutex);
            pending->logLines << line;
        };
    }
    const ProgressCallback progress = [pending, wholeCase](const QString &id, const QString &file,
                                                           int percent) {
        QMutexLocker locker(&pending->mutex);
        pending->currentFile = id + QLatin1Char('\n') + file;
        // A whole-case run measures progress in completed acquisitions, set below; a percentage
        // from here would overwrite that figure.
        if (!wholeCase)
            pending->progress = qBound(0, percent, 100);
        pending->changed = true;
    };
    const AcquisitionProgressCallback acquisitionProgress =
        [pending, wholeCase](const AcquisitionProgress &report) {
            QMutexLocker locker(&pending->mutex);
            pending->acquisitionId = report.acquisitionId;
            pending->acquisitionIndex = report.acquisitionIndex;
            pending->acquisitionCount = report.acquisitionCount;
            pending->completedAcquisitions = report.completedAcquisitions;
            // Integer division rounds down: 3 of 8 completed gives 37. A count of 0 gives 0 rather
            // than a division by zero.
            if (wholeCase)
                pending->progress = report.acquisitionCount > 0
                                        ? report.completedAcquisitions * 100
                                              / report.acquisitionCount
                                        : 0;
            pending->changed = true;
        };
    const RecordCallback records = [pending](const Record &record) {
        QMutexLocker locker(&pending->mutex);
        pending->records << record;
    };
    // All captures are by value. The worker has its own copy of the request and shares ownership
    // of the flag and the buffer, so it does not touch this object's members.
    m_watcher.setFuture(QtConcurrent::run(QThreadPool::globalInstance(), [=]() {
        return IntegrityCheck::run(request, *cancel, progress, log, acquisitionProgress, records);
    }));
    return true;
}

// Only raises the flag and returns. The run stays busy until the worker ends, and its result then
// takes the usual way through handleCheckFinished.
void IntegrityVerifier::cancel()
{
    if (m_cancel)
        m_cancel->store(true);
}

void IntegrityVerifier::flushPendingUpdates()
{
    if (!m_pending)
        return;
    QStringList lines;
    QList<Record> records;
    bool changed = false;
    {
        // The lists are swapped out and the fields copied under the lock; table updates and
        // signals follow after its release, so slots cannot hold up the worker.
        QMutexLocker locker(&m_pending->mutex);
        lines.swap(m_pending->logLines);
        records.swap(m_pending->records);
        changed = m_pending->changed;
        m_pending->changed = false;
        m_currentFile = m_pending->currentFile;
        m_progress = m_pending->progress;
        m_acquisitionId = m_pending->acquisitionId;
        m_acquisitionIndex = m_pending->acquisitionIndex;
        m_acquisitionCount = m_pending->acquisitionCount;
        m_completedAcquisitions = m_pending->completedAcquisitions;
    }
    for (const Record &record : std::as_const(records))
        m_table.applyResult(resultMap(record));
    // Before the first report both are 0 and nothing is marked. Index 3 with 2 completed marks
    // that acquisition's row as checking; with 3 completed it is over and the row is left alone.
    if (m_completedAcquisitions < m_acquisitionIndex)
        m_table.markChecking(m_acquisitionId);
    if (changed)
        emit progressChanged();
    if (lines.isEmpty())
        return;
    // Listeners get the new lines as one text without a leading break; the separator goes only
    // into the stored log.
    const QString text = lines.join(QLatin1Char('\n'));
    if (!m_logText.isEmpty())
        m_logText += QLatin1Char('\n');
    m_logText += text;
    emit logAppended(text);
}

void IntegrityVerifier::recordStatus(const QString &id, bool altered, QJsonObject *updates)
{
    const QJsonObject entry{
        {"altered", altered},
        {"checkedAt", QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)}};
    const QString key = statusKey(m_request.caseDirectory, id);
    // The copy in memory changes even if the save fails later, so isAltered answers with the new
    // verdict for this session. The updates hold just this run's entries, and the save merges
    // those alone.
    m_status.insert(key, entry);
    updates->insert(key, entry);
}

void IntegrityVerifier::addWarning(const QString &text)
{
    if (!m_warning.isEmpty())
        m_warning += QLatin1Char('\n');
    m_warning += text;
    qCritical().noquote() << m_warning;
}

void IntegrityVerifier::handleCheckFinished()
{
    m_flushTimer.stop();
    // Fetches what the worker left since the last tick; with the timer stopped, the last log lines
    // would otherwise be lost.
    flushPendingUpdates();
    const Result result = m_watcher.result();
    m_outcome = outcomeOf(result);
    QJsonObject updates;
    for (const Record &record : result.records) {
        const QVariantMap map = resultMap(record);
        const QString state = map.value("state").toString();
        for (const Detail &detail : record.details)
            qWarning().noquote() << "Integrity verification" << record.id << detail.code
                                 << detail.path << detail.message;
        m_results << map;
        m_table.applyResult(map);
        // "altered" is stored in any case, "verified" only when the run left no temporary files.
        // An incomplete or cancelled check stores nothing, so the package's earlier verdict
        // stands.
        if (state == QLatin1String("altered")
            || (state == QLatin1String("verified") && result.leftoverTemporaryDirectory.isEmpty()))
            recordStatus(record.id, state == QLatin1String("altered"), &updates);
    }
    // Comes after the records, so only rows for which no record settled the state are still open
    // here.
    m_table.finishPendingRows(result.cancelled);
    if (!result.leftoverTemporaryDirectory.isEmpty()) {
        addWarning(tr("Temporary verification files could not be deleted: %1")
                       .arg(result.leftoverTemporaryDirectory));
    }
    if (!updates.isEmpty() && !m_statusFile.save(updates))
        addWarning(tr("The integrity status could not be saved. The result is available for "
                      "this session only."));
    // The request stays readable through lastRequest() after the run, so the password is taken out
    // of it.
    m_request.password.clear();
    // Cleared before the signals, so a slot connected to finished can start the next run.
    m_busy = false;
    emit busyChanged();
    emit finished();
}

QString IntegrityVerifier::outcomeOf(const Result &result)
{
    QString outcome = result.cancelled ? QStringLiteral("cancelled") : QStringLiteral("verified");
    // With no records nothing was verified, so the starting word "verified" must not stand.
    if (result.records.isEmpty() && !result.cancelled)
        outcome = QStringLiteral("incomplete");
    // Records in the order verified, incomplete, altered take the word from "verified" through
    // "incomplete" to "altered". A later incomplete record cannot lower it, as it replaces only
    // "verified".
    for (const Record &record : result.records) {
        if (record.state == Altered)
            outcome = QStringLiteral("altered");
        else if (record.state == Incomplete && outcome == QLatin1String("verified"))
            outcome = QStringLiteral("incomplete");
    }
    // Files of the run left behind: a clean verdict cannot stand.
    if (!result.leftoverTemporaryDirectory.isEmpty() && outcome == QLatin1String("verified"))
        outcome = QStringLiteral("incomplete");
    return outcome;
}

bool IntegrityVerifier::isAltered(const QString &caseDirectory, const QString &id) const
{
    // A missing key yields an undefined value, which turns into an empty object and then into
    // false.
    return m_status.value(statusKey(caseDirectory, id)).toObject().value("altered").toBool();
}

QString IntegrityVerifier::statusKey(const QString &caseDirectory, const QString &id)
{
    // Makes "/cases/a/../b/" and "/cases/b" equal. Links are not resolved, so the folder need not
    // exist.
    const QString folder = QDir::cleanPath(QFileInfo(caseDirectory).absoluteFilePath());
    // The line break keeps folder and id apart, so that "ab" with "c" differs from "a" with "bc".
    // Building this text in another way changes the keys, and verdicts already stored would no
    // longer be found.
    const QByteArray text = (caseFolded(folder) + QLatin1Char('\n') + id).toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex());
}

// A code without an entry reads as an extraction failure, so a new code needs its text here. The
// table holds the source texts and tr runs at each call, so the language in use at that moment
// applies.
QString IntegrityVerifier::issueText(const QString &code)
{
    static const QHash<QString, const char *> texts{
        {"missing-file", QT_TR_NOOP("Missing or invalid file")},
        {"size-mismatch", QT_TR_NOOP("File size mismatch (recorded / actual)")},
        {"hash-mismatch", QT_TR_NOOP("Hash mismatch (recorded / actual)")},
        {"missing-hash", QT_TR_NOOP("Original hash unavailable")},
        {"not-timestamped", QT_TR_NOOP("Not time-stamped")},
        {"missing-manifest", QT_TR_NOOP("Hash list unavailable")},
        {"invalid-manifest", QT_TR_NOOP("Invalid hash list")},
        {"unrecorded-file", QT_TR_NOOP("File not recorded in the hash list")},
        {"unsafe-archive", QT_TR_NOOP("Unsafe or duplicate archive entry")},
        {"password", QT_TR_NOOP("A valid archive password is required")},
        {"space-error", QT_TR_NOOP("Not enough temporary disk space")},
        {"write-error", QT_TR_NOOP("Cannot create temporary verification files")},
        {"read-error", QT_TR_NOOP("File could not be read")},
        {"changed-during-check", QT_TR_NOOP("File changed during verification")},
        {"cancelled", QT_TR_NOOP("Verification cancelled")}};
    return tr(texts.value(code, QT_TR_NOOP("Archive could not be extracted")));
}

QVariantMap IntegrityVerifier::resultMap(const Record &record)
{
    QStringList lines;
    for (const Detail &detail : record.details) {
        QString line = issueText(detail.code);
        if (!detail.path.isEmpty())
            line += QStringLiteral(": ") + detail.path;
        if (!detail.message.isEmpty())
            line += QLatin1Char('\n') + detail.message;
        lines << line;
    }
    // A record can count more issues than it keeps details: 120 issues with 100 details add
    // "Additional issues: 20".
    if (record.details.size() < record.issueCount)
        lines << tr("Additional issues: %1").arg(record.issueCount - record.details.size());
    return {{"id", record.id},
            {"state", stateWord(record)},
            {"checkedFiles", record.checkedFiles},
            {"details", lines.join(QLatin1Char('\n'))}};
}

// Builds "[status] id / label | step: message", leaving out an empty label or message. Id "A1",
// label "disk" and code "checking-archive" without a message give "[Checking...] A1 / disk | ZIP"
// when untranslated.
QString IntegrityVerifier::formatLogLine(const QString &recordId, const QString &label,
                                         Status level, const QString &code, const QString &message)
{
    QString status;
    // The code is tested before the level: a step that has just begun or was cancelled must not
    // show the verdict its level would give.
    if (code.startsWith(QLatin1String("checking-")))
        status = QCoreApplication::translate("QuillonController", "Checking...");
    else if (code == QLatin1String("cancelled"))
        status = QCoreApplication::translate("IntegrityDialog", "Cancelled");
    else if (level == Verified)
        status = QCoreApplication::translate("IntegrityDialog", "Verified");
    else if (level == Altered)
        status = QCoreApplication::translate("IntegrityDialog", "Altered");
    else
        status = QCoreApplication::translate("IntegrityDialog", "Incomplete");
    QString step;
    if (code == QLatin1String("hashes") || code == QLatin1String("checking-hash"))
        step = QStringLiteral("SHA2-256 / SHA3-256 / MD5");
    else if (code == QLatin1String("archive-entry"))
        step = QStringLiteral("ZIP / ") + QCoreApplication::translate("AcquisitionTable", "Size");
    else if (code == QLatin1String("checking-archive"))
        step = QStringLiteral("ZIP");
    else
        step = issueText(code);
    QString line = QLatin1Char('[') + status + QStringLiteral("] ") + oneLine(recordId);
    if (!label.isEmpty())
        line += QStringLiteral(" / ") + oneLine(label);
    line += QStringLiteral(" | ") + step;
    if (!message.isEmpty())
        line += QStringLiteral(": ") + oneLine(message);
    return line;
}
