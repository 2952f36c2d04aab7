/*
 * Checks how a file is recognised as the same one later, first by its path, size and times, then
 * by a token that adds three digests. The identity tests capture a file, change it in one way and
 * ask whether it still matches. The token test builds a matching token from a fresh capture and
 * spoils one field per row. The digests themselves are compared with those of command line tools,
 * so the code under test is not its own reference.
 */
#include "packaging/fileidentity.h"

#include "packagingtestsupport.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <functional>
#include <memory>

namespace {

using Token = Acquisition::ArchiveValidationToken;

} // namespace

class TestFileIdentity : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void fileIdentity_data();
    void fileIdentity();
    void identityRejects_data();
    void identityRejects();
    void tokenAgainstArchive_data();
    void tokenAgainstArchive();
    void digestsMatchTheTools();

private:
    QString scratch(const QString &name) const { return m_dir->filePath(name); }

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestFileIdentity::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestFileIdentity::fileIdentity_data()
{
    // Each row carries the change as a function that reports success, so a change that did not
    // take place stops the test instead of passing as a match.
    QTest::addColumn<std::function<bool(const QString &)>>("change");
    QTest::addColumn<bool>("same");

    using Change = std::function<bool(const QString &)>;
    QTest::newRow("untouched") << Change([](const QString &) { return true; }) << true;
    QTest::newRow("byte appended") << Change([](const QString &path) {
        QFile file(path);
        return file.open(QIODevice::Append) && file.write("!") == 1;
    }) << false;
    // ReadWrite does not truncate, so Z overwrites the first byte and the size stays 9; the times
    // have to give the change away.
    QTest::newRow("same size rewritten later") << Change([](const QString &path) {
        // The pause lets the clock move past the timestamp of the first write, which a file system
        // with coarse times could otherwise repeat.
        QThread::msleep(20);
        QFile file(path);
        return file.open(QIODevice::ReadWrite) && file.write("Z") == 1;
    }) << false;
    QTest::newRow("modification time set back") << Change([](const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadWrite)
               && file.setFileTime(QDateTime::fromSecsSinceEpoch(1000000),
                                   QFileDevice::FileModificationTime);
    }) << false;
    QTest::newRow("permissions changed") << Change([](const QString &path) {
        QThread::msleep(20);
        return QFile::setPermissions(path, QFileDevice::ReadOwner);
    }) << false;
    // Path, size and bytes end up equal, so only the attributes of the newly made file can tell it
    // from the captured one.
    QTest::newRow("replaced by an equal copy") << Change([](const QString &path) {
        QThread::msleep(20);
        return QFile::copy(path, path + ".copy") && QFile::remove(path)
               && QFile::rename(path + ".copy", path);
    }) << false;
    QTest::newRow("removed") << Change([](const QString &path) { return QFile::remove(path); })
                             << false;
}

void TestFileIdentity::fileIdentity()
{
    QFETCH(std::function<bool(const QString &)>, change);
    QFETCH(bool, same);
    const QString path = scratch("sub/archive.zip");
    QVERIFY(putFile(path, "zip bytes"));
    const QFileInfo info(path);
    const FileIdentity identity = captureFileIdentity(info);
    QVERIFY(identity.valid);
    // The text "zip bytes" has nine characters.
    QCOMPARE(identity.size, 9);
    QCOMPARE(identity.absolutePath, path);
    QVERIFY(change(path));
    // The detour through .. and . names the same file, so the comparison must clean the path
    // before it compares; otherwise the untouched row would fail.
    const QString uncleaned = scratch("sub/../sub/./archive.zip");
    QCOMPARE(sameFileIdentity(QFileInfo(uncleaned), identity), same);
    // A QFileInfo that cached the old state is read afresh.
    QCOMPARE(sameFileIdentity(info, identity), same);
}

void TestFileIdentity::identityRejects_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("empty file") << "empty";
    QTest::newRow("folder") << "folder";
    QTest::newRow("missing") << "missing";
    QTest::newRow("link to a file") << "link";
}

void TestFileIdentity::identityRejects()
{
    QFETCH(QString, kind);
    const QString path = scratch("subject");
    const QString target = scratch("target");
    // The target is written for every kind, because the forged identity below is taken from it;
    // the kind "missing" has no branch and leaves the subject path without a file.
    QVERIFY(putFile(target, "bytes"));
    if (kind == QLatin1String("empty"))
        QVERIFY(putFile(path, {}));
    else if (kind == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(path));
    else if (kind == QLatin1String("link"))
        QVERIFY(QFile::link(target, path));
    const FileIdentity identity = captureFileIdentity(QFileInfo(path));
    QVERIFY(!identity.valid);
    QVERIFY(!sameFileIdentity(QFileInfo(path), identity));
    // A valid identity with its path swapped gets past the checks of flag and path. In the link
    // row QFileInfo follows the link to this same target, so size and times agree too, and the
    // link itself must be the reason for refusal.
    FileIdentity forged = captureFileIdentity(QFileInfo(target));
    forged.absolutePath = path;
    QVERIFY(!sameFileIdentity(QFileInfo(path), forged));
}

void TestFileIdentity::tokenAgainstArchive_data()
{
    QTest::addColumn<std::function<void(Token &)>>("spoil");
    QTest::addColumn<bool>("matches");

    using Spoil = std::function<void(Token &)>;
    QTest::newRow("as made") << Spoil([](Token &) {}) << true;
    QTest::newRow("not valid") << Spoil([](Token &t) { t.valid = false; }) << false;
    QTest::newRow("no MD5") << Spoil([](Token &t) { t.md5.clear(); }) << false;
    QTest::newRow("no SHA3-256") << Spoil([](Token &t) { t.sha3_256.clear(); }) << false;
    QTest::newRow("no SHA-256") << Spoil([](Token &t) { t.sha2_256.clear(); }) << false;
    QTest::newRow("other size") << Spoil([](Token &t) { ++t.size; }) << false;
    QTest::newRow("other birth") << Spoil([](Token &t) { t.birth = t.birth.addSecs(-1); })
                                 << false;
    QTest::newRow("other change time")
        << Spoil([](Token &t) { t.metadataChanged = t.metadataChanged.addMSecs(1); }) << false;
    QTest::newRow("other canonical path")
        << Spoil([](Token &t) { t.canonicalPath += QLatin1Char('x'); }) << false;
}

void TestFileIdentity::tokenAgainstArchive()
{
    QFETCH(std::function<void(Token &)>, spoil);
    QFETCH(bool, matches);
    const QString path = scratch("archive.zip");
    QVERIFY(putFile(path, noise(1000, 7)));
    const FileIdentity identity = captureFileIdentity(QFileInfo(path));
    const FileDigests::Result digests = computeArchiveDigests(path);
    QVERIFY(identity.valid && digests.ok);
    // The fields come from the file just captured and digested, so the token matches until spoil
    // runs, and a false result can be put down to the one field a row alters.
    Token token;
    token.valid = true;
    token.absolutePath = identity.absolutePath;
    token.canonicalPath = identity.canonicalPath;
    token.size = identity.size;
    token.modified = identity.modified;
    token.metadataChanged = identity.metadataChanged;
    token.birth = identity.birth;
    token.md5 = digests.md5;
    token.sha3_256 = digests.sha3_256;
    token.sha2_256 = digests.sha2_256;
    spoil(token);
    QCOMPARE(tokenMatchesArchive(token, QFileInfo(path)), matches);
}

void TestFileIdentity::digestsMatchTheTools()
{
    const QString path = scratch("digest.bin");
    QVERIFY(putFile(path, noise(2 * 1048576 + 3, 4)));
    const FileDigests::Result digests = computeArchiveDigests(path);
    QVERIFY(digests.ok);
    QCOMPARE(digests.sha2_256, toolDigest("sha256sum", {}, path));
    QCOMPARE(digests.md5, toolDigest("md5sum", {}, path));
    // The -r option makes openssl print the digest first and the file name after it, in the layout
    // of sha256sum and md5sum.
    QCOMPARE(digests.sha3_256, toolDigest("openssl", {"dgst", "-sha3-256", "-r"}, path));

    const FileDigests::Result missing = computeArchiveDigests(scratch("missing.bin"));
    QVERIFY(!missing.ok);
    // A failed read must leave the digests empty, so that a caller who overlooks ok cannot take a
    // partial value for a real one.
    QVERIFY(missing.md5.isEmpty() && missing.sha2_256.isEmpty() && missing.sha3_256.isEmpty());
}

QTEST_GUILESS_MAIN(TestFileIdentity)
#include "tst_fileidentity.moc"
