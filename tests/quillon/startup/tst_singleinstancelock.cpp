/*
 * Checks who can take the single-instance lock and where its file lies. LockHolder plays the other
 * instance, for which this program also serves as the holder, so main() looks for that role before
 * it runs any test. Each case gets a fresh runtime folder through XDG_RUNTIME_DIR, so no lock
 * carries over.
 */
#include "startup/singleinstancelock.h"

#include "lockholder.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

// The lock as a second case manager meets it: held by another running
// process, left by a killed one, or held in this process.
class TestSingleInstanceLock : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void refusesWhileAnotherInstanceRuns();
    void takesLockOfKilledInstance();
    void liesInOwnerOnlyFolderWithoutRuntimeFolder();

private:
    std::unique_ptr<QTemporaryDir> m_runtime;
};

void TestSingleInstanceLock::init()
{
    // Replacing the pointer also deletes the previous case's folder with whatever lock file is in
    // it.
    m_runtime = std::make_unique<QTemporaryDir>();
    QVERIFY(m_runtime->isValid());
    QVERIFY(QFile::setPermissions(m_runtime->path(), QFile::ReadOwner | QFile::WriteOwner
                                                         | QFile::ExeOwner));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime->path()));
}

void TestSingleInstanceLock::cleanup()
{
    qunsetenv("XDG_RUNTIME_DIR");
    qunsetenv("TMPDIR");
}

void TestSingleInstanceLock::refusesWhileAnotherInstanceRuns()
{
    QCOMPARE(SingleInstanceLock::path(), m_runtime->filePath("zkq.lock"));
    LockHolder other;
    QVERIFY(other.hold(SingleInstanceLock::path()));
    SingleInstanceLock second;
    QVERIFY(!second.tryTake());

    QVERIFY(other.release());
    // The object that was refused can try again once the holder has let go.
    QVERIFY(second.tryTake());
    SingleInstanceLock third;
    // Refused although second belongs to the same process: the lock is held per object, not per
    // process.
    QVERIFY(!third.tryTake());
}

void TestSingleInstanceLock::takesLockOfKilledInstance()
{
    LockHolder crashed;
    QVERIFY(crashed.hold(SingleInstanceLock::path()));
    QVERIFY(crashed.kill());
    // The file outlives its killed owner, so its mere presence must not count as a held lock.
    QVERIFY(QFileInfo::exists(SingleInstanceLock::path()));
    SingleInstanceLock next;
    QVERIFY(next.tryTake());
}

void TestSingleInstanceLock::liesInOwnerOnlyFolderWithoutRuntimeFolder()
{
    qunsetenv("XDG_RUNTIME_DIR");
    qputenv("TMPDIR", QFile::encodeName(m_runtime->path()));
    const QFileInfo lock(SingleInstanceLock::path());
    // The lock lies one folder below TMPDIR, not directly in it, so that this folder can be closed
    // to other users.
    QCOMPARE(QFileInfo(lock.absolutePath()).absolutePath(), m_runtime->path());
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup
        | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    QCOMPARE(QFileInfo(lock.absolutePath()).permissions() & others, QFile::Permissions());
    SingleInstanceLock only;
    QVERIFY(only.tryTake());
}

int main(int argc, char *argv[])
{
    // A result of 0 or more is the exit code of a finished holder run; a negative one means this
    // is the test run.
    const int held = runLockHolder(argc, argv);
    if (held >= 0)
        return held;
    QCoreApplication app(argc, argv);
    TestSingleInstanceLock test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_singleinstancelock.moc"
