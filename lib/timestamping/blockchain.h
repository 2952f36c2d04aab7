#pragma once

#include "norvalib_global.h"

#include "foundation/enums.h"
#include "timestamping/blockchainsubmissiontiming.h"

#include <QObject>
#include <QString>
#include <QVariantList>

class BlockChainInfo;
class QFileInfo;
class QNetworkReply;
class QNetworkRequest;
class Telemetry;

// A file's blockchain timestamp: submits the file's SHA-256 digest to the
// blockchain timestamp service (address: SystemVars::timestamp) and keeps the
// receipt, saved beside the file even when the submission is switched off or
// fails. Holds the transactions of every receipt loaded into it, in loading
// order. Submissions run on the calling thread, which may differ from this
// object's; there is no lock: one submission or load at a time, and no other
// thread reads the transactions while one runs.
class NORVALIB_EXPORT BlockChain : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isTransactionDone READ isTransactionDone WRITE setIsTransactionDone
                   NOTIFY isTransactionDoneChanged)
    Q_PROPERTY(QVariantList transactions READ transactions WRITE setTransactions
                   NOTIFY transactionsChanged)

public:
    // Appended to an output stem to name its receipt file.
    static const QString RawFileSuffix;
    static constexpr int DefaultRequestTimeoutMs = 30000;

    // Keys the service knows the product by: one for the Sablonet
    // application type, one for the others. Built-in defaults a deployment
    // may replace; never logged. Thread-safe.
    static const QString DefaultSablonetServiceKey;
    static const QString DefaultServiceKey;
    static QString serviceKey(Enums::AppTypes appType);
    static void setServiceKeys(const QString &sablonetKey, const QString &otherKey);

    explicit BlockChain(QObject *parent = nullptr);
    ~BlockChain() override;

    // Submits hash (of file) for requestId and saves the receipt as
    // outputStem + RawFileSuffix, replacing an older one. Disabled, it saves
    // a placeholder receipt holding disabledText instead of asking the
    // service. Never retries; a time-out below 1 means the default.
    BlockchainSubmissionTiming submitBlockchainWithTiming(
        const QString &requestId, const QString &hash, const QString &outputStem,
        const QFileInfo &file, Telemetry *telemetry, const QString &telemetryContext,
        const bool &enabled, const QString &disabledText, int timeoutMs);
    BlockchainSubmissionTiming submitBlockchainWithTiming(
        const QString &requestId, const QString &hash, const QString &outputStem,
        const QFileInfo &file, Telemetry *telemetry, const QString &telemetryContext,
        const bool &enabled, const QString &disabledText);
    void submitBlockchain(const QString &requestId, const QString &hash,
                          const QString &outputStem, const QFileInfo &file,
                          Telemetry *telemetry, const QString &telemetryContext,
                          const bool &enabled, const QString &disabledText);

    // Appends the transactions of a receipt text; adds nothing for text that
    // is not a JSON object. Emits nothing.
    void fromRaw(const QString &raw);
    // Loads the receipt saved for an output stem, when there is one.
    void fromRawFile(const QString &outputStem);

    // First transaction named exactly name, or null.
    BlockChainInfo *getByName(const QString &name) const;

    QVariantList transactions() const;
    // Read-only list: logs and changes nothing.
    void setTransactions(const QVariantList &transactions);

    bool isTransactionDone() const;
    void setIsTransactionDone(bool done);

    const int &databaseTransactionID() const;
    void setDatabaseTransactionID(int id);

signals:
    void isTransactionDoneChanged();
    void transactionsChanged();

private:
    void exchange(const QString &path, const QFileInfo &file, Telemetry *telemetry,
                  const QString &telemetryContext, int timeoutMs,
                  BlockchainSubmissionTiming &timing);
    void acceptAnswer(const QString &path, QNetworkReply &reply, Telemetry *telemetry,
                      const QString &telemetryContext, BlockchainSubmissionTiming &timing);
    void recordFailure(const QString &path, QNetworkReply &reply, bool timedOut,
                       Telemetry *telemetry, const QString &telemetryContext, int timeoutMs,
                       BlockchainSubmissionTiming &timing);
    // Keeps a submission that was not made as its receipt, with the reason.
    void keepFailure(const QString &path, const QString &code, const QString &message,
                     BlockchainSubmissionTiming &timing);
    bool saveReceipt(const QString &path, const QString &receipt,
                     BlockchainSubmissionTiming &timing);
    QNetworkRequest buildRequest(const QFileInfo &file, int timeoutMs) const;

    QString m_requestId;
    QString m_hash;
    QVariantList m_transactions;
    bool m_isTransactionDone = false;
    int m_databaseTransactionID = 0;
};
