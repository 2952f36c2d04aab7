/*
 * Checks CheckedSaveFile through its static replace() and through open, write, complete and commit
 * on an object. A data row gives a chunk size and a chunk count: one chunk selects replace(), more
 * select the streamed calls. Ordinary writes go to a temporary folder, failing ones to a
 * FullFileSystem that the tests share and init() empties before each. The tests on the full disk
 * skip themselves where it is not available; otherwise they fill it first, then check the error
 * text and what is left in it.
 */
#include "foundation/checkedsavefile.h"

#include "fullfilesystem.h"
#include "testfiles.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <memory>

// Whole-buffer and streamed writes through the checked save file: published
// whole on an ordinary disk, and on a really full one (a small tmpfs) neither
// a failed write nor a failed flush publishes anything or touches the target.
class TestCheckedSaveFile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void publishesWhole_data();
    void publishesWhole();
    void failureKeepsTarget_data();
    void failureKeepsTarget();
    void failedWriteStaysFailed();

private:
    // Created once in initTestCase() and shared by the tests, so anything one of them leaves there
    // would count against the next one's free space and entries.
    std::unique_ptr<FullFileSystem> m_full;
};

namespace {

const QByteArray OldContent = "the former content\n";

// The content of a streamed write of chunks chunks of chunk bytes each.
QByteArray streamedContent(int chunk, int chunks)
{
    QByteArray content;
    // Each chunk has its own letter, so a lost or swapped neighbour changes the content. The
    // letters start over after 26 chunks: chunk 25 is 'z', chunk 26 is 'a' again.
    for (int i = 0; i < chunks; ++i)
        content += QByteArray(chunk, char('a' + i % 26));
    return content;
}

// Writes content in chunks of chunk bytes; whether every write went through whole.
bool writeChunks(CheckedSaveFile &file, const QByteArray &content, int chunk)
{
    bool whole = true;
    for (qsizetype at = 0; at < content.size(); at += chunk) {
        // mid() stops at the end of the content, so the last chunk may be shorter than the others;
        // the result is therefore compared with part.size(), not with chunk.
        const QByteArray part = content.mid(at, chunk);
        // The write stands left of && so that it still runs after an earlier one failed: the later
        // chunks are offered too, and a later success cannot turn the result back to true.
        whole = file.write(part) == part.size() && whole;
    }
    return whole;
}

// The system's own text for a full disk, which the error messages must contain. Taking it from
// strerror() keeps the comparison independent of the locale's wording.
QString noSpace()
{
    return QString::fromLocal8Bit(std::strerror(ENOSPC));
}

} // namespace

void TestCheckedSaveFile::initTestCase()
{
    m_full = std::make_unique<FullFileSystem>();
}

void TestCheckedSaveFile::init()
{
    // The check lets publishesWhole() run without the small file system, as it needs only an
    // ordinary folder.
    if (m_full->available())
        m_full->empty();
}

void TestCheckedSaveFile::publishesWhole_data()
{
    QTest::addColumn<int>("chunk");
    QTest::addColumn<int>("chunks");
    QTest::addColumn<bool>("existing");
    // Both routes write the same amount, 300000 bytes: once as a single buffer, once as 300 chunks
    // of 1000.
    for (const bool existing : {false, true}) {
        const char *target = existing ? "replacing" : "new";
        QTest::addRow("whole buffer, %s", target) << 300000 << 1 << existing;
        QTest::addRow("streamed, %s", target) << 1000 << 300 << existing;
    }
}

void TestCheckedSaveFile::publishesWhole()
{
    QFETCH(int, chunk);
    QFETCH(int, chunks);
    QFETCH(bool, existing);
    QTemporaryDir folder;
    const QString target = folder.filePath(QStringLiteral("target.bin"));
    if (existing)
        QVERIFY(writeFile(target, OldContent));
    const QByteArray content = streamedContent(chunk, chunks);
    if (chunks == 1) {
        QString error;
        QVERIFY2(CheckedSaveFile::replace(target, content, &error), qPrintable(error));
    } else {
        CheckedSaveFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(writeChunks(file, content, chunk));
        QVERIFY(file.complete());
        QVERIFY2(file.commit(), qPrintable(file.errorString()));
    }
    QCOMPARE(readFile(target), content);
    // Hidden files are listed as well, so a temporary file left beside the target would fail the
    // comparison.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("target.bin")});
}

void TestCheckedSaveFile::failureKeepsTarget_data()
{
    QTest::addColumn<int>("chunk");
    QTest::addColumn<int>("chunks");
    QTest::addColumn<qint64>("spare");
    QTest::addColumn<bool>("writeFails");
    QTest::addColumn<bool>("existing");
    for (const bool existing : {false, true}) {
        const char *target = existing ? "existing target" : "no target";
        // Larger than the write buffer: the write itself comes short.
        QTest::addRow("whole buffer, write fails, %s", target)
            << 40000 << 1 << 4096LL << true << existing;
        // Held in the buffer: only its flush meets the full disk.
        QTest::addRow("whole buffer, flush fails, %s", target)
            << 100 << 1 << 0LL << false << existing;
        // 40 chunks of 1000 bytes are 40000 bytes against 8192 spare ones, so the space runs out
        // partway through the stream.
        QTest::addRow("streamed, write fails, %s", target)
            << 1000 << 40 << 8192LL << true << existing;
        // 20 chunks of 100 bytes make 2000 bytes: the writes are expected to succeed and the
        // failure to appear no earlier than commit().
        QTest::addRow("streamed, flush fails, %s", target)
            << 100 << 20 << 0LL << false << existing;
    }
}

void TestCheckedSaveFile::failureKeepsTarget()
{
    if (!m_full->available())
        QSKIP(qPrintable(m_full->reason()));
    QFETCH(int, chunk);
    QFETCH(int, chunks);
    QFETCH(qint64, spare);
    QFETCH(bool, writeFails);
    QFETCH(bool, existing);
    const QString target = m_full->filePath(QStringLiteral("target.bin"));
    // The old content has to be in place before fill(), which in the rows with 0 spare bytes
    // leaves no room for it.
    if (existing)
        QVERIFY(writeFile(target, OldContent));
    QVERIFY(m_full->fill(spare));
    const QByteArray content = streamedContent(chunk, chunks);
    QString error;
    if (chunks == 1) {
        QVERIFY(!CheckedSaveFile::replace(target, content, &error));
    } else {
        CheckedSaveFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(writeChunks(file, content, chunk), !writeFails);
        // complete() must agree with the writes so far: still true when the data merely waits for
        // its flush, although the commit that follows fails.
        QCOMPARE(file.complete(), !writeFails);
        QVERIFY(!file.commit());
        // Read after the refused commit, since in the flush rows there is no error before it, and
        // while the file object still exists.
        error = file.errorString();
    }
    QVERIFY2(error.contains(noSpace()), qPrintable(error));
    const QStringList left = existing ? QStringList{QStringLiteral("target.bin")} : QStringList();
    // The listing must hold the old target or nothing at all, which also rules out a leftover
    // temporary file.
    QCOMPARE(m_full->entries(), left);
    if (existing)
        QCOMPARE(readFile(target), OldContent);
}

void TestCheckedSaveFile::failedWriteStaysFailed()
{
    if (!m_full->available())
        QSKIP(qPrintable(m_full->reason()));
    const QString target = m_full->filePath(QStringLiteral("target.bin"));
    QVERIFY(m_full->fill(4096));
    const QByteArray content(40000, 'w');
    CheckedSaveFile file(target);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Holds for a short count as well as for the -1 that QIODevice uses for an error.
    QVERIFY(file.write(content) < content.size());
    // With the space back the commit could publish the part that was written.
    m_full->release();
    QVERIFY(!file.commit());
    QVERIFY2(file.errorString().contains(noSpace()), qPrintable(file.errorString()));
    // No target existed beforehand, so neither a published part nor a temporary file may remain.
    QVERIFY(m_full->entries().isEmpty());
}

QTEST_GUILESS_MAIN(TestCheckedSaveFile)
#include "tst_checkedsavefile.moc"
