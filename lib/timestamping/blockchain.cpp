#include "blockchain.h"

#include "foundation/filesystemutil.h"
#include "timestamping/blockchaininfo.h"

#include <QDebug>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

const QString BlockChain::RawFileSuffix = QStringLiteral("-summary-json-timestamp.json");

BlockChain::BlockChain(QObject *parent)
    : QObject(parent)
{
}

BlockChain::~BlockChain() = default;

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
