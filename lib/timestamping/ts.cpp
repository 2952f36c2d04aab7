/*
 * Makes, validates and discards the query and response files of a time-stamp. doTS() runs a
 * request, requires a complete pair on disk, validates it and discards the artifacts if any of
 * this fails. Validation has two stages: openssl checks the response against the stored query and
 * the certificates, then a query regenerated from the data must equal the stored one byte for
 * byte. The state of a pair is read afresh from the disk whenever it is needed.
 */
#include "ts.h"

#include "foundation/filesystemutil.h"
#include "timestamping/timestamprequest.h"
#include "timestamping/timestamptool.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

QString TS::OpensslProgram = QStringLiteral("openssl");

namespace {

const QString TextSuffix = QStringLiteral("_text");
const QString ValidateSuffix = QStringLiteral("_validate");

bool cancelled(const TimestampRequestOptions &options)
{
    return options.cancelRequested && options.cancelRequested();
}

// The tool runs in its own folder, where relative names would point elsewhere.
QString absolute(const QString &path)
{
    return QFileInfo(path).absoluteFilePath();
}

} // namespace

TimestampRequestTiming TS::doTSWithTiming(const QString &data, const QString &query,
                                          const QString &response,
                                          const TimestampRequestOptions &options)
{
    return TimestampRequest(data, query, response, options).run();
}

TimestampRequestTiming TS::doTSWithTiming(const QString &data, const QString &query,
                                          const QString &response)
{
    return doTSWithTiming(data, query, response, TimestampRequestOptions());
}

bool TS::doTS(const QString &data, const QString &query, const QString &response,
              const TimestampRequestOptions &options, QString *reason)
{
    const TimestampRequestTiming timing = doTSWithTiming(data, query, response, options);
    // The flags tell what the request did; the pair state tells what lies on disk now. Both must
    // agree before openssl is started for validation.
    const bool answered =
        timing.queryCreated && timing.httpSucceeded && timing.responseWritten
        && timestampArtifactPairState(query, response) == TimestampArtifactPairState::Complete;
    if (answered && validateTS(data, query, response, options))
        return true;
    // This also takes away a complete pair whose validation failed or was cancelled.
    if (!discardTimestampArtifacts(query, response))
        qWarning() << "Could not discard incomplete timestamp artifacts" << query << response;
    if (reason)
        *reason = !answered ? timing.reason : QStringLiteral("the authority's answer did not verify");
    return false;
}

bool TS::doTS(const QString &data, const QString &query, const QString &response,
              QString *reason)
{
    return doTS(data, query, response, TimestampRequestOptions(), reason);
}

bool TS::validateTS(const QString &data, const QString &query, const QString &response,
                    const TimestampRequestOptions &options)
{
    // With an empty query the scratch name would be a bare "_validate" in the current directory,
    // and the removal below would hit that file.
    if (query.isEmpty() || response.isEmpty())
        return false;
    const QString scratch = query + ValidateSuffix;
    bool verified = false;
    // A leftover scratch file must go first, so that the later comparison cannot read an old
    // query. The && order means that openssl is not started when any of these conditions fails.
    if (TimestampTool::removeIfPresent(scratch) && !cancelled(options)
        && TimestampTool::isNonEmptyFile(data)
        && timestampArtifactPairState(query, response) == TimestampArtifactPairState::Complete)
        verified = verify(data, query, response, scratch, options);
    // Runs whether or not verification took place. A scratch file that cannot be removed turns
    // even a verified pair into false.
    if (!TimestampTool::removeIfPresent(scratch))
        return false;
    // Asked once more, so a cancel that comes after the last openssl run still gives false.
    return verified && !cancelled(options);
}

bool TS::validateTS(const QString &data, const QString &query, const QString &response)
{
    return validateTS(data, query, response, TimestampRequestOptions());
}

bool TS::validateOptionalTS(const QString &data, const QString &query, const QString &response)
{
    // A lone query without its response is Inconsistent and fails, while having neither file
    // passes.
    switch (timestampArtifactPairState(query, response)) {
    case TimestampArtifactPairState::Absent:
        return true;
    case TimestampArtifactPairState::Complete:
        return validateTS(data, query, response);
    case TimestampArtifactPairState::Inconsistent:
        break;
    }
    return false;
}

bool TS::discardTimestampArtifacts(const QString &query, const QString &response)
{
    if (query.isEmpty() || response.isEmpty())
        return false;
    bool removed = true;
    // The removal stands left of && so that it still runs after an earlier one failed; the other
    // way round, the first failure would leave the remaining files in place.
    for (const QString &path : {query, query + TextSuffix, response, query + ValidateSuffix})
        removed = TimestampTool::removeIfPresent(path) && removed;
    return removed;
}

bool TS::isTimestampArtifactPath(const QString &path)
{
    // Judges the name alone, whether or not the file exists: "a.TSQ_text" matches, "a.tsq.bak"
    // does not.
    for (const char *suffix : {".tsq", ".tsq_text", ".tsr", ".tsq_validate"}) {
        if (path.endsWith(QLatin1String(suffix), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

TimestampArtifactPairState TS::timestampArtifactPairState(const QString &query,
                                                          const QString &response)
{
    // A dangling link counts as present, so it makes the pair Inconsistent instead of Absent.
    const auto present = [](const QString &path) {
        const QFileInfo file(path);
        return file.exists() || file.isSymLink();
    };
    // Comes before the test for empty paths, so two empty paths give Absent, not Inconsistent.
    if (!present(query) && !present(response))
        return TimestampArtifactPairState::Absent;
    // The same path given twice would otherwise let one file pass as both query and response.
    if (query.isEmpty() || response.isEmpty() || query == response)
        return TimestampArtifactPairState::Inconsistent;
    if (TimestampTool::isNonEmptyFile(query) && TimestampTool::isNonEmptyFile(response))
        return TimestampArtifactPairState::Complete;
    return TimestampArtifactPairState::Inconsistent;
}

// The CA file the options name, else the tool folder's; the authority's own
// certificate, which the reply carries, may also lie in the folder.
QStringList TS::verifyArguments(const QString &query, const QString &response,
                                const QString &folder, const TimestampRequestOptions &options)
{
    const QDir tools(folder);
    const QString caFile = options.caFile.isEmpty()
                               ? tools.absoluteFilePath(QStringLiteral("cacert.pem"))
                               : absolute(options.caFile);
    QStringList arguments{QStringLiteral("ts"),         QStringLiteral("-verify"),
                          QStringLiteral("-in"),        absolute(response),
                          QStringLiteral("-queryfile"), absolute(query),
                          QStringLiteral("-CAfile"),    caFile};
    // Passed only when it exists, since openssl fails on a certificate file it cannot open.
    // -untrusted certificates help to build the chain but are not trust anchors; those come from
    // -CAfile.
    const QString untrusted = tools.absoluteFilePath(QStringLiteral("tsa.crt"));
    if (QFileInfo::exists(untrusted))
        arguments << QStringLiteral("-untrusted") << untrusted;
    return arguments + TimestampTool::configArguments(folder);
}

// The authority's signature must verify against its certificates, and the
// stored query must be the very query this data file gives today.
bool TS::verify(const QString &data, const QString &query, const QString &response,
                const QString &scratch, const TimestampRequestOptions &options)
{
    // If the program is not found this is empty, run() returns at once with waited false, and
    // verification fails.
    const QString program = TimestampTool::locate(OpensslProgram);
    const QString folder = TimestampTool::directory(options);
    const QStringList arguments = verifyArguments(query, response, folder, options);
    qDebug() << program << arguments;
    const TimestampTool::Run run =
        TimestampTool::run(program, arguments, QString(), options.cancelRequested);
    const QString output = QString::fromUtf8(run.standardOutput);
    qDebug() << "ts verify" << output << QString::fromUtf8(run.standardError);
    // The exit code and the printed verdict must both be good; the verdict is looked for in
    // standard output only.
    if (!run.waited || !run.normalExit || run.exitCode != 0
        || !output.contains(QLatin1String("Verification: OK")))
        return false;

    // queryArguments() leaves out the nonce and fixes SHA-256, so unchanged data gives the same
    // bytes again. With a random nonce the comparison below would fail for an intact file.
    const TimestampTool::Run regenerated = TimestampTool::run(
        program, TimestampTool::queryArguments(absolute(data), absolute(scratch), folder, false),
        QString(), options.cancelRequested);
    // The new query must have been written before the bytes are compared.
    return TimestampTool::succeeded(regenerated, scratch)
           && FileSystemUtil::readFile(query) == FileSystemUtil::readFile(scratch);
}
