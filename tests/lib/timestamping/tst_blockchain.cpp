#include "timestamping/blockchain.h"
#include "timestamping/blockchaininfo.h"

#include <QFile>
#include <QPointer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

namespace {

const QByteArray libraryReceipt(
    R"({"res0":{"BlockchainName":"Blockchain timestamp API","BlockchainType":"",)"
    R"("Error":"Blockchain timestamp API did not respond within 30000 ms","EvidenceID":"E1",)"
    R"("ExplorerUrl":"","Seconds":"","Status":"timeout","SubmittedHash":"ab12",)"
    R"("Timestamped String":"","TransactionID":"Blockchain timestamp API did not respond )"
    R"(within 30000 ms"}})");

const QByteArray serviceReceipt(
    R"({"res1":{"BlockchainName":"Chain B","TransactionID":"tx-b","ExplorerUrl":"https://b"},)"
    R"("res0":{"BlockchainName":"Chain A","TransactionID":"tx-a","ExplorerUrl":"https://a",)"
    R"("SubmittedHash":"ABCD"},"Status":"ok"})");

QStringList names(const BlockChain &chain)
{
    QStringList result;
    for (const QVariant &value : chain.transactions())
        result.append(value.value<BlockChainInfo *>()->name());
    return result;
}

} // namespace

class TestBlockChain : public QObject
{
    Q_OBJECT

private slots:
    void startsEmpty();
    void fromRawMapsMembersInKeyOrder();
    void fromRawAppends();
    void fromRawIgnoresNonObjects_data();
    void fromRawIgnoresNonObjects();
    void loadOnWorkerThreadLandsOnOwnerThread();
    void fromRawFile_data();
    void fromRawFile();
    void setTransactionsChangesNothing();
    void settersNotifyEveryTime();
};

void TestBlockChain::startsEmpty()
{
    BlockChain chain;
    QVERIFY(chain.transactions().isEmpty());
    QVERIFY(!chain.isTransactionDone());
    QVERIFY(!chain.getByName(QString()));
    QCOMPARE(BlockChain::RawFileSuffix, QString("-summary-json-timestamp.json"));
}

void TestBlockChain::fromRawMapsMembersInKeyOrder()
{
    BlockChain chain;
    QSignalSpy changed(&chain, &BlockChain::transactionsChanged);
    chain.fromRaw(QString::fromUtf8(serviceReceipt));
    // Every top-level member in key order ("Status" first), a non-object one empty.
    QCOMPARE(names(chain), (QStringList{"", "Chain A", "Chain B"}));
    QCOMPARE(changed.count(), 0);
    BlockChainInfo *a = chain.getByName("Chain A");
    QVERIFY(a);
    QCOMPARE(a->id(), QString("tx-a"));
    QCOMPARE(a->url(), QString("https://a"));
    QCOMPARE(a->submittedHash(), QString("ABCD"));
    QCOMPARE(a->parent(), &chain);
    QVERIFY(!chain.getByName("chain a"));
    QVERIFY(!chain.getByName("Unknown"));
}

void TestBlockChain::fromRawAppends()
{
    QPointer<BlockChainInfo> first;
    {
        BlockChain chain;
        chain.fromRaw(QString::fromUtf8(libraryReceipt));
        chain.fromRaw(QString::fromUtf8(libraryReceipt));
        QCOMPARE(names(chain), (QStringList(2, "Blockchain timestamp API")));
        first = chain.getByName("Blockchain timestamp API");
        QCOMPARE(first->id(), QString("Blockchain timestamp API did not respond within 30000 ms"));
        QCOMPARE(first->submittedHash(), QString("ab12"));
    }
    // The transactions are children: they go with their holder.
    QVERIFY(first.isNull());
}

void TestBlockChain::fromRawIgnoresNonObjects_data()
{
    QTest::addColumn<QString>("raw");
    QTest::newRow("empty") << "";
    QTest::newRow("truncated") << QString::fromUtf8(libraryReceipt.left(40));
    QTest::newRow("array") << R"([{"BlockchainName":"x"}])";
    QTest::newRow("text") << "not json";
}

void TestBlockChain::fromRawIgnoresNonObjects()
{
    QFETCH(QString, raw);
    BlockChain chain;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^BlockChain::fromRaw ignored"));
    chain.fromRaw(raw);
    QVERIFY(chain.transactions().isEmpty());
}

void TestBlockChain::loadOnWorkerThreadLandsOnOwnerThread()
{
    BlockChain chain;
    QThread *worker = QThread::create([&chain] {
        chain.fromRaw(QString::fromUtf8(serviceReceipt));
    });
    worker->start();
    QVERIFY(worker->wait(10000));
    delete worker;
    QCOMPARE(chain.transactions().size(), 3);
    for (const QVariant &value : chain.transactions()) {
        auto *info = value.value<BlockChainInfo *>();
        QCOMPARE(info->thread(), chain.thread());
        QCOMPARE(info->parent(), &chain);
    }
}

void TestBlockChain::fromRawFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("expected");
    QTest::newRow("present") << "present" << 1;
    QTest::newRow("absent") << "absent" << 0;
    QTest::newRow("malformed") << "malformed" << 0;
    QTest::newRow("unreadable folder") << "folder" << 0;
}

void TestBlockChain::fromRawFile()
{
    QFETCH(QString, kind);
    QFETCH(int, expected);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString stem = dir.filePath("evidence.pdf");
    const QString receipt = stem + BlockChain::RawFileSuffix;
    if (kind == "present" || kind == "malformed") {
        QFile file(receipt);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(kind == "present" ? libraryReceipt : libraryReceipt.left(30));
    } else if (kind == "folder") {
        QVERIFY(QDir().mkpath(receipt));
    }
    if (kind == "absent")
        QTest::ignoreMessage(QtDebugMsg,
                             qPrintable("BlockChain::fromRawFile optional timestamp not present "
                                        + receipt));
    else if (kind != "present")
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^BlockChain::fromRaw ignored"));
    if (kind == "folder")
        QTest::ignoreMessage(QtCriticalMsg, qPrintable("Couldn't find file " + receipt));

    BlockChain chain;
    chain.fromRawFile(stem);
    QCOMPARE(chain.transactions().size(), expected);
}

void TestBlockChain::setTransactionsChangesNothing()
{
    BlockChain chain;
    chain.fromRaw(QString::fromUtf8(libraryReceipt));
    QSignalSpy changed(&chain, &BlockChain::transactionsChanged);
    QTest::ignoreMessage(QtCriticalMsg, "BlockChain::setTransactions is implemented");
    chain.setTransactions({});
    QCOMPARE(chain.transactions().size(), 1);
    QCOMPARE(changed.count(), 0);
}

void TestBlockChain::settersNotifyEveryTime()
{
    BlockChain chain;
    QSignalSpy done(&chain, &BlockChain::isTransactionDoneChanged);
    chain.setIsTransactionDone(true);
    chain.setIsTransactionDone(true);
    QVERIFY(chain.isTransactionDone());
    QCOMPARE(done.count(), 2);
    chain.setDatabaseTransactionID(42);
    QCOMPARE(chain.databaseTransactionID(), 42);

    BlockChainInfo info("n", "i", "u", "h");
    QSignalSpy name(&info, &BlockChainInfo::nameChanged);
    QSignalSpy id(&info, &BlockChainInfo::idChanged);
    QSignalSpy url(&info, &BlockChainInfo::urlChanged);
    QSignalSpy hash(&info, &BlockChainInfo::submittedHashChanged);
    info.setName("n");
    info.setId("other");
    info.setUrl("u");
    info.setSubmittedHash("h2");
    QCOMPARE(name.count() + id.count() + url.count() + hash.count(), 4);
    QCOMPARE(info.name(), QString("n"));
    QCOMPARE(info.id(), QString("other"));
    QCOMPARE(info.submittedHash(), QString("h2"));
}

QTEST_GUILESS_MAIN(TestBlockChain)
#include "tst_blockchain.moc"
