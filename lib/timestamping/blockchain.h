#pragma once

#include "norvalib_global.h"

#include <QObject>
#include <QString>
#include <QVariantList>

class BlockChainInfo;

// Holder of a file's blockchain timestamp receipt: the transactions of every
// receipt loaded into it, in loading order. No lock: one load at a time, and
// no other thread reads the transactions while one runs.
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

    explicit BlockChain(QObject *parent = nullptr);
    ~BlockChain() override;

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
    QString m_requestId;
    QString m_hash;
    QVariantList m_transactions;
    bool m_isTransactionDone = false;
    int m_databaseTransactionID = 0;
};
