#include "blockchain.h"

#include "foundation/filesystemutil.h"
#include "foundation/networkutil.h"
#include "foundation/telemetry.h"
#include "foundation/systemvars.h"
#include "timestamping/blockchaininfo.h"
#include "timestamping/blockchainreceipt.h"
#include "timestamping/timedreplywait.h"
#include "timestamping/timestamptool.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QReadWriteLock>

#include <memory>

const QString BlockChain::RawFileSuffix = QStringLiteral("-summary-json-timestamp.json");
const QString BlockChain::DefaultSablonetServiceKey = QStringLiteral("ew5h3nmkvs@7rBpeKza416M");
const QString BlockChain::DefaultServiceKey = QStringLiteral("qbrT4WE8&n?PR*6%");

namespace {

QReadWriteLock keyLock;
QString sablonetKey = BlockChain::DefaultSablonetServiceKey;
QString otherKey = BlockChain::DefaultServiceKey;

// A line break in a value would end the header and start another one.
QByteArray headerValue(const QString &text)
{
    QByteArray value = text.toUtf8();
    for (char &c : value) {
        if (c == '\r' || c == '\n')
            c = ' ';
    }
    return value;
}

void report(Telemetry *telemetry, const QString &context, const QString &content)
{
    if (telemetry)
        telemetry->send(Enums::TelemetryActionTypes::NewTimestamp,
                        QStringLiteral("%1 content %2").arg(context, content), QString(), true);
}

} // namespace

QString BlockChain::serviceKey(Enums::AppTypes appType)
{
    const QReadLocker locker(&keyLock);
    return appType == Enums::AppTypes::Sablonet ? sablonetKey : otherKey;
}

void BlockChain::setServiceKeys(const QString &sablonet, const QString &other)
{
    const QWriteLocker locker(&keyLock);
    sablonetKey = sablonet;
    otherKey = other;
}

BlockChain::BlockChain(QObject *parent)
    : QObject(parent)
{
}

BlockChain::~BlockChain() = default;

BlockchainSubmissionTiming BlockChain::submitBlockchainWithTiming(
    const QString &requestId, const QString &hash, const QString &outputStem,
    const QFileInfo &file, Telemetry *telemetry, const QString &telemetryContext,
    const bool &enabled, const QString &disabledText, int timeoutMs)
{
    QElapsedTimer service;
    service.start();
    BlockchainSubmissionTiming timing;
    timing.requested = enabled;
    const QString path = outputStem + RawFileSuffix;
    // An older receipt must not survive as if it belonged to this submission.
    if (!TimestampTool::removeIfPresent(path)) {
        timing.outcome = QStringLiteral("output_cleanup_failed");
        timing.serviceNs = service.nsecsElapsed();
        return timing;
    }
    qDebug() << "submitBlockchain start";
    m_requestId = requestId;
    m_hash = hash;
    setIsTransactionDone(true);
    if (enabled) {
        const int deadline = timeoutMs < 1 ? DefaultRequestTimeoutMs : timeoutMs;
        exchange(path, file, telemetry, telemetryContext, deadline, timing);
    } else {
        const QString receipt = BlockChainReceipt::placeholder(disabledText);
        fromRaw(receipt);
        timing.outcome = saveReceipt(path, receipt, timing)
                             ? QStringLiteral("disabled")
                             : QStringLiteral("artifact_write_failed");
    }
    timing.serviceNs = service.nsecsElapsed();
    return timing;
}

BlockchainSubmissionTiming BlockChain::submitBlockchainWithTiming(
    const QString &requestId, const QString &hash, const QString &outputStem,
    const QFileInfo &file, Telemetry *telemetry, const QString &telemetryContext,
    const bool &enabled, const QString &disabledText)
{
    return submitBlockchainWithTiming(requestId, hash, outputStem, file, telemetry,
                                      telemetryContext, enabled, disabledText,
                                      DefaultRequestTimeoutMs);
}

void BlockChain::submitBlockchain(const QString &requestId, const QString &hash,
                                  const QString &outputStem, const QFileInfo &file,
                                  Telemetry *telemetry, const QString &telemetryContext,
                                  const bool &enabled, const QString &disabledText)
{
    submitBlockchainWithTiming(requestId, hash, outputStem, file, telemetry, telemetryContext,
                               enabled, disabledText, DefaultRequestTimeoutMs);
}

void BlockChain::exchange(const QString &path, const QFileInfo &file, Telemetry *telemetry,
                          const QString &telemetryContext, int timeoutMs,
                          BlockchainSubmissionTiming &timing)
{
    // The address comes from the downloaded start-up document; the service key
    // must not travel in the clear.
    const QUrl endpoint(SystemVars::GetInstance()->timestamp, QUrl::TolerantMode);
    if (endpoint.isEmpty()) {
        // Offline the start-up document names no service: skipped, and said
        // in the receipt, as no refusal.
        const QString message = QStringLiteral("Blockchain time-stamp not requested: "
                                               "no service configured");
        qInfo().noquote() << "BlockChain::submitBlockchain" << message;
        keepFailure(path, QStringLiteral("not_configured"), message, timing);
        return;
    }
    if (!NetworkUtil::isCredentialSafeUrl(endpoint)) {
        const QString code = QStringLiteral("insecure_endpoint");
        const QString message = QStringLiteral("Blockchain timestamp API address refused: "
                                               "the service key is sent over https only");
        qCritical().noquote() << "BlockChain::submitBlockchain" << message
                              << endpoint.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery);
        report(telemetry, telemetryContext, message);
        keepFailure(path, code, message, timing);
        return;
    }
    QNetworkAccessManager manager;
    qDebug() << "submitBlockchain get";
    QElapsedTimer http;
    http.start();
    timing.httpAttempted = true;
    const std::unique_ptr<QNetworkReply> reply(manager.get(buildRequest(file, timeoutMs)));
    const bool timedOut = TimedReplyWait::wait(reply.get(), timeoutMs).timedOut;
    timing.httpNs = http.nsecsElapsed();
    // An HTTP error status is a reply error too; the code itself is not read.
    timing.httpSucceeded = !timedOut && reply->error() == QNetworkReply::NoError;
    if (timing.httpSucceeded)
        acceptAnswer(path, *reply, telemetry, telemetryContext, timing);
    else
        recordFailure(path, *reply, timedOut, telemetry, telemetryContext, timeoutMs, timing);
}

void BlockChain::keepFailure(const QString &path, const QString &code, const QString &message,
                             BlockchainSubmissionTiming &timing)
{
    const QString receipt = BlockChainReceipt::failure(code, message, m_requestId, m_hash);
    fromRaw(receipt);
    timing.outcome = saveReceipt(path, receipt, timing)
                         ? code
                         : code + QStringLiteral("_artifact_write_failed");
}

void BlockChain::acceptAnswer(const QString &path, QNetworkReply &reply, Telemetry *telemetry,
                              const QString &telemetryContext,
                              BlockchainSubmissionTiming &timing)
{
    const QString answer = QString::fromUtf8(reply.readAll());
    timing.responseAccepted = BlockChainReceipt::accepts(answer, m_requestId, m_hash);
    // An answer about another file or request is never kept as its receipt.
    const QString receipt =
        timing.responseAccepted
            ? answer
            : BlockChainReceipt::failure(
                QStringLiteral("invalid_response"),
                QStringLiteral("Blockchain timestamp API returned an invalid or mismatched "
                               "response"),
                m_requestId, m_hash);
    fromRaw(receipt);
    report(telemetry, telemetryContext, receipt);
    const bool saved = saveReceipt(path, receipt, timing);
    if (timing.responseAccepted)
        timing.outcome =
            saved ? QStringLiteral("success") : QStringLiteral("artifact_write_failed");
    else
        timing.outcome = saved ? QStringLiteral("invalid_response")
                               : QStringLiteral("invalid_response_artifact_write_failed");
}

void BlockChain::recordFailure(const QString &path, QNetworkReply &reply, bool timedOut,
                               Telemetry *telemetry, const QString &telemetryContext,
                               int timeoutMs, BlockchainSubmissionTiming &timing)
{
    const bool timeout = timedOut || reply.error() == QNetworkReply::TimeoutError;
    const QString code = timeout ? QStringLiteral("timeout") : QStringLiteral("http_error");
    const QString message =
        timeout ? QStringLiteral("Blockchain timestamp API did not respond within %1 ms")
                      .arg(timeoutMs)
                : QStringLiteral("Blockchain timestamp API is unavailable: %1")
                      .arg(reply.errorString());
    report(telemetry, telemetryContext, message);
    const QString receipt = BlockChainReceipt::failure(code, message, m_requestId, m_hash);
    fromRaw(receipt);
    const bool saved = saveReceipt(path, receipt, timing);
    qDebug() << "HashData::SubmitBlockchain"
             << QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(reply.error());
    timing.outcome = saved ? code : code + QStringLiteral("_artifact_write_failed");
}

bool BlockChain::saveReceipt(const QString &path, const QString &receipt,
                             BlockchainSubmissionTiming &timing)
{
    timing.artifactWritten = BlockChainReceipt::write(path, receipt);
    const QFileInfo written(path);
    timing.artifactCreatedThisRun = written.isFile() && !written.isSymLink();
    emit transactionsChanged();
    return timing.artifactWritten;
}

QNetworkRequest BlockChain::buildRequest(const QFileInfo &file, int timeoutMs) const
{
    const SystemVars *settings = SystemVars::GetInstance();
    QNetworkRequest request(QUrl(settings->timestamp, QUrl::TolerantMode));
    request.setTransferTimeout(timeoutMs);
    request.setRawHeader("X-Hash", headerValue(m_hash));
    request.setRawHeader("X-Timestamp-Api", headerValue(serviceKey(settings->appType)));
    request.setRawHeader("X-Filename", headerValue(file.fileName()));
    request.setRawHeader("X-Filesize", QByteArray::number(file.size()));
    request.setRawHeader("X-RequestID", headerValue(m_requestId));
    return request;
}

void BlockChain::fromRaw(const QString &raw)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(raw.toUtf8(), &parseError);
    if (!document.isObject()) {
        qWarning() << "BlockChain::fromRaw ignored a receipt that is not a JSON object"
                   << parseError.errorString();
        return;
    }
    const QJsonObject receipt = document.object();
    // QJsonObject iterates in key order.
    for (auto it = receipt.constBegin(); it != receipt.constEnd(); ++it) {
        const QJsonObject transaction = it.value().toObject();
        auto *info = new BlockChainInfo(transaction.value("BlockchainName").toString(),
                                        transaction.value("TransactionID").toString(),
                                        transaction.value("ExplorerUrl").toString(),
                                        transaction.value("SubmittedHash").toString());
        // Loads may run on a worker thread while this object lives elsewhere.
        info->moveToThread(thread());
        info->setParent(this);
        m_transactions.append(QVariant::fromValue(info));
    }
}

void BlockChain::fromRawFile(const QString &outputStem)
{
    const QString path = outputStem + RawFileSuffix;
    if (!QFileInfo::exists(path)) {
        qDebug().noquote() << "BlockChain::fromRawFile optional timestamp not present" << path;
        return;
    }
    fromRaw(QString::fromUtf8(FileSystemUtil::readFile(path)));
}

BlockChainInfo *BlockChain::getByName(const QString &name) const
{
    for (const QVariant &value : m_transactions) {
        auto *info = value.value<BlockChainInfo *>();
        if (info && info->name() == name)
            return info;
    }
    return nullptr;
}

QVariantList BlockChain::transactions() const
{
    return m_transactions;
}

void BlockChain::setTransactions(const QVariantList &transactions)
{
    Q_UNUSED(transactions);
    qCritical() << "BlockChain::setTransactions is implemented";
}

bool BlockChain::isTransactionDone() const
{
    return m_isTransactionDone;
}

void BlockChain::setIsTransactionDone(bool done)
{
    if (m_isTransactionDone != done)
        m_isTransactionDone = done;
    emit isTransactionDoneChanged();
}

const int &BlockChain::databaseTransactionID() const
{
    return m_databaseTransactionID;
}

void BlockChain::setDatabaseTransactionID(int id)
{
    m_databaseTransactionID = id;
}
