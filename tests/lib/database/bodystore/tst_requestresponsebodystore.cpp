/*
 * Runs a body store against real Firebird files and checks what it reports, what it keeps and what
 * another client sees in its tables. Helpers build repeatable byte patterns, keys and whole
 * bodies. The tests feed them to the store, then read them back through the store, a second Qt SQL
 * connection or isql. The executable has two more modes, chosen in main(), in which it writes
 * bodies endlessly so that a parent test can kill it and inspect the database. Side connections
 * change data behind the store's back, and their queries must be gone before closeSide() removes
 * the connection. Two database files are kept in members and shared between the rows of one
 * data-driven test.
 */
#include "database/bodystore/requestresponsebodystore.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>
#include <QVariant>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using Store = RequestResponseBodyStore;
using Code = RequestResponseBodyStore::ErrorCode;

namespace {

// main() compares these flags with argv[1], and the kill tests pass them when they start this same
// executable as a child. Each flag goes with a fixed argument count: the first is followed by a
// database path, the second by a path and a run number.
const char *const ChildFlag = "--write-until-killed";
const char *const GroupChildFlag = "--store-groups-until-killed";

// A fresh Firebird file made the way the product's seed is made.
bool createDatabase(const QString &path, const QString &extraSql = QString())
{
    // The script goes to isql through standard input, so the database and the optional table are
    // made in one session. The two-argument arg() fills both markers in one pass, so a percent
    // sign inside the path is not taken for a marker.
    QProcess isql;
    isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-q")});
    if (!isql.waitForStarted())
        return false;
    const QString sql = QStringLiteral("CREATE DATABASE '%1' USER 'SYSDBA' DEFAULT CHARACTER "
                                       "SET UTF8;\n%2\nCOMMIT;\n")
                            .arg(path, extraSql);
    isql.write(sql.toUtf8());
    // Closing the channel gives isql its end of input. Without it isql would wait for more
    // statements and waitForFinished() would run into its 60 second limit.
    isql.closeWriteChannel();
    // The exit code is not relied on alone: the file must also exist, so a run that ends with 0
    // but created nothing still counts as a failure.
    return isql.waitForFinished(60000) && isql.exitCode() == 0 && QFile::exists(path);
}

// The table has no Capture_Id or Redirect_Index column. The tests that insert rows with those
// columns open a Store on the file first, because opening it is what adds them.
const QString RowTableSql
    = QStringLiteral("CREATE TABLE \"RequestResponse\" (\"ID\" INTEGER NOT NULL PRIMARY KEY, "
                     "\"Request_Data\" BLOB SUB_TYPE 0, \"Response_Data\" BLOB SUB_TYPE 0, "
                     "\"Request_Data_Length\" BIGINT, \"Response_Data_Length\" BIGINT);");

// Deterministic body bytes, so that a second process can check what the first wrote.
QByteArray pattern(qint64 size, int seed)
{
    // The generator is a 32-bit xorshift, whose state must not be zero or each byte after that
    // would be zero too. The start value plus the small seeds used here never wraps to zero. Bytes
    // depend on the seed and position, not on the size, so pattern(500, 7) equals the first 500
    // bytes of pattern(1000, 7).
    QByteArray data(size, Qt::Uninitialized);
    quint32 x = 2463534242u + quint32(seed);
    for (qint64 i = 0; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        data[i] = char(x & 0xff);
    }
    return data;
}

QByteArray sha256(const QByteArray &data)
{
    // toHex() gives 64 lower-case digits, the same form in which the store reports digests, so the
    // tests can compare the two directly.
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex();
}

// The defaults describe the first attempt of a response without redirects, so most tests need to
// name just a capture id. The braces in the body fill BodyKey by position, which ties this
// function to the order of its members.
Store::BodyKey key(const QString &captureId,
                   Store::Direction direction = Store::Direction::Response, qint64 redirect = 0,
                   qint64 attempt = 0)
{
    return Store::BodyKey{captureId, direction, redirect, attempt};
}

// Stores the body in chunks of at most 65536 bytes and finishes it as complete.
Store::Result storeBody(Store &store, const Store::BodyKey &k, const QByteArray &body)
{
    // The real size is declared here and again at the end, so the store can check it against what
    // it captured. An empty body skips the loop and is begun and finished with no chunk at all.
    Store::Result r = store.beginBody(k, body.size(), QStringLiteral("client"));
    qint64 seq = 0;
    // Sequence and offset advance together. A body of 131172 bytes gives chunk 0 at offset 0,
    // chunk 1 at 65536 and chunk 2 at 131072 with 100 bytes. The loop condition stops at the first
    // failed call, and that result is handed back with the body left unfinished.
    for (qint64 off = 0; r.code == Code::Ok && off < body.size(); off += 65536, ++seq)
        r = store.appendChunk(k, seq, off, body.mid(off, 65536));
    if (r.code != Code::Ok)
        return r;
    return store.finishBody(k, Store::State::Complete, body.size(), sha256(body), QString());
}

// Chunks of uneven lengths, so that no read may count on 64 KiB steps.
const QList<qint64> RangeChunks{65536, 1000, 65536, 30000};
// The sum is 162072, with chunk boundaries at 65536, 66536 and 132072. The rows of
// readRange_data() are chosen around these positions, so a change to the lengths means working
// those rows out again.
const qint64 RangeBodySize = 65536 + 1000 + 65536 + 30000;

// The lengths must add up to the size of the body, because each chunk is cut with mid(), which
// returns fewer bytes past the end. The body is left open on purpose: the caller finishes it, or
// keeps it open to test reads of an unfinished body.
Store::Result appendChunks(Store &store, const Store::BodyKey &k, const QByteArray &body,
                           const QList<qint64> &lengths)
{
    // The size -1 declares no expected size.
    Store::Result r = store.beginBody(k, -1, QStringLiteral("client"));
    qint64 offset = 0;
    for (qint64 seq = 0; r.code == Code::Ok && seq < lengths.size(); ++seq) {
        r = store.appendChunk(k, seq, offset, body.mid(offset, lengths[seq]));
        offset += lengths[seq];
    }
    return r;
}

// Indexes of the bodies the child reported as committed, until there are enough.
QList<int> readCommitted(QProcess &child, int wanted)
{
    // The list can be longer than wanted, since each pass takes all complete lines that have
    // arrived. After 120 seconds it returns what it has, so callers must check the size
    // themselves.
    QList<int> committed;
    QElapsedTimer timer;
    timer.start();
    while (committed.size() < wanted && timer.elapsed() < 120000) {
        child.waitForReadyRead(1000);
        while (child.canReadLine()) {
            // The prefix "committed " is 10 characters long, so mid(10) of "committed 12" leaves
            // "12". Lines with another start are dropped. A half-received line stays in the
            // buffer, because canReadLine() waits for its line end.
            const QByteArray line = child.readLine().trimmed();
            if (line.startsWith("committed "))
                committed.append(line.mid(10).toInt());
        }
    }
    return committed;
}

// Runs until it is killed; it returns by itself with 2 when the store does not open and with 3
// when a body cannot be stored. The parent can tell these exits from the kill by the exit status.
int runChildWriter(const QString &path)
{
    Store::Options options;
    // A short commit interval puts timed commits between the explicit ones, so the kill can land
    // near either kind.
    options.commitIntervalMs = 20;
    Store store(path, QStringLiteral("SYSDBA"), QString(), options);
    if (!store.isReady())
        return 2;
    for (int i = 0;; ++i) {
        // Size and seed follow from i alone, so the parent can rebuild the bytes from the printed
        // number: body 5 has 105000 bytes with seed 5.
        const QByteArray body = pattern(100000 + i * 1000, i);
        const Store::Result r = storeBody(store, key(QStringLiteral("kill-%1").arg(i)), body);
        if (r.code != Code::Ok)
            return 3;
        // The line is a promise to the parent, so it is printed strictly after finishBody() has
        // reported success. Printing earlier could name a body that the kill then prevents from
        // being stored.
        std::printf("committed %d\n", i);
        // Standard output is a pipe here and therefore fully buffered. Without the flush the
        // parent would wait for lines held in this process, and the kill would discard them.
        std::fflush(stdout);
        // An open body with pending chunks is in flight when the kill lands.
        store.beginBody(key(QStringLiteral("open-%1").arg(i)), -1, QString());
        store.appendChunk(key(QStringLiteral("open-%1").arg(i)), 0, 0, pattern(5000, i));
    }
}

// Bytes of the grouped writer's body: sizes from empty to past one chunk.
QByteArray groupBody(int run, int index)
{
    // Index 0 gives an empty body, index 1 gives 7919 bytes, and index 26 gives 205894 % 70000 =
    // 65894 bytes, which no longer fits in one 65536-byte chunk. The seed mixes run and index so
    // that bodies of equal size still differ in content.
    return pattern((index * 7919) % 70000, run * 100000 + index);
}

QString groupCapture(int run, int index)
{
    // The run number is part of the id because all runs write to the same database, where a
    // repeated id would be refused as already existing.
    return QStringLiteral("group-%1-%2").arg(run).arg(index);
}

Store::WholeBody wholeBody(const QString &captureId, const QByteArray &data)
{
    // Size and digest are taken from the data, so the body is consistent as returned. Tests that
    // need a faulty body change one field afterwards.
    Store::WholeBody body;
    body.key = key(captureId);
    body.expectedSize = data.size();
    body.delivery = QStringLiteral("client");
    body.data = data;
    body.expectedSha256 = sha256(data);
    return body;
}

// Stores groups of whole bodies and names each body once its group reported it stored.
int runGroupWriter(const QString &path, int run)
{
    // Uses the store's default options, unlike the other child writer. The exit codes are the
    // same: 2 for a store that does not open, 3 for a body that is not reported as stored.
    Store store(path, QStringLiteral("SYSDBA"), QString());
    if (!store.isReady())
        return 2;
    for (int first = 0;; first += 16) {
        QList<Store::WholeBody> group;
        // Groups continue the numbering: the second one holds the indexes 16 to 31. Together with
        // the run number this keeps the capture ids distinct.
        for (int i = first; i < first + 16; ++i)
            group.append(wholeBody(groupCapture(run, i), groupBody(run, i)));
        const QList<Store::Result> results = store.storeBodies(group);
        // Results stand in the order of the group, so position i belongs to body first + i. Both
        // the code and the committed flag must be good before the body is named, since the parent
        // holds the store to each printed number.
        for (int i = 0; i < results.size(); ++i) {
            if (results.at(i).code != Code::Ok || !results.at(i).committed)
                return 3;
            std::printf("committed %d\n", first + i);
        }
        std::fflush(stdout);
    }
}

} // namespace

// Qt Test runs the private slots in the order of their declaration and calls a slot ending in
// _data first to fill the rows of its test. Each row calls the test function anew on the same
// object, so members carry state from one row to the next.
class tst_RequestResponseBodyStore : public QObject
{
    Q_OBJECT

private:
    // Holds the databases and most of the exported files, and deletes them with the test object.
    // Stores and side connections are local to the tests, so they are closed by then.
    QTemporaryDir m_dir;
    // Numbers the database files so that no two tests get the same path.
    int m_counter = 0;
    // Both paths stay empty until the first row that needs them creates the file. This saves a run
    // of isql for each further row and still works when a single row is run on its own.
    QString m_batchDatabase;
    QString m_rangeDatabase;
    QString newDatabase(bool withRows);
    QSqlDatabase sideConnection(const QString &path);
    bool exec(QSqlDatabase &db, const QString &sql, const QVariantList &values = {});

private slots:
    void schemaWithoutRowTable();
    void schemaVersionUnsupported();
    void invalidOptions_data();
    void invalidOptions();
    void storeAndReadBack();
    void readChunkAndPreview();
    void bodyInfosAnswerEachKeyInOrder();
    void appendRejections_data();
    void appendRejections();
    void finishMismatchIsStoredAsStorageError();
    void batchCommitsAtThreshold();
    void appendsAcrossBatches_data();
    void appendsAcrossBatches();
    void alteredChunkIsReportedCorrupt_data();
    void alteredChunkIsReportedCorrupt();
    void readRange_data();
    void readRange();
    void alteredChunkFailsRangedRead_data();
    void alteredChunkFailsRangedRead();
    void reentrantCallFailsInsteadOfBlocking();
    void twoRowsInOneSegmentKeepLinking();
    void linkOperations();
    void lastCaptureIdOfEarlierRuns();
    void legacyPreview_data();
    void legacyPreview();
    void cleanupTriggerFollowsLastRow();
    void killedWriterLeavesCommittedBodiesIntact();
    void bodyWrittenThroughQtDriverReadsBack();
    void bodyWrittenByStoreReadsThroughQtDriverAndIsql();
    void storeBodiesKeepsTheOthers_data();
    void storeBodiesKeepsTheOthers();
    void exportBodiesLeavesOnlyVerifiedFiles();
    void killedGroupWriterLeavesNoHalfBody();
};

QString tst_RequestResponseBodyStore::newDatabase(bool withRows)
{
    // The counter goes up even if creation fails, so a later call does not meet a partly created
    // file. Failure is reported as an empty path.
    const QString path = m_dir.filePath(QStringLiteral("db%1.fdb").arg(++m_counter));
    if (!createDatabase(path, withRows ? RowTableSql : QString()))
        return QString();
    return path;
}

QSqlDatabase tst_RequestResponseBodyStore::sideConnection(const QString &path)
{
    // The random connection name lets several side connections exist in one process, because
    // addDatabase() replaces a connection whose name is already in use.
    QSqlDatabase db = QSqlDatabase::addDatabase(
        QStringLiteral("QIBASE"), QUuid::createUuid().toString(QUuid::WithoutBraces));
    db.setDatabaseName(path);
    db.setUserName(QStringLiteral("SYSDBA"));
    db.open();
    return db;
}

bool tst_RequestResponseBodyStore::exec(QSqlDatabase &db, const QString &sql,
                                        const QVariantList &values)
{
    // The query lives only inside this function, so no statement is left on the connection when
    // closeSide() runs. Values are bound to the question marks by position, and a failure is
    // logged here since callers see just false.
    QSqlQuery q(db);
    q.prepare(sql);
    for (const QVariant &v : values)
        q.addBindValue(v);
    const bool ok = q.exec();
    if (!ok)
        qWarning() << q.lastError().text();
    return ok;
}

static void closeSide(QSqlDatabase &db)
{
    // The name must be read first, because the handle loses it on reset. The caller's handle is
    // then emptied, as removeDatabase() warns about a connection that is still referenced.
    const QString name = db.connectionName();
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(name);
}

// A database without the RequestResponse table must still give a working store. Linking is then
// refused with its own message, while a preview of a linked body simply finds nothing.
void tst_RequestResponseBodyStore::schemaWithoutRowTable()
{
    const QString path = newDatabase(false);
    QVERIFY(!path.isEmpty());
    {
        Store store(path, QStringLiteral("SYSDBA"), QString());
        QVERIFY2(store.isReady(), qPrintable(store.lastError()));
        const Store::Result link
            = store.linkLatestRequestResponseBodies(1, QStringLiteral("c"), 0);
        QCOMPARE(link.code, Code::Unavailable);
        QCOMPARE(link.message, QStringLiteral("normalized RR body linking is unavailable"));
        QCOMPARE(store.previewLinkedBody(1, Store::Direction::Request, 10).code, Code::NotFound);
    }
    // A second start finds everything in place and keeps the version row single.
    Store again(path, QStringLiteral("SYSDBA"), QString());
    QVERIFY2(again.isReady(), qPrintable(again.lastError()));
}

// The first Store creates the schema and its version row. The version is then changed from
// outside, and a new Store has to be opened to meet it, since the check belongs to opening.
void tst_RequestResponseBodyStore::schemaVersionUnsupported()
{
    const QString path = newDatabase(false);
    {
        Store store(path, QStringLiteral("SYSDBA"), QString());
        QVERIFY(store.isReady());
    }
    QSqlDatabase side = sideConnection(path);
    QVERIFY(exec(side, QStringLiteral("UPDATE \"RRBodySchema\" SET \"Version\" = 2")));
    closeSide(side);
    Store store(path, QStringLiteral("SYSDBA"), QString());
    QVERIFY(!store.isReady());
    QCOMPARE(store.lastError(),
             QStringLiteral("unsupported RR body schema version 2 (expected 1)"));
    // A store that did not become ready answers calls with Unavailable instead of trying to write.
    QCOMPARE(store.beginBody(key(QStringLiteral("c")), -1, QString()).code, Code::Unavailable);
}

void tst_RequestResponseBodyStore::invalidOptions_data()
{
    QTest::addColumn<qint64>("maxChunk");
    QTest::addColumn<qint64>("batchChunks");
    // The rows sit just outside the accepted limits: a chunk limit of 0 or of 65537, one above the
    // maximum of 65536, and a batch of no chunks. The other option is valid in each row, so it
    // cannot cause the refusal.
    QTest::newRow("chunk 0") << qint64(0) << qint64(128);
    QTest::newRow("chunk 65537") << qint64(65537) << qint64(128);
    QTest::newRow("batch 0") << qint64(65536) << qint64(0);
}

void tst_RequestResponseBodyStore::invalidOptions()
{
    QFETCH(qint64, maxChunk);
    QFETCH(qint64, batchChunks);
    Store::Options options;
    options.maxChunkBytes = maxChunk;
    options.batchMaxChunks = batchChunks;
    Store store(m_dir.filePath(QStringLiteral("never.fdb")), QStringLiteral("SYSDBA"), QString(),
                options);
    // The path names a file that does not exist. The message and the missing file together show
    // that the options are judged before the database is touched.
    QVERIFY(!store.isReady());
    QCOMPARE(store.lastError(), QStringLiteral("invalid request-response body-store options"));
    QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("never.fdb"))));
}

void tst_RequestResponseBodyStore::storeAndReadBack()
{
    const QString path = newDatabase(true);
    Store store(path, QStringLiteral("SYSDBA"), QString());
    QVERIFY2(store.isReady(), qPrintable(store.lastError()));
    const QByteArray body = pattern(65536 * 2 + 100, 1);
    const Store::BodyKey k = key(QStringLiteral("cap-1"));
    // Begun with size -1 and finished with size -1, so the digest is the only expectation the
    // store has to check in this test.
    Store::Result r = store.beginBody(k, -1, QStringLiteral("client"));
    QCOMPARE(r.code, Code::Ok);
    // Starting a body is committed at once, whereas an appended chunk waits in a batch. That is
    // why committedSize is still 0 after the first 65536 bytes were accepted.
    QVERIFY(r.committed);
    r = store.appendChunk(k, 0, 0, body.left(65536));
    QCOMPARE(r.code, Code::Ok);
    QVERIFY(!r.committed);
    QCOMPARE(r.committedSize, 0);
    QCOMPARE(store.appendChunk(k, 1, 65536, body.mid(65536, 65536)).code, Code::Ok);
    QCOMPARE(store.appendChunk(k, 2, 131072, body.mid(131072)).code, Code::Ok);
    // Upper-case hex with colons is the same digest.
    QByteArray colonHex;
    // Two digits are taken at a time and a colon follows each pair but the last, where i is 62.
    // The result has 64 digits and 31 colons.
    for (int i = 0; i < 64; i += 2)
        colonHex += sha256(body).mid(i, 2).toUpper() + (i < 62 ? ":" : "");
    r = store.finishBody(k, Store::State::Complete, -1, colonHex, QString());
    QCOMPARE(r.code, Code::Ok);
    QCOMPARE(r.capturedSize, body.size());
    // The body of 131172 bytes took the sequences 0, 1 and 2, so the next one would be 3.
    QCOMPARE(r.nextSequence, 3);

    const Store::BodyInfoResult info = store.bodyInfo(k);
    QCOMPARE(info.info.state, Store::State::Complete);
    // The digest is reported in plain lower-case form, although it was handed over in upper case
    // with colons.
    QCOMPARE(info.info.sha256, sha256(body));
    QCOMPARE(info.info.delivery, QStringLiteral("client"));
    QVERIFY(info.info.completedUtc > 0);

    const QString out = m_dir.filePath(QStringLiteral("export.bin"));
    QCOMPARE(store.exportBody(k, out).code, Code::Ok);
    QFile file(out);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), body);
    const Store::Result cancelled
        = store.streamBody(k, [](qint64, qint64, QByteArrayView) { return false; });
    // Returning false from the callback ends the read, and the store reports that as Cancelled and
    // not as a failure of the body.
    QCOMPARE(cancelled.code, Code::Cancelled);
    // The body is good here; the export fails because the target directory does not exist and the
    // store does not create it.
    QCOMPARE(store.exportBody(k, m_dir.filePath(QStringLiteral("no/such/dir/x"))).code,
             Code::StorageFailure);
}

void tst_RequestResponseBodyStore::readChunkAndPreview()
{
    Store store(newDatabase(false), QStringLiteral("SYSDBA"), QString());
    const QByteArray body = pattern(65536 * 2 + 100, 1);
    const Store::BodyKey k = key(QStringLiteral("reads"));
    QCOMPARE(storeBody(store, k, body).code, Code::Ok);
    // A single read ends at the chunk boundary however much is asked for: from offset 65000 just
    // 65536 - 65000 = 536 bytes come back, so a caller must continue from there.
    Store::ReadChunkResult chunk = store.readChunk(k, 65000, 1000000);
    QCOMPARE(chunk.code, Code::Ok);
    QCOMPARE(chunk.data, body.mid(65000, 536));
    QVERIFY(!chunk.endOfBody);
    // An offset equal to the size is a valid position that yields no bytes and marks the end. One
    // byte further is an error.
    chunk = store.readChunk(k, body.size(), 10);
    QVERIFY(chunk.data.isEmpty() && chunk.endOfBody);
    QCOMPARE(store.readChunk(k, body.size() + 1, 10).code, Code::OffsetMismatch);

    const Store::PreviewResult preview = store.previewBody(k, 10);
    QCOMPARE(preview.code, Code::Ok);
    QCOMPARE(preview.data, body.left(10));
    QVERIFY(preview.truncated);
    // Ten bytes were found in chunk 0, so the preview names sequence 1 as the next one, not 3 as
    // for the whole body. A limit of -1 means no limit and returns all three chunks.
    QCOMPARE(preview.nextSequence, 1);
    QCOMPARE(store.previewBody(k, -1).data, body);
}

void tst_RequestResponseBodyStore::appendRejections_data()
{
    QTest::addColumn<qint64>("sequence");
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    // The test has stored two chunks of 5 bytes before each row, so the store expects sequence 2
    // at offset 10. Each row breaks one condition and keeps the others right, which ties the
    // message to that one check.
    QTest::newRow("sequence gap") << qint64(3) << qint64(10) << 5 << int(Code::SequenceMismatch)
                                  << QStringLiteral("expected sequence 2, received 3");
    QTest::newRow("offset gap") << qint64(2) << qint64(11) << 5 << int(Code::OffsetMismatch)
                                << QStringLiteral("expected offset 10, received 11");
    QTest::newRow("too large") << qint64(2) << qint64(10) << 65537 << int(Code::ChunkTooLarge)
                               << QStringLiteral("chunk is 65537 bytes; maximum is 65536 bytes");
    QTest::newRow("empty") << qint64(2) << qint64(10) << 0 << int(Code::InvalidArgument)
                           << QStringLiteral("sequence and offset must be non-negative and "
                                             "chunk must not be empty");
}

void tst_RequestResponseBodyStore::appendRejections()
{
    QFETCH(qint64, sequence);
    QFETCH(qint64, offset);
    QFETCH(int, size);
    QFETCH(int, code);
    QFETCH(QString, message);
    Store::Options options;
    // An interval of 0 turns timed commits off. The two chunks therefore stay pending until
    // flush(), which lets the test show that a rejected append does not throw them away.
    options.commitIntervalMs = 0;
    Store store(newDatabase(false), QStringLiteral("SYSDBA"), QString(), options);
    QVERIFY(store.isReady());
    const Store::BodyKey k = key(QStringLiteral("rej"));
    QCOMPARE(store.beginBody(k, -1, QString()).code, Code::Ok);
    QCOMPARE(store.appendChunk(k, 0, 0, pattern(5, 1)).code, Code::Ok);
    QCOMPARE(store.appendChunk(k, 1, 5, pattern(5, 2)).code, Code::Ok);
    const Store::Result r = store.appendChunk(k, sequence, offset, pattern(size, 3));
    QCOMPARE(int(r.code), code);
    QCOMPARE(r.message, message);
    // The pending chunks survive the rejection.
    const Store::Result flushed = store.flush();
    QVERIFY(flushed.committed);
    // Ten bytes are the two accepted chunks; nothing of the rejected one was counted.
    QCOMPARE(store.bodyInfo(k).info.capturedSize, 10);
    const Store::Result again = store.beginBody(k, -1, QString());
    QCOMPARE(again.code, Code::AlreadyExists);
    // Beginning an existing body again does not reset it. The answer carries the next sequence,
    // which tells the caller how far the body has got.
    QCOMPARE(again.nextSequence, 2);
    // The delivery text is one character over the limit, since 65 are refused. Neither this call
    // nor the repeated begin left anything to commit, so the following flush() reports false.
    QCOMPARE(store.beginBody(key(QStringLiteral("d")), -1, QString(65, QLatin1Char('x'))).code,
             Code::InvalidArgument);
    QVERIFY(!store.flush().committed);
}

void tst_RequestResponseBodyStore::finishMismatchIsStoredAsStorageError()
{
    Store store(newDatabase(false), QStringLiteral("SYSDBA"), QString());
    const Store::BodyKey k = key(QStringLiteral("short"));
    QCOMPARE(store.beginBody(k, -1, QString()).code, Code::Ok);
    QCOMPARE(store.appendChunk(k, 0, 0, pattern(100, 1)).code, Code::Ok);
    // 100 bytes were captured but 101 are expected. The call fails and yet commits: the captured
    // data stays in the database with the state StorageError, and the message is kept as the
    // body's error text.
    const Store::Result r = store.finishBody(k, Store::State::Complete, 101, {}, QString());
    QCOMPARE(r.code, Code::IntegrityError);
    QCOMPARE(r.message, QStringLiteral("body size mismatch: expected 101, captured 100"));
    QVERIFY(r.committed);
    const Store::BodyInfo info = store.bodyInfo(k).info;
    QCOMPARE(info.state, Store::State::StorageError);
    QCOMPARE(info.errorText, r.message);
    // A failed finish is still final. The body accepts neither another finish nor more chunks,
    // even if the chunk has the right sequence and offset.
    QCOMPARE(store.finishBody(k, Store::State::Complete, -1, {}, QString()).message,
             QStringLiteral("body has already been finalized"));
    QCOMPARE(store.appendChunk(k, 1, 100, pattern(1, 1)).message,
             QStringLiteral("body is not open"));
    const Store::BodyKey inc = key(QStringLiteral("inc"));
    store.beginBody(inc, -1, QString());
    // No reason is given here, so the store fills in a default error text for the incomplete body.
    QCOMPARE(store.finishBody(inc, Store::State::Incomplete, -1, {}, QString()).code, Code::Ok);
    QCOMPARE(store.bodyInfo(inc).info.errorText, QStringLiteral("capture incomplete"));
    // This key was never begun, yet the answer is about the digest. The form of the digest is thus
    // checked before the body is looked up.
    QCOMPARE(
        store.finishBody(key(QStringLiteral("x")), Store::State::Complete, -1, "abc", {}).message,
        QStringLiteral("expected SHA-256 must be 32 raw or 64 hex bytes"));
}

void tst_RequestResponseBodyStore::batchCommitsAtThreshold()
{
    Store::Options options;
    // With two chunks per batch and no timer, the first append must stay pending and the second
    // must commit both. The result of the second then shows 10 + 10 = 20 bytes as captured and as
    // committed.
    options.batchMaxChunks = 2;
    options.commitIntervalMs = 0;
    Store store(newDatabase(false), QStringLiteral("SYSDBA"), QString(), options);
    const Store::BodyKey k = key(QStringLiteral("batch"));
    store.beginBody(k, -1, QString());
    Store::Result r = store.appendChunk(k, 0, 0, pattern(10, 1));
    QVERIFY(!r.committed);
    r = store.appendChunk(k, 1, 10, pattern(10, 2));
    QVERIFY(r.committed);
    QCOMPARE(r.committedSize, 20);
    QCOMPARE(r.capturedSize, 20);
}

void tst_RequestResponseBodyStore::appendsAcrossBatches_data()
{
    QTest::addColumn<qint64>("batchChunks");
    QTest::addColumn<qint64>("batchBytes");
    QTest::addColumn<int>("intervalMs");
    QTest::addColumn<int>("bodies");
    // A rejected append on an empty batch closes it again, so the next append starts a
    // fresh batch transaction.
    QTest::newRow("every append commits") << qint64(1) << qint64(8388608) << 0 << 1;
    // Seven chunks of two bodies make 14 appends. The batch commits after the 3rd, 6th, 9th and
    // 12th, whichever body they belong to, and the last two are left for finishBody().
    QTest::newRow("three chunks per batch, two bodies") << qint64(3) << qint64(8388608) << 0 << 2;
    // Chunks are 60 bytes, so one leaves the batch at 60 of 100 bytes and the second brings it to
    // 120. The batch commits after each second append, long before the chunk limit.
    QTest::newRow("byte limit") << qint64(128) << qint64(100) << 0 << 2;
    // The limits are far above the 14 * 60 = 840 bytes of this row, so commits before the finish
    // have to come from the timer.
    QTest::newRow("timed commits") << qint64(128) << qint64(8388608) << 10 << 2;
}

// Appends that run through many batch transactions, interleaved with rejections and the
// commit timer, keep every body whole.
void tst_RequestResponseBodyStore::appendsAcrossBatches()
{
    QFETCH(qint64, batchChunks);
    QFETCH(qint64, batchBytes);
    QFETCH(int, intervalMs);
    QFETCH(int, bodies);
    Store::Options options;
    options.batchMaxChunks = batchChunks;
    options.batchMaxBytes = batchBytes;
    options.commitIntervalMs = intervalMs;
    // The rows share one database; their bodies differ by capture id.
    if (m_batchDatabase.isEmpty())
        m_batchDatabase = newDatabase(true);
    Store store(m_batchDatabase, QStringLiteral("SYSDBA"), QString(), options);
    QVERIFY2(store.isReady(), qPrintable(store.lastError()));
    // The row name starts each capture id. Without it the second row would find its bodies already
    // stored by the first.
    const QString prefix = QString::fromLatin1(QTest::currentDataTag());
    const int chunks = 7;
    const int size = 60;
    QList<QByteArray> data;
    for (int b = 0; b < bodies; ++b) {
        data.append(pattern(chunks * size, 40 + b));
        QCOMPARE(store.beginBody(key(prefix + QStringLiteral("-%1").arg(b)), -1, QString()).code,
                 Code::Ok);
    }
    // Mirrors the store's own batch count so that the test can predict each commit. The count
    // spans both bodies because they share one batch.
    qint64 pendingChunks = 0;
    for (int seq = 0; seq < chunks; ++seq) {
        for (int b = 0; b < bodies; ++b) {
            const Store::BodyKey k = key(prefix + QStringLiteral("-%1").arg(b));
            const QByteArray chunk = data.at(b).mid(seq * size, size);
            // At sequences 1 and 4 the chunk is first sent with a number one too high. The
            // rejection is not counted as pending, and the same chunk with the right number must
            // be accepted straight afterwards.
            if (seq % 3 == 1)
                QCOMPARE(store.appendChunk(k, seq + 1, seq * size, chunk).code,
                         Code::SequenceMismatch);
            const Store::Result r = store.appendChunk(k, seq, seq * size, chunk);
            QVERIFY2(r.code == Code::Ok, qPrintable(r.message));
            ++pendingChunks;
            const bool full = pendingChunks >= batchChunks || pendingChunks * size >= batchBytes;
            // With a timer running, a batch may have been committed between two appends, so the
            // local count is no longer certain and the prediction is left out.
            if (intervalMs == 0)
                QCOMPARE(r.committed, full);
            if (r.committed)
                pendingChunks = 0;
        }
        // Three intervals give the timer time to fire between two rounds, so that the next append
        // meets a batch that was closed without a call from the test.
        if (intervalMs > 0)
            QTest::qWait(intervalMs * 3);
    }
    for (int b = 0; b < bodies; ++b) {
        const Store::BodyKey k = key(prefix + QStringLiteral("-%1").arg(b));
        const Store::Result done
            = store.finishBody(k, Store::State::Complete, data.at(b).size(), sha256(data.at(b)),
                               QString());
        QVERIFY2(done.code == Code::Ok, qPrintable(done.message));
        QCOMPARE(done.nextSequence, chunks);
        QCOMPARE(store.previewBody(k, -1).data, data.at(b));
    }
}

void tst_RequestResponseBodyStore::alteredChunkIsReportedCorrupt_data()
{
    QTest::addColumn<QString>("tamper");
    QTest::addColumn<QString>("message");
    // The database holds a single body, so the sequence number alone selects the chunk and the
    // statement for the digest needs no condition.
    QTest::newRow("chunk bytes") << QStringLiteral(
        "UPDATE \"RRBodyChunk\" SET \"Data\" = ? WHERE \"SequenceNo\" = 1")
                                 << QStringLiteral("body chunk SHA-256 mismatch");
    QTest::newRow("body digest") << QStringLiteral("UPDATE \"RRBody\" SET \"SHA256\" = ?")
                                 << QStringLiteral("logical body SHA-256 does not match its "
                                                   "chunks");
}

void tst_RequestResponseBodyStore::alteredChunkIsReportedCorrupt()
{
    QFETCH(QString, tamper);
    QFETCH(QString, message);
    const QString path = newDatabase(false);
    Store store(path, QStringLiteral("SYSDBA"), QString());
    const QByteArray body = pattern(65536 + 500, 7);
    const Store::BodyKey k = key(QStringLiteral("tamper"));
    QCOMPARE(storeBody(store, k, body).code, Code::Ok);
    QSqlDatabase side = sideConnection(path);
    // The replacement is 500 bytes long like the stored second chunk. The length still fits, and
    // the digest has to reveal the change.
    QByteArray altered = pattern(500, 7);
    altered[0] = char(altered[0] ^ 1);
    // The statement text decides which kind of value is bound: a well-formed digest of 64 digits
    // that belongs to other data, or the changed chunk bytes.
    const QVariant value = tamper.contains(QLatin1String("SHA256"))
                               ? QVariant(QString(64, QLatin1Char('0')))
                               : QVariant(altered);
    QVERIFY(exec(side, tamper, {value}));
    closeSide(side);

    QCOMPARE(store.streamBody(k, [](qint64, qint64, QByteArrayView) { return true; }).message,
             message);
    const QString out = m_dir.filePath(QStringLiteral("tampered.bin"));
    const Store::Result exported = store.exportBody(k, out);
    QCOMPARE(exported.code, Code::IntegrityError);
    QCOMPARE(exported.message, message);
    // The chunk before the damage was readable, so an export can notice the fault after it has
    // begun to write. No file may be left under the target name even then.
    QVERIFY(!QFile::exists(out));
    // With a changed body digest each chunk still matches its own digest, so the reads below are
    // tried just for changed chunk bytes.
    if (!tamper.contains(QLatin1String("SHA256"))) {
        const Store::ReadChunkResult chunk = store.readChunk(k, 65536, 100);
        QCOMPARE(chunk.code, Code::IntegrityError);
        QVERIFY(chunk.data.isEmpty());
        QCOMPARE(store.previewBody(k, -1).code, Code::IntegrityError);
    }
}

void tst_RequestResponseBodyStore::readRange_data()
{
    QTest::addColumn<bool>("open");
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<qint64>("maxBytes");
    QTest::addColumn<Code>("code");
    QTest::addColumn<qint64>("end");
    QTest::addColumn<bool>("endOfBody");

    // The column named end is the offset after the last expected byte. It matters for successful
    // rows only, because the test stops at the code and the empty data for the others.
    const qint64 size = RangeBodySize;
    QTest::newRow("whole body") << false << qint64(0) << qint64(1 << 20) << Code::Ok << size
                                << true;
    QTest::newRow("from a chunk start to a chunk end")
        << false << qint64(65536) << qint64(1000) << Code::Ok << qint64(66536) << false;
    // 60000 + 80000 = 140000, so the read starts in the first chunk, takes the second and third
    // whole and stops inside the fourth. Unlike readChunk(), readRange() has to join them.
    QTest::newRow("inside a chunk across two ends")
        << false << qint64(60000) << qint64(80000) << Code::Ok << qint64(140000) << false;
    QTest::newRow("limit inside the first chunk")
        << false << qint64(10) << qint64(20) << Code::Ok << qint64(30) << false;
    QTest::newRow("inside the last chunk to the end")
        << false << qint64(size - 5) << qint64(100) << Code::Ok << size << true;
    // Reading at the exact end is allowed and returns no bytes; the next row shows that one byte
    // further is refused.
    QTest::newRow("at the end") << false << size << qint64(10) << Code::Ok << size << true;
    QTest::newRow("after the end")
        << false << size + 1 << qint64(10) << Code::OffsetMismatch << size + 1 << false;
    QTest::newRow("negative offset")
        << false << qint64(-1) << qint64(10) << Code::InvalidArgument << qint64(-1) << false;
    QTest::newRow("no bytes asked")
        << false << qint64(0) << qint64(0) << Code::InvalidArgument << qint64(0) << false;
    // For an open body the captured size is not the end, as more chunks may follow. Both open rows
    // therefore expect endOfBody to be false, even where no bytes are left to read.
    QTest::newRow("open body up to its captured bytes")
        << true << qint64(1) << qint64(1 << 20) << Code::Ok << size << false;
    QTest::newRow("open body at its captured end")
        << true << size << qint64(10) << Code::Ok << size << false;
}

void tst_RequestResponseBodyStore::readRange()
{
    QFETCH(bool, open);
    QFETCH(qint64, offset);
    QFETCH(qint64, maxBytes);
    QFETCH(Code, code);
    QFETCH(qint64, end);
    QFETCH(bool, endOfBody);

    // Taken before the path is set, because it also decides below whether the two bodies have to
    // be stored. Later rows open the same file with a new Store and depend on the data the first
    // row left.
    const bool created = m_rangeDatabase.isEmpty();
    if (created)
        m_rangeDatabase = newDatabase(false);
    Store store(m_rangeDatabase, QStringLiteral("SYSDBA"), QString());
    QVERIFY2(store.isReady(), qPrintable(store.lastError()));
    const QByteArray body = pattern(RangeBodySize, 11);
    const Store::BodyKey finished = key(QStringLiteral("range"));
    const Store::BodyKey unfinished = key(QStringLiteral("range-open"));
    if (created) {
        QCOMPARE(appendChunks(store, finished, body, RangeChunks).code, Code::Ok);
        QCOMPARE(store.finishBody(finished, Store::State::Complete, body.size(), sha256(body),
                                  QString())
                     .code,
                 Code::Ok);
        // This body is never finished. Its 162072 bytes must nevertheless be found by the Stores
        // that later rows open.
        QCOMPARE(appendChunks(store, unfinished, body, RangeChunks).code, Code::Ok);
    }

    const Store::ReadChunkResult range = store.readRange(open ? unfinished : finished, offset,
                                                         maxBytes);
    QCOMPARE(range.code, code);
    QCOMPARE(range.endOfBody, endOfBody);
    if (code != Code::Ok) {
        QVERIFY(range.data.isEmpty());
        return;
    }
    QCOMPARE(range.offset, offset);
    // The expected bytes are cut from the same pattern: for the row from 60000 to 140000 that is
    // 80000 bytes.
    QCOMPARE(range.data, body.mid(offset, end - offset));
}

void tst_RequestResponseBodyStore::alteredChunkFailsRangedRead_data()
{
    QTest::addColumn<QString>("tamper");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("message");

    // These are the real bytes of the second chunk with one bit flipped. The test's body uses the
    // same seed, and a pattern does not depend on its length, so the slice matches what is stored
    // there.
    QByteArray altered = pattern(2 * 65536, 9).mid(65536, 65536);
    altered[100] = char(altered[100] ^ 1);
    const QString where = QStringLiteral(" WHERE \"SequenceNo\" = 1");
    QTest::newRow("chunk bytes")
        << QStringLiteral("UPDATE \"RRBodyChunk\" SET \"Data\" = ?") + where
        << QVariant(altered) << QStringLiteral("body chunk failed length or SHA-256 validation");
    QTest::newRow("chunk length")
        << QStringLiteral("UPDATE \"RRBodyChunk\" SET \"ByteLength\" = ?") + where
        << QVariant(65535) << QStringLiteral("body chunk failed length or SHA-256 validation");
    // Without chunk 1 the read meets sequence 2 straight after 0, which breaks the order.
    QTest::newRow("chunk missing")
        << QStringLiteral("DELETE FROM \"RRBodyChunk\" WHERE \"SequenceNo\" = ?")
        << QVariant(1) << QStringLiteral("body chunk order or offset is not contiguous");
    // Chunks 0 and 1 are in order but end at 131072, while the body records 131572 captured bytes.
    // The gap shows only in comparison with the recorded size.
    QTest::newRow("last chunk missing")
        << QStringLiteral("DELETE FROM \"RRBodyChunk\" WHERE \"SequenceNo\" = ?")
        << QVariant(2) << QStringLiteral("body chunks end before the captured size");
    // Sequence 1 becomes 4 and 2 becomes 3, so the last two chunks change places. The new numbers
    // were not in use, which means no two chunks share a number at any step of the update.
    QTest::newRow("chunks swapped in sequence")
        << QStringLiteral("UPDATE \"RRBodyChunk\" SET \"SequenceNo\" = 5 - \"SequenceNo\" "
                          "WHERE \"SequenceNo\" > ?")
        << QVariant(0) << QStringLiteral("body chunk order or offset is not contiguous");
}

void tst_RequestResponseBodyStore::alteredChunkFailsRangedRead()
{
    QFETCH(QString, tamper);
    QFETCH(QVariant, value);
    QFETCH(QString, message);
    const QString path = newDatabase(false);
    Store store(path, QStringLiteral("SYSDBA"), QString());
    const QByteArray body = pattern(2 * 65536 + 500, 9);
    const Store::BodyKey k = key(QStringLiteral("tamper-range"));
    QCOMPARE(storeBody(store, k, body).code, Code::Ok);
    QSqlDatabase side = sideConnection(path);
    QVERIFY(exec(side, tamper, {value}));
    closeSide(side);

    // The range starts inside chunk 0 and asks for more than the body holds, so it has to pass the
    // damaged place. None of the good bytes read before it are returned.
    const Store::ReadChunkResult range = store.readRange(k, 100, 1 << 20);
    QCOMPARE(range.code, Code::IntegrityError);
    QCOMPARE(range.message, message);
    QVERIFY(range.data.isEmpty());
    // The untouched first chunk alone still reads.
    const Store::ReadChunkResult first = store.readRange(k, 0, 65536);
    QCOMPARE(first.code, Code::Ok);
    QCOMPARE(first.data, body.left(65536));
}

void tst_RequestResponseBodyStore::reentrantCallFailsInsteadOfBlocking()
{
    Store store(newDatabase(false), QStringLiteral("SYSDBA"), QString());
    const Store::BodyKey k = key(QStringLiteral("re"));
    QCOMPARE(storeBody(store, k, pattern(10, 1)).code, Code::Ok);
    Store::BodyInfoResult inner;
    // The inner call logs this warning. The quotation marks belong to it, since QDebug puts them
    // round a QString. The test fails if the message does not appear.
    QTest::ignoreMessage(QtWarningMsg, "\"Unable to invoke RR body-store worker\"");
    const Store::Result outer = store.streamBody(k, [&](qint64, qint64, QByteArrayView) {
        // The callback runs while the store is still occupied with streamBody(). A nested call
        // that waited for its turn would never return, so it must fail at once and leave the outer
        // read unharmed.
        inner = store.bodyInfo(k);
        return true;
    });
    QCOMPARE(outer.code, Code::Ok);
    QCOMPARE(inner.code, Code::Unavailable);
    QCOMPARE(inner.message, QStringLiteral("Unable to invoke RR body-store worker"));
    // A call that never reached the data reports -1 as the body id.
    QCOMPARE(inner.bodyId, -1);
}

void tst_RequestResponseBodyStore::twoRowsInOneSegmentKeepLinking()
{
    const QString path = newDatabase(true);
    Store store(path, QStringLiteral("SYSDBA"), QString());
    QVERIFY2(store.isReady(), qPrintable(store.lastError()));
    QSqlDatabase side = sideConnection(path);
    // Both rows carry the same capture id and redirect index before a body exists. Storing the
    // bodies must then link them to both rows without an explicit call.
    const QString insertRow = QStringLiteral(
        "INSERT INTO \"RequestResponse\" (\"ID\", \"Capture_Id\", \"Redirect_Index\") "
        "VALUES (?, 'seg', 0)");
    QVERIFY(exec(side, insertRow, {1}));
    QVERIFY(exec(side, insertRow, {2}));
    closeSide(side);
    const QByteArray request = pattern(300, 1);
    const QByteArray response = pattern(70000, 2);
    QCOMPARE(storeBody(store, key(QStringLiteral("seg"), Store::Direction::Request), request).code,
             Code::Ok);
    const Store::Result r = storeBody(store, key(QStringLiteral("seg")), response);
    QCOMPARE(r.code, Code::Ok);
    QCOMPARE(store.bodyInfo(key(QStringLiteral("seg"))).info.state, Store::State::Complete);
    for (const qint64 row : {1, 2}) {
        QCOMPARE(store.previewLinkedBody(row, Store::Direction::Response, -1).data, response);
        QCOMPARE(store.previewLinkedBody(row, Store::Direction::Request, -1).data, request);
        // Linking again what is already linked must succeed, so callers may repeat it.
        QCOMPARE(store.linkLatestRequestResponseBodies(row, QStringLiteral("seg"), 0).code,
                 Code::Ok);
    }
    // A newer attempt takes over both rows.
    const QByteArray retry = pattern(40, 3);
    // Attempt 1 is stored after attempt 0 was linked. Both rows must now show its 40 bytes and no
    // longer the 70000 of the first attempt.
    QCOMPARE(
        storeBody(store, key(QStringLiteral("seg"), Store::Direction::Response, 0, 1), retry).code,
        Code::Ok);
    QCOMPARE(store.previewLinkedBody(2, Store::Direction::Response, -1).data, retry);
    const QString out = m_dir.filePath(QStringLiteral("linked.bin"));
    QCOMPARE(store.exportLinkedBody(1, Store::Direction::Response, out).code, Code::Ok);
    QFile file(out);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), retry);
}

// The highest decimal id of the bodies and of the rows: rows may hold ids whose
// bodies were never stored, and ids of other forms are no engine's.
void tst_RequestResponseBodyStore::lastCaptureIdOfEarlierRuns()
{
    const QString path = newDatabase(true);
    Store store(path, QStringLiteral("SYSDBA"), QString());
    QVERIFY2(store.isReady(), qPrintable(store.lastError()));
    Store::CaptureIdResult last = store.lastCaptureId();
    QCOMPARE(last.code, Code::Ok);
    // A database without any ids answers 0 with the code Ok, not an error.
    QCOMPARE(last.captureId, quint64(0));
    // As text "9" sorts after "12", so the expected 12 proves a comparison by number. "099" would
    // be 99 and win if a leading zero were accepted, and "seg" is no number at all.
    for (const QString &id : {QStringLiteral("9"), QStringLiteral("12"), QStringLiteral("seg"),
                              QStringLiteral("099")})
        QCOMPARE(storeBody(store, key(id), pattern(10, 1)).code, Code::Ok);
    last = store.lastCaptureId();
    QCOMPARE(last.code, Code::Ok);
    QCOMPARE(last.captureId, quint64(12));
    QSqlDatabase side = sideConnection(path);
    QVERIFY(exec(side, QStringLiteral("INSERT INTO \"RequestResponse\" (\"ID\", \"Capture_Id\", "
                                      "\"Redirect_Index\") VALUES (1, '100', 0)")));
    QVERIFY(exec(side, QStringLiteral("INSERT INTO \"RequestResponse\" (\"ID\", \"Capture_Id\", "
                                      "\"Redirect_Index\") VALUES (2, '99', 0)")));
    closeSide(side);
    // The rows add 100 and 99 without storing a body for them. A comparison as text would choose
    // 99.
    QCOMPARE(store.lastCaptureId().captureId, quint64(100));
}

void tst_RequestResponseBodyStore::linkOperations()
{
    const QString path = newDatabase(true);
    Store store(path, QStringLiteral("SYSDBA"), QString());
    QSqlDatabase side = sideConnection(path);
    // Row 5 has no capture data and may be linked to a body by hand. Row 6 belongs to another
    // capture, so each attempt to link it to "lk" must be refused.
    QVERIFY(exec(side, QStringLiteral("INSERT INTO \"RequestResponse\" (\"ID\") VALUES (5)")));
    QVERIFY(exec(side, QStringLiteral("INSERT INTO \"RequestResponse\" (\"ID\", \"Capture_Id\", "
                                      "\"Redirect_Index\") VALUES (6, 'other', 0)")));
    closeSide(side);
    const Store::BodyKey old = key(QStringLiteral("lk"), Store::Direction::Response, 0, 0);
    const Store::BodyKey latest = key(QStringLiteral("lk"), Store::Direction::Response, 0, 1);
    QCOMPARE(storeBody(store, old, pattern(10, 1)).code, Code::Ok);
    QCOMPARE(storeBody(store, latest, pattern(20, 2)).code, Code::Ok);
    QCOMPARE(store.linkRequestResponse(-1, latest).code, Code::InvalidArgument);
    // This value is 2 to the power of 31, one more than the INTEGER column for the row id can
    // hold. It is refused as an argument before any lookup could fail on it.
    QCOMPARE(store.linkRequestResponse(2147483648LL, latest).code, Code::InvalidArgument);
    // Attempt 0 exists and is complete, but attempt 1 has replaced it, so linking the older one is
    // refused.
    QCOMPARE(store.linkRequestResponse(5, old).message,
             QStringLiteral("only the highest body attempt may be linked"));
    QCOMPARE(store.linkRequestResponse(6, latest).message,
             QStringLiteral("body and RequestResponse capture metadata do not match"));
    const Store::Result linked = store.linkRequestResponse(5, latest);
    QCOMPARE(linked.code, Code::Ok);
    QCOMPARE(linked.capturedSize, 20);
    const Store::PreviewResult preview
        = store.previewLinkedBody(5, Store::Direction::Response, -1);
    QCOMPARE(preview.data, pattern(20, 2));
    // The flag is false because the bytes come from the linked body and not from the row's own
    // BLOB column.
    QVERIFY(!preview.legacy);
    QCOMPARE(store.linkLatestRequestResponseBodies(6, QStringLiteral("lk"), 0).message,
             QStringLiteral("RequestResponse capture metadata does not match"));
}

void tst_RequestResponseBodyStore::legacyPreview_data()
{
    QTest::addColumn<int>("storedLength");
    QTest::addColumn<int>("code");
    QTest::newRow("consistent") << 10 << int(Code::Ok);
    // The row claims 11 bytes while the BLOB holds 10, so the preview must fail and name both
    // numbers.
    QTest::newRow("length mismatch") << 11 << int(Code::IntegrityError);
}

void tst_RequestResponseBodyStore::legacyPreview()
{
    QFETCH(int, storedLength);
    QFETCH(int, code);
    const QString path = newDatabase(true);
    Store store(path, QStringLiteral("SYSDBA"), QString());
    QSqlDatabase side = sideConnection(path);
    // The row carries its bytes directly and has no capture id, so there is no link to follow and
    // the preview falls back to the row's own data.
    QVERIFY(exec(side,
                 QStringLiteral("INSERT INTO \"RequestResponse\" (\"ID\", \"Response_Data\", "
                                "\"Response_Data_Length\") VALUES (3, ?, ?)"),
                 {pattern(10, 4), storedLength}));
    closeSide(side);
    const Store::PreviewResult preview
        = store.previewLinkedBody(3, Store::Direction::Response, -1);
    QCOMPARE(int(preview.code), code);
    if (preview.code == Code::Ok) {
        QVERIFY(preview.legacy);
        // No stored body stands behind this preview, so the id is that of the row.
        QCOMPARE(preview.info.id, 3);
        QCOMPARE(preview.data, pattern(10, 4));
        QVERIFY(!preview.truncated);
    } else {
        QCOMPARE(preview.message,
                 QStringLiteral("legacy body length mismatch: metadata 11, BLOB 10"));
    }
}

void tst_RequestResponseBodyStore::cleanupTriggerFollowsLastRow()
{
    const QString path = newDatabase(true);
    {
        Store store(path, QStringLiteral("SYSDBA"), QString());
        // Rows are inserted after the Store has opened the file, because their capture columns do
        // not exist before that. The Store is closed at the end of the block, so the deletions
        // below are handled by the database alone.
        QSqlDatabase side = sideConnection(path);
        const QString insertRow = QStringLiteral(
            "INSERT INTO \"RequestResponse\" (\"ID\", \"Capture_Id\", \"Redirect_Index\") "
            "VALUES (?, 'gone', 0)");
        QVERIFY(exec(side, insertRow, {1}));
        QVERIFY(exec(side, insertRow, {2}));
        closeSide(side);
        QCOMPARE(storeBody(store, key(QStringLiteral("gone")), pattern(100, 1)).code, Code::Ok);
    }
    QSqlDatabase side = sideConnection(path);
    const auto count = [&side](const QString &table) {
        QSqlQuery q(side);
        q.exec(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(table));
        // A failed query gives -1, which cannot be mistaken for an empty table.
        return q.next() ? q.value(0).toInt() : -1;
    };
    QVERIFY(exec(side, QStringLiteral("DELETE FROM \"RequestResponse\" WHERE \"ID\" = 1")));
    // Row 2 still refers to the body, so it has to survive the first deletion. When the last row
    // goes, the body, its chunks and its links must all disappear.
    QCOMPARE(count(QStringLiteral("RRBody")), 1);
    QVERIFY(exec(side, QStringLiteral("DELETE FROM \"RequestResponse\" WHERE \"ID\" = 2")));
    QCOMPARE(count(QStringLiteral("RRBody")), 0);
    QCOMPARE(count(QStringLiteral("RRBodyChunk")), 0);
    QCOMPARE(count(QStringLiteral("RRBodyLink")), 0);
    closeSide(side);
}

void tst_RequestResponseBodyStore::killedWriterLeavesCommittedBodiesIntact()
{
    const QString path = newDatabase(true);
    {
        // Opening and closing a Store creates the schema up front, so the child starts on a
        // finished database.
        Store store(path, QStringLiteral("SYSDBA"), QString());
        QVERIFY(store.isReady());
    }
    QProcess child;
    // The child is this same executable; the flag makes main() run the writer instead of the
    // tests.
    child.start(QCoreApplication::applicationFilePath(), {QLatin1String(ChildFlag), path});
    QVERIFY(child.waitForStarted());
    const QList<int> committed = readCommitted(child, 8);
    QVERIFY2(committed.size() >= 8, child.readAllStandardError().constData());
    ::kill(pid_t(child.processId()), SIGKILL);
    QVERIFY(child.waitForFinished(30000));
    // SIGKILL gives the child no chance to clean up. CrashExit confirms that it died from the
    // signal and did not return with one of its error codes.
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);

    Store store(path, QStringLiteral("SYSDBA"), QString());
    QVERIFY2(store.isReady(), qPrintable(store.lastError()));
    for (const int i : committed) {
        const QByteArray expected = pattern(100000 + i * 1000, i);
        const Store::BodyKey k = key(QStringLiteral("kill-%1").arg(i));
        QCOMPARE(store.bodyInfo(k).info.sha256, sha256(expected));
        const QString out = m_dir.filePath(QStringLiteral("killed-%1.bin").arg(i));
        QCOMPARE(store.exportBody(k, out).code, Code::Ok);
        // The exported file is read and hashed outside the store, so the check does not rest on
        // the store's own verification. The lambda closes each file as soon as it has been read.
        QCOMPARE(QCryptographicHash::hash(
                     [&out] {
                         QFile f(out);
                         f.open(QIODevice::ReadOnly);
                         return f.readAll();
                     }(),
                     QCryptographicHash::Sha256)
                     .toHex(),
                 sha256(expected));
    }
}

// Chunks of a body as a store of the Qt driver's time wrote them, with non-ASCII text in
// every text column, so that key lookups and text BLOBs must agree on the bytes.
void tst_RequestResponseBodyStore::bodyWrittenThroughQtDriverReadsBack()
{
    const QString path = newDatabase(true);
    { Store migrate(path, QStringLiteral("SYSDBA"), QString()); }
    const QByteArray body = pattern(65536 * 2 + 1234, 31);
    const Store::BodyKey k = key(QStringLiteral("älter-捕获"));
    const QString errorText = QStringLiteral("Fehlerbeschreibung ü ✓");
    QSqlDatabase side = sideConnection(path);
    // Direction 1 has to match Direction::Response in the key, and 3 as the next sequence fits the
    // three chunks of the 132306-byte body. The id 7 and the time 3 are set by hand so that the
    // checks below can recognise them.
    QVERIFY(exec(side,
                 QStringLiteral("INSERT INTO \"RRBody\" (\"ID\", \"CaptureId\", \"Direction\", "
                                "\"RedirectIndex\", \"Attempt\", \"Delivery\", \"State\", "
                                "\"ExpectedSize\", \"CapturedSize\", \"NextSequence\", "
                                "\"SHA256\", \"ErrorText\", \"CreatedUtc\", \"UpdatedUtc\", "
                                "\"CompletedUtc\") VALUES (7, ?, 1, 0, 0, ?, 'complete', ?, ?, 3, "
                                "?, ?, 1, 2, 3)"),
                 {k.captureId, QStringLiteral("clïent"), body.size(), body.size(),
                  QString::fromLatin1(sha256(body)), errorText}));
    for (qint64 seq = 0, off = 0; off < body.size(); ++seq, off += 65536) {
        const QByteArray chunk = body.mid(off, 65536);
        QVERIFY(exec(side,
                     QStringLiteral("INSERT INTO \"RRBodyChunk\" (\"BodyId\", \"SequenceNo\", "
                                    "\"ByteOffset\", \"ByteLength\", \"ChunkSHA256\", \"Data\") "
                                    "VALUES (7, ?, ?, ?, ?, ?)"),
                     {seq, off, chunk.size(), QString::fromLatin1(sha256(chunk)), chunk}));
    }
    closeSide(side);

    Store store(path, QStringLiteral("SYSDBA"), QString());
    const Store::BodyInfoResult info = store.bodyInfo(k);
    QCOMPARE(info.code, Code::Ok);
    QCOMPARE(info.info.id, 7);
    QCOMPARE(info.info.delivery, QStringLiteral("clïent"));
    QCOMPARE(info.info.errorText, errorText);
    QCOMPARE(info.info.sha256, sha256(body));
    QCOMPARE(info.info.completedUtc, 3);
    const QString out = m_dir.filePath(QStringLiteral("qt-written.bin"));
    QCOMPARE(store.exportBody(k, out).code, Code::Ok);
    QFile file(out);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), body);
    // The limit is larger than what remains from offset 65000, so the read runs over both chunk
    // boundaries to the end.
    QCOMPARE(store.readRange(k, 65000, body.size()).data, body.mid(65000));
}

void tst_RequestResponseBodyStore::bodyWrittenByStoreReadsThroughQtDriverAndIsql()
{
    const QString path = newDatabase(true);
    const QByteArray body = pattern(65536 + 999, 32);
    const Store::BodyKey k = key(QStringLiteral("neu-ñ"));
    {
        Store store(path, QStringLiteral("SYSDBA"), QString());
        QCOMPARE(store.beginBody(k, -1, QStringLiteral("clïent")).code, Code::Ok);
        QCOMPARE(store.appendChunk(k, 0, 0, body.left(65536)).code, Code::Ok);
        QCOMPARE(store.appendChunk(k, 1, 65536, body.mid(65536)).code, Code::Ok);
        const QString reason = QStringLiteral("ß abgebrochen");
        // An incomplete body gets a digest as well, taken over the bytes that were captured. The
        // checks below expect it in the table.
        QCOMPARE(store.finishBody(k, Store::State::Incomplete, -1, {}, reason).code, Code::Ok);
    }
    QSqlDatabase side = sideConnection(path);
    {
        // The block ends the query before closeSide() removes the connection it uses.
        QSqlQuery q(side);
        QVERIFY(q.exec(QStringLiteral("SELECT \"CaptureId\", \"Delivery\", \"ErrorText\", "
                                      "\"SHA256\", \"CapturedSize\" FROM \"RRBody\"")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), k.captureId);
        QCOMPARE(q.value(1).toString(), QStringLiteral("clïent"));
        QCOMPARE(q.value(2).toString(), QStringLiteral("ß abgebrochen"));
        QCOMPARE(q.value(3).toString().toLatin1(), sha256(body));
        QCOMPARE(q.value(4).toLongLong(), body.size());
        QByteArray stored;
        QVERIFY(q.exec(QStringLiteral("SELECT \"Data\" FROM \"RRBodyChunk\" ORDER BY "
                                      "\"SequenceNo\"")));
        while (q.next())
            stored += q.value(0).toByteArray();
        QCOMPARE(stored, body);
    }
    closeSide(side);

    // isql is a client that uses neither the store nor the Qt driver. It is told to use UTF-8, so
    // the accented capture id must come out unchanged if it was stored correctly.
    QProcess isql;
    isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-ch"),
                                           QStringLiteral("UTF8"), QStringLiteral("-user"),
                                           QStringLiteral("SYSDBA"), path});
    QVERIFY(isql.waitForStarted());
    // Each line joins its columns into one value, because isql pads separate columns and a search
    // for adjacent values would then fail.
    isql.write("SELECT \"CaptureId\" || '|' || \"State\" || '|' || \"SHA256\" FROM \"RRBody\";\n"
               "SELECT COUNT(*) || ' chunks' FROM \"RRBodyChunk\";\n");
    isql.closeWriteChannel();
    QVERIFY(isql.waitForFinished(60000));
    const QString printed = QString::fromUtf8(isql.readAllStandardOutput());
    QVERIFY2(printed.contains(k.captureId + QStringLiteral("|incomplete|")
                              + QString::fromLatin1(sha256(body))),
             qPrintable(printed));
    QVERIFY2(printed.contains(QStringLiteral("2 chunks")), qPrintable(printed));
}

// One body of a group goes wrong in its own way; the others of the group must be stored
// and committed regardless.
void tst_RequestResponseBodyStore::storeBodiesKeepsTheOthers_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<Code>("code");
    // Tells whether a row for the faulty body's key must exist afterwards. For the two
    // AlreadyExists rows that is the copy stored first, which must be intact.
    QTest::addColumn<bool>("rowKept");
    QTest::newRow("none") << QString() << Code::Ok << true;
    QTest::newRow("stored before") << QStringLiteral("duplicate") << Code::AlreadyExists << true;
    QTest::newRow("twice in the group") << QStringLiteral("twice") << Code::AlreadyExists << true;
    // A wrong digest does not remove the body: it is committed with the state StorageError, in the
    // same way as by finishBody().
    QTest::newRow("wrong digest") << QStringLiteral("digest") << Code::IntegrityError << true;
    QTest::newRow("delivery too long") << QStringLiteral("delivery") << Code::InvalidArgument
                                       << false;
    QTest::newRow("chunk refused by the database")
        << QStringLiteral("refused") << Code::StorageFailure << false;
}

void tst_RequestResponseBodyStore::storeBodiesKeepsTheOthers()
{
    QFETCH(QString, fault);
    QFETCH(Code, code);
    QFETCH(bool, rowKept);
    const QString path = newDatabase(true);
    // The list covers an empty body, one of three chunks (65536, 65536 and 5 bytes) and three of a
    // single chunk.
    const QList<QByteArray> datas{QByteArray(), pattern(100, 1), pattern(65536 * 2 + 5, 2),
                                  pattern(777, 3), pattern(3000, 4)};
    QList<Store::WholeBody> group;
    for (int i = 0; i < datas.size(); ++i)
        group.append(wholeBody(QStringLiteral("whole-%1").arg(i), datas.at(i)));
    // The faulty body stands fourth of five, so there are good bodies before it and one after it
    // that must not suffer.
    const int bad = 3;
    if (fault == QLatin1String("refused")) {
        { Store migrate(path, QStringLiteral("SYSDBA"), QString()); }
        QSqlDatabase side = sideConnection(path);
        QVERIFY(exec(side, QStringLiteral("CREATE EXCEPTION \"NoChunk\" 'chunk refused'")));
        // The trigger needs the chunk table, hence the Store opened and closed above. It refuses
        // chunks of 777 bytes, a length that only the faulty body has, so the failure comes from
        // the database in the middle of the group.
        QVERIFY(exec(side, QStringLiteral(
                               "CREATE TRIGGER \"RefuseChunk\" FOR \"RRBodyChunk\" BEFORE INSERT "
                               "AS BEGIN IF (NEW.\"ByteLength\" = 777) THEN EXCEPTION "
                               "\"NoChunk\"; END")));
        closeSide(side);
    }
    Store store(path, QStringLiteral("SYSDBA"), QString());
    if (fault == QLatin1String("duplicate"))
        QCOMPARE(store.storeBodies({group.at(bad)}).first().code, Code::Ok);
    // The copy goes in at index 3 and moves the original to 4. The first of the two is stored, so
    // the refusal is expected one place later, which badAt takes into account.
    if (fault == QLatin1String("twice"))
        group.insert(bad, group.at(bad));
    if (fault == QLatin1String("digest"))
        group[bad].expectedSha256 = sha256("other");
    if (fault == QLatin1String("delivery"))
        group[bad].delivery = QString(65, QLatin1Char('d'));
    const int badAt = fault == QLatin1String("twice") ? bad + 1 : bad;

    const QList<Store::Result> results = store.storeBodies(group);
    QCOMPARE(results.size(), group.size());
    for (int i = 0; i < group.size(); ++i) {
        QCOMPARE(results.at(i).code, i == badAt ? code : Code::Ok);
        // Of the faulty cases just the digest mismatch is committed, since its body is kept. The
        // others leave nothing of their own to commit.
        QCOMPARE(results.at(i).committed,
                 i != badAt || code == Code::Ok || code == Code::IntegrityError);
    }
    for (int i = 0; i < datas.size(); ++i) {
        const Store::BodyKey k = key(QStringLiteral("whole-%1").arg(i));
        const Store::BodyInfoResult info = store.bodyInfo(k);
        if (i == bad && !rowKept) {
            QCOMPARE(info.code, Code::NotFound);
            continue;
        }
        QCOMPARE(info.code, Code::Ok);
        const bool wrongDigest = i == bad && code == Code::IntegrityError;
        QCOMPARE(info.info.state,
                 wrongDigest ? Store::State::StorageError : Store::State::Complete);
        QByteArray read;
        // Even the body with the wrong expected digest streams without error, because its chunks
        // are exactly the bytes that were handed in.
        QCOMPARE(store.streamBody(k,
                                  [&read](qint64, qint64, QByteArrayView data) {
                                      read += data;
                                      return true;
                                  })
                     .code,
                 Code::Ok);
        QCOMPARE(read, datas.at(i));
    }
}

void tst_RequestResponseBodyStore::exportBodiesLeavesOnlyVerifiedFiles()
{
    const QString path = newDatabase(false);
    Store store(path, QStringLiteral("SYSDBA"), QString());
    const QList<QByteArray> datas{pattern(10, 5), QByteArray(), pattern(65536 + 10, 6),
                                  pattern(500, 7)};
    QList<Store::WholeBody> group;
    for (int i = 0; i < datas.size(); ++i)
        group.append(wholeBody(QStringLiteral("out-%1").arg(i), datas.at(i)));
    for (const Store::Result &r : store.storeBodies(group))
        QCOMPARE(r.code, Code::Ok);
    QSqlDatabase side = sideConnection(path);
    // Only the last body has a chunk of 500 bytes. The new data keeps that length and replaces the
    // last byte, so the damage shows in the digest and not in the size.
    QVERIFY(exec(side, QStringLiteral("UPDATE \"RRBodyChunk\" SET \"Data\" = ? WHERE "
                                      "\"ByteLength\" = 500"),
                 {pattern(499, 7) + "x"}));
    closeSide(side);

    // A folder of its own, so that the listing at the end contains nothing from other tests.
    QTemporaryDir folder;
    QList<Store::ExportRequest> requests;
    for (int i = 0; i < datas.size(); ++i)
        requests.append({group.at(i).key, folder.filePath(QStringLiteral("%1.bin").arg(i))});
    requests.append({key(QStringLiteral("never stored")), folder.filePath(QStringLiteral("x"))});
    // Body 0 was already exported well by the first request. Asking for it again with a path in a
    // missing folder leaves the path as the one cause of failure.
    requests.append({group.at(0).key, folder.filePath(QStringLiteral("no/such/folder/y"))});
    const QList<Store::Result> results = store.exportBodies(requests);
    const QList<Code> expected{Code::Ok,       Code::Ok,       Code::Ok,
                               Code::IntegrityError, Code::NotFound, Code::StorageFailure};
    QCOMPARE(results.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i)
        QCOMPARE(results.at(i).code, expected.at(i));
    for (int i = 0; i < 3; ++i) {
        QFile file(requests.at(i).path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), datas.at(i));
    }
    // Neither the damaged body nor any unfinished file is left in the folder.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
             QStringList({QStringLiteral("0.bin"), QStringLiteral("1.bin"),
                          QStringLiteral("2.bin")}));
}

// Every body the writer saw reported stored reads back digest-correct, and no body the
// store has finished lacks a chunk, wherever the kill landed.
void tst_RequestResponseBodyStore::killedGroupWriterLeavesNoHalfBody()
{
    const QString path = newDatabase(true);
    { Store migrate(path, QStringLiteral("SYSDBA"), QString()); }
    // The seed appears in the failure message for a body's state, so the kill delays of a failed
    // run can be repeated.
    const quint32 seed = QRandomGenerator::global()->generate();
    QRandomGenerator random(seed);
    for (int run = 0; run < 20; ++run) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(),
                    {QLatin1String(GroupChildFlag), path, QString::number(run)});
        QVERIFY(child.waitForStarted());
        // Waiting for one reported body ensures that a group has been stored. The pause of 0 to 39
        // ms then lets the kill land at varying points of the groups that follow.
        QList<int> committed = readCommitted(child, 1);
        QVERIFY2(!committed.isEmpty(), child.readAllStandardError().constData());
        QThread::msleep(random.bounded(40));
        ::kill(pid_t(child.processId()), SIGKILL);
        QVERIFY(child.waitForFinished(30000));
        // Lines the child wrote before it died may still be in the pipe. They are promises as
        // well, so they join the list; a last line that was cut off is left out by canReadLine().
        while (child.canReadLine()) {
            const QByteArray line = child.readLine().trimmed();
            if (line.startsWith("committed "))
                committed.append(line.mid(10).toInt());
        }
        Store store(path, QStringLiteral("SYSDBA"), QString());
        QVERIFY2(store.isReady(), qPrintable(store.lastError()));
        for (const int i : committed) {
            const Store::BodyInfo info = store.bodyInfo(key(groupCapture(run, i))).info;
            const QString where
                = QStringLiteral("seed %1 run %2 body %3").arg(seed).arg(run).arg(i);
            QVERIFY2(info.state == Store::State::Complete, qPrintable(where));
            QCOMPARE(info.sha256, sha256(groupBody(run, i)));
        }
        QSqlDatabase side = sideConnection(path);
        QStringList finished;
        {
            QSqlQuery q(side);
            // Looks at all bodies that are no longer open, including those whose report never got
            // out and those of earlier runs. Streaming each one checks its chunks against the
            // stored digests.
            QVERIFY(q.exec(QStringLiteral("SELECT \"CaptureId\" FROM \"RRBody\" WHERE "
                                          "\"State\" <> 'open'")));
            while (q.next())
                finished.append(q.value(0).toString());
        }
        closeSide(side);
        for (const QString &capture : std::as_const(finished))
            QCOMPARE(store.streamBody(key(capture), [](qint64, qint64, QByteArrayView) {
                              return true;
                          }).code,
                     Code::Ok);
    }
}

// One read for many keys answers as bodyInfo answers each, in order, also
// while a body's chunks wait in the open batch.
void tst_RequestResponseBodyStore::bodyInfosAnswerEachKeyInOrder()
{
    const QString path = newDatabase(true);
    Store store(path, QStringLiteral("SYSDBA"), QString());
    QVERIFY(store.isReady());
    const QByteArray body = pattern(70000, 5);
    QCOMPARE(storeBody(store, key(QStringLiteral("infos-a")), body).code, Code::Ok);
    // This body has one chunk of 10 bytes waiting and is never finished, so the answer must count
    // data that may not have been committed yet.
    QCOMPARE(store.beginBody(key(QStringLiteral("infos-open")), -1, QString()).code, Code::Ok);
    QCOMPARE(store.appendChunk(key(QStringLiteral("infos-open")), 0, 0, pattern(10, 6)).code,
             Code::Ok);
    // The order differs from the order of storing, and the unknown key stands in the middle, so an
    // answer that skipped it or sorted the keys would end up at the wrong place.
    const QList<Store::BodyKey> keys = {key(QStringLiteral("infos-open")),
                                        key(QStringLiteral("infos-missing")),
                                        key(QStringLiteral("infos-a"))};
    const QList<Store::BodyInfoResult> infos = store.bodyInfos(keys);
    QCOMPARE(infos.size(), keys.size());
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const Store::BodyInfoResult one = store.bodyInfo(keys.at(i));
        QCOMPARE(infos.at(i).code, one.code);
        QCOMPARE(infos.at(i).info.captureId, one.info.captureId);
        QCOMPARE(infos.at(i).info.state, one.info.state);
        QCOMPARE(infos.at(i).info.capturedSize, one.info.capturedSize);
        QCOMPARE(infos.at(i).info.sha256, one.info.sha256);
    }
    // Fixed values are checked too, because the loop alone would pass if both calls were wrong in
    // the same way.
    QCOMPARE(infos.at(0).info.capturedSize, 10);
    QCOMPARE(infos.at(1).code, Code::NotFound);
    QCOMPARE(infos.at(2).info.sha256, sha256(body));
}

int main(int argc, char **argv)
{
    // The child modes are tested before Qt Test starts, since qExec() would take the flags for its
    // own arguments. Each branch creates its own application object and returns the writer's code
    // as the exit code of the process.
    if (argc == 3 && std::strcmp(argv[1], ChildFlag) == 0) {
        QCoreApplication app(argc, argv);
        return runChildWriter(QString::fromLocal8Bit(argv[2]));
    }
    if (argc == 4 && std::strcmp(argv[1], GroupChildFlag) == 0) {
        QCoreApplication app(argc, argv);
        return runGroupWriter(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]));
    }
    QCoreApplication app(argc, argv);
    tst_RequestResponseBodyStore test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_requestresponsebodystore.moc"
