/*
 * Runs StreamedCopy on real files in a temporary folder. One case copies a source of several
 * blocks over an existing target; the table cases make the source, the target or the writing fail
 * and then check the outcome, the error text, the old target and the folder's contents.
 */
#include "review/files/streamedcopy.h"

#include "filesizelimit.h"
#include "testfiles.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

// The copy of a review file: complete or not at all, an existing target kept
// on every failure.
class TestStreamedCopy : public QObject
{
    Q_OBJECT

private slots:
    void copiesEveryByteOverManyBlocks();
    void failuresKeepTheTarget_data();
    void failuresKeepTheTarget();
};

void TestStreamedCopy::copiesEveryByteOverManyBlocks()
{
    QTemporaryDir dir;
    QByteArray bytes;
    // The 17 extra bytes force a short last block after three full ones. The values run 0, 7, 14
    // and so on and repeat after 251 bytes, so lost or shifted data shows in the comparison.
    for (int i = 0; i < 3 * StreamedCopy::BlockBytes + 17; ++i)
        bytes.append(char(i * 7 % 251));
    const QString source = writeTestFile(dir, QStringLiteral("source.bin"), bytes);
    const QString target = dir.filePath(QStringLiteral("target.bin"));
    // The target already exists, so success means replacing its content, not adding to it.
    QVERIFY(writeFile(target, "older and longer content than nothing"));
    StreamedCopy copy(source, target);
    QCOMPARE(copy.run(), StreamedCopy::Outcome::Copied);
    QCOMPARE(readFile(target), bytes);
    QCOMPARE(readFile(source), bytes);
}

void TestStreamedCopy::failuresKeepTheTarget_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("target");
    QTest::addColumn<qint64>("sizeLimit");
    QTest::addColumn<StreamedCopy::Outcome>("outcome");
    QTest::newRow("missing source") << "missing.bin" << "target.bin" << qint64(0)
                                    << StreamedCopy::Outcome::SourceUnopened;
    QTest::newRow("folder as source") << "folder" << "target.bin" << qint64(0)
                                      << StreamedCopy::Outcome::SourceUnopened;
    // A regular file can't be a parent folder, so this target can't be created.
    QTest::newRow("target below a file") << "source.bin" << "source.bin/target.bin" << qint64(0)
                                         << StreamedCopy::Outcome::TargetUnopened;
    // A full disk: the writes past the limit fail.
    QTest::newRow("disk full") << "source.bin" << "target.bin" << qint64(100000)
                               << StreamedCopy::Outcome::WriteFailed;
}

void TestStreamedCopy::failuresKeepTheTarget()
{
    QFETCH(QString, source);
    QFETCH(QString, target);
    QFETCH(qint64, sizeLimit);
    QFETCH(StreamedCopy::Outcome, outcome);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    QVERIFY(writeFile(dir.filePath(QStringLiteral("source.bin")), QByteArray(400000, 's')));
    const QByteArray previous("the investigator's earlier copy");
    QVERIFY(writeFile(dir.filePath(QStringLiteral("target.bin")), previous));
    StreamedCopy copy(dir.filePath(source), dir.filePath(target));
    StreamedCopy::Outcome result = StreamedCopy::Outcome::Copied;
    {
        // The limit starts after the 400000-byte source is written, since 100000 would stop that
        // too, and its object lives just around run(). A row value of 0 means unlimited.
        FileSizeLimit limit(sizeLimit > 0 ? rlim_t(sizeLimit) : RLIM_INFINITY);
        QVERIFY(limit.active());
        result = copy.run();
    }
    QCOMPARE(result, outcome);
    QVERIFY(!copy.errorString().isEmpty());
    // This holds for the row with another target path as well: target.bin must stay untouched
    // there too.
    QCOMPARE(readFile(dir.filePath(QStringLiteral("target.bin"))), previous);
    // No partial copy is left beside it.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList({QStringLiteral("source.bin"), QStringLiteral("target.bin")}));
}

QTEST_GUILESS_MAIN(TestStreamedCopy)
#include "tst_streamedcopy.moc"
