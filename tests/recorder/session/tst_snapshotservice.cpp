/*
 * Checks how SnapshotService names, answers and writes snapshot files. A request leaves an id and
 * a tick count; serve weighs a captured frame against them and returns an answer whose id is empty
 * when the frame settles no request. TMPDIR points at the fixture's temporary folder during each
 * test, and cleanup removes the file of the shared id so that the next test starts without it.
 */
#include "session/snapshotservice.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Thirty-two lower-case hex digits, the form filePath accepts; the data rows below vary its case
// and length.
const QByteArray id = QByteArrayLiteral("0123456789abcdef0123456789abcdef");

// The single colour lets a test tell from the saved file which frame was written.
CapturedFrame frameAt(qint64 ticks, const QColor &colour, bool held = false)
{
    CapturedFrame frame;
    frame.image = QImage(8, 6, QImage::Format_ARGB32);
    frame.image.fill(colour);
    frame.frameTime = ticks;
    frame.held = held;
    return frame;
}

} // namespace

class TestSnapshotService : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void onlyLowerHexIdsNameAFile_data();
    void onlyLowerHexIdsNameAFile();
    void firstFrameAfterTheRequestAnswers();
    void heldFrameAnswersFailed();
    void laterRequestReplacesPendingOne();
    void fileIsOwnerOnlyAndReplacesALink();

private:
    QTemporaryDir m_temp;
};

void TestSnapshotService::init()
{
    QVERIFY(m_temp.isValid());
    // Qt takes its temporary path from TMPDIR on Unix, so this has to be set before a test asks
    // for a file path.
    qputenv("TMPDIR", QFile::encodeName(m_temp.path()));
}

void TestSnapshotService::cleanup()
{
    QFile::remove(SnapshotService::filePath(id));
}

void TestSnapshotService::onlyLowerHexIdsNameAFile_data()
{
    QTest::addColumn<QByteArray>("requestId");
    QTest::addColumn<bool>("named");
    QTest::newRow("lower hex") << id << true;
    QTest::newRow("upper hex") << id.toUpper() << false;
    // 31 digits, one fewer than needed; the next row has 33.
    QTest::newRow("short") << id.left(31) << false;
    QTest::newRow("long") << id + 'a' << false;
    QTest::newRow("path") << QByteArray("../../../../../../../etc/passwdxx") << false;
}

void TestSnapshotService::onlyLowerHexIdsNameAFile()
{
    QFETCH(QByteArray, requestId);
    QFETCH(bool, named);
    const QString path = SnapshotService::filePath(requestId);
    QCOMPARE(!path.isEmpty(), named);
    if (named)
        QCOMPARE(path, QDir(m_temp.path()).filePath(
                           "sablonet-screen-snapshot-" + QString::fromLatin1(id) + ".png"));
}

void TestSnapshotService::firstFrameAfterTheRequestAnswers()
{
    SnapshotService service;
    QCOMPARE(service.serve(frameAt(5, Qt::red)).id, QByteArray());
    service.request(id, 100);
    // Tick 99 lies before the request's 100, so the request stays pending. The bound is inclusive:
    // the frame at exactly 100 answers it.
    QCOMPARE(service.serve(frameAt(99, Qt::red)).id, QByteArray());
    const SnapshotService::Answer answer = service.serve(frameAt(100, Qt::blue));
    QCOMPARE(answer.id, id);
    QVERIFY(answer.written);
    const QImage saved(SnapshotService::filePath(id));
    QCOMPARE(saved.size(), QSize(8, 6));
    QCOMPARE(saved.pixelColor(3, 3), QColor(Qt::blue));
    // The answer at tick 100 used the request up, so a later frame finds nothing pending.
    QCOMPARE(service.serve(frameAt(200, Qt::green)).id, QByteArray());
}

void TestSnapshotService::heldFrameAnswersFailed()
{
    SnapshotService service;
    service.request(id, 100);
    // A held frame settles the request at once although tick 50 is before 100: the answer carries
    // the id, but nothing is written.
    const SnapshotService::Answer answer = service.serve(frameAt(50, Qt::red, true));
    QCOMPARE(answer.id, id);
    QVERIFY(!answer.written);
    QVERIFY(!QFileInfo::exists(SnapshotService::filePath(id)));
}

void TestSnapshotService::laterRequestReplacesPendingOne()
{
    SnapshotService service;
    const QByteArray second = QByteArray(32, 'e');
    service.request(id, 10);
    service.request(second, 20);
    // Tick 30 is late enough for both requests, so the id returned shows which one was still
    // pending.
    QCOMPARE(service.serve(frameAt(30, Qt::red)).id, second);
    // cleanup removes only the file of the shared id, so this one has to go here.
    QFile::remove(SnapshotService::filePath(second));
}

void TestSnapshotService::fileIsOwnerOnlyAndReplacesALink()
{
    const QString victim = m_temp.filePath(QStringLiteral("victim.txt"));
    QFile original(victim);
    QVERIFY(original.open(QIODevice::WriteOnly));
    original.write("untouched");
    original.close();
    const QString path = SnapshotService::filePath(id);
    // The link occupies the very path the image is written to; a write that followed it would
    // change victim.txt instead of replacing the link.
    QVERIFY(QFile::link(victim, path));

    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QVERIFY(SnapshotService::writeImage(image, path));
    QVERIFY(!QFileInfo(path).isSymLink());
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup
                                            | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                            | QFileDevice::WriteOther | QFileDevice::ExeOther;
    // The mask leaves only the group and other bits, so a single one of them fails the comparison;
    // the owner's bits are not compared.
    QCOMPARE(QFileInfo(path).permissions() & others, QFileDevice::Permissions());
    QVERIFY(original.open(QIODevice::ReadOnly));
    QCOMPARE(original.readAll(), QByteArray("untouched"));
    QCOMPARE(QImage(path).pixelColor(0, 0), QColor(Qt::red));
}

QTEST_GUILESS_MAIN(TestSnapshotService)
#include "tst_snapshotservice.moc"
