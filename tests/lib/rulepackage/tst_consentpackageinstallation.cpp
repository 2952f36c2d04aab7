/*
 * Runs installToCache() against a folder prepared for each row and checks its result, its message
 * and the state of the cache afterwards. For a row, writePackage() fills cache and seed, prepare()
 * then disturbs the cache with links, locks or stray files, and package() builds the record to
 * install from a folder of its own. A snapshot taken just before the call is compared with one
 * taken after it. That order matters, since a change made after the first snapshot would be taken
 * for the work of the installation. The program has its own main(), which lets runLockHolder()
 * look at the command line before the tests start.
 */
#include "rulepackage/consentrulepackage.h"
#include "rulepackage/zipextraction.h"
#include "folderstate.h"
#include "lockholder.h"
#include "rulepackagebuilder.h"
#include "testfiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using Builder = RulePackageBuilder;
using Package = ConsentRulePackage::Package;
using PackagePointer = QSharedPointer<const Package>;

namespace {

// Ends the whole program and not just the row. QVERIFY cannot serve here: on failure it returns
// without a value, which does not compile in package(), and from a helper it would return only to
// the caller, which would go on.
void require(bool done, const char *what)
{
    if (!done)
        qFatal("cannot %s", what);
}

} // namespace

// Installing cookie-consent packages into a real cache folder; the rules the
// installation shares with the social-metadata kind are all tested here.
class TestConsentPackageInstallation : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void installs_data();
    void installs();

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }
    QString library() const { return sevenZipLibraryPath(m_dir->path()); }
    // Gives paths only and creates nothing: with an empty role for both, neither folder has been
    // written when the installation starts.
    ConsentRulePackage::Locations locations() const
    {
        return {path("cache"), path("seed"), library()};
    }
    PackagePointer package(const QString &role);
    void writePackage(const QString &role, const QString &directory);
    void prepare(const QString &setup);

    // Declared before m_holder and so destroyed after it: the lock's holder goes first, then the
    // folder that contains the lock file.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<LockHolder> m_holder; // one a case: a held lock ends with its case
};

void TestConsentPackageInstallation::init()
{
    // Replaced before the folder for the same reason: the previous row's holder ends while its
    // folder is still there.
    m_holder = std::make_unique<LockHolder>();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

PackagePointer TestConsentPackageInstallation::package(const QString &role)
{
    // Roles: "none" no package, "mismatch" a record whose SHA-256 is not its
    // archive's, else a version with "+other" for another archive of it.
    if (role == "none")
        return {};
    // A folder beside cache and seed, so that building the package to install leaves both
    // untouched.
    const QString source = path("source-" + role);
    writePackage(role == "mismatch" ? "1.0.0.0" : role, source);
    const ConsentRulePackage::Result loaded =
        ConsentRulePackage::loadFromDirectory(source, library());
    require(bool(loaded.package), "load the package to install");
    if (role != "mismatch")
        return loaded.package;
    // The loaded package is const, so the change is made to a copy; index, archive bytes and
    // version stay as they were loaded.
    auto altered = QSharedPointer<Package>::create(*loaded.package);
    // Keeps the length of a SHA-256 in hex, 32 bytes at two digits each.
    altered->sha256 = QString(64, QLatin1Char('0'));
    return altered;
}

void TestConsentPackageInstallation::writePackage(const QString &role, const QString &directory)
{
    // Roles: "" nothing, "corrupt" an index naming a missing archive, else a
    // version with "+other" for an archive that differs from the plain one's.
    if (role.isEmpty())
        return;
    const QString version = role == "corrupt" ? QStringLiteral("1.0.0.0") : role.section('+', 0, 0);
    Builder::Consent content = Builder::sampleConsent(version);
    // The licence is part of the archive, so another text changes the archive's bytes and hash
    // while the version stays the same.
    if (role.endsWith("+other"))
        content.license = "Another licence text.\n";
    Builder::writeConsent(directory, content);
    if (role == "corrupt")
        require(QFile::remove(directory + "/" + Builder::consentArchiveName(version)),
                "remove the archive");
}

// Runs after writePackage(), because "linked index" moves an index that has to exist. The rows
// that make the cache itself a link or a file need an empty cache role, or the name would be
// taken. An empty setup matches no branch and changes nothing.
void TestConsentPackageInstallation::prepare(const QString &setup)
{
    const QString cache = path("cache");
    if (setup == "linked cache") {
        require(QDir().mkpath(path("elsewhere")) && QFile::link(path("elsewhere"), cache),
                "link the cache");
    } else if (setup == "cache is a file") {
        require(writeFile(cache, "x"), "write a file");
    } else if (setup == "linked lock") {
        // The link's target is never created, so this is a dangling link: a check that only asks
        // whether the file exists would miss it.
        require(QDir().mkpath(cache) && QFile::link(path("elsewhere.lock"), cache + "/.update.lock"),
                "link the lock");
    } else if (setup == "held lock" || setup == "stale lock") {
        // The lock is the same file in both setups; they differ in whether the process that took
        // it still runs when the installation starts.
        require(QDir().mkpath(cache) && m_holder->hold(cache + "/.update.lock"), "hold the lock");
        if (setup == "stale lock")
            require(m_holder->kill(), "kill the holder");
    } else if (setup == "linked index") {
        // The cache's only index is a link: the cache holds no package.
        require(QFile::rename(cache + "/latest.json", path("outside.json"))
                    && QFile::link(path("outside.json"), cache + "/latest.json"),
                "link the index");
    } else if (setup == "linked archive") {
        // Bears the name of the archive to be installed, and its target does not exist: writing
        // through the link would create a file outside the cache.
        require(QDir().mkpath(cache)
                    && QFile::link(path("outside.zip"),
                                   cache + "/" + Builder::consentArchiveName("1.0.0.0")),
                "link the archive");
    } else if (setup == "stray archive") {
        require(putFile(cache + "/" + Builder::consentArchiveName("1.1.0.0"), "not this archive"),
                "write a stray archive");
    }
}

void TestConsentPackageInstallation::installs_data()
{
    QTest::addColumn<QString>("cache"); // package roles, see writePackage
    QTest::addColumn<QString>("seed");
    QTest::addColumn<QString>("setup"); // see prepare
    QTest::addColumn<QString>("install");
    // Empty for a successful installation; installs() derives the expected return value from this.
    QTest::addColumn<QString>("message");
    // "installed": the package is current; "unchanged": no byte or time of the
    // cache changed; "archive only": the archive is there, the index is not.
    QTest::addColumn<QString>("after");

    const QString downgrade = "A newer consent package is already available; no downgrade";
    const QString conflict = "Same-version consent hash conflict; no replacement";
    const QString unsafeCache = "Cannot create safe consent cache";
    QTest::newRow("empty cache") << "" << "" << "" << "1.0.0.0" << "" << "installed";
    // The seed counts as well as the cache: an empty cache does not allow a version older than the
    // seed's.
    QTest::newRow("newer seed: downgrade")
        << "" << "2.1.0.0" << "" << "2.0.0.0" << downgrade << "unchanged";
    QTest::newRow("newer cache: downgrade")
        << "2.1.0.0" << "" << "" << "2.0.0.0" << downgrade << "unchanged";
    // Succeeds without a write: the message is empty, yet neither bytes nor times in the cache may
    // change.
    QTest::newRow("already current") << "1.0.0.0" << "1.0.0.0" << "" << "1.0.0.0" << ""
                                     << "unchanged";
    QTest::newRow("same version, other cache archive")
        << "1.0.0.0" << "" << "" << "1.0.0.0+other" << conflict << "unchanged";
    QTest::newRow("same version, other seed archive")
        << "" << "1.0.0.0+other" << "" << "1.0.0.0" << conflict << "unchanged";
    // An index without its archive does not count as an installed package, so the same version is
    // written again and repairs the cache.
    QTest::newRow("corrupt cache, seed package")
        << "corrupt" << "1.0.0.0" << "" << "1.0.0.0" << "" << "installed";
    QTest::newRow("newer over older") << "1.0.0.0" << "" << "" << "1.1.0.0" << "" << "installed";
    QTest::newRow("numeric version order")
        << "1.9.0.0" << "1.9.0.0" << "" << "1.10.0.0" << "" << "installed";
    QTest::newRow("stray archive of the name overwritten")
        << "1.0.0.0" << "" << "stray archive" << "1.1.0.0" << "" << "installed";
    QTest::newRow("no package") << "1.0.0.0" << "" << "" << "none"
                                << "Refusing absent consent cache update" << "unchanged";
    QTest::newRow("record not of its archive")
        << "" << "" << "" << "mismatch" << "Refusing incomplete consent cache update"
        << "unchanged";
    QTest::newRow("linked cache") << "" << "" << "linked cache" << "1.0.0.0" << unsafeCache
                                  << "unchanged";
    QTest::newRow("cache is a file") << "" << "" << "cache is a file" << "1.0.0.0" << unsafeCache
                                     << "unchanged";
    QTest::newRow("linked lock") << "" << "" << "linked lock" << "1.0.0.0"
                                 << "Unsafe consent cache lock" << "unchanged";
    QTest::newRow("lock held by a running process")
        << "" << "" << "held lock" << "1.0.0.0"
        << "Consent cache is busy; retry on next startup" << "unchanged";
    QTest::newRow("lock left by an ended process")
        << "" << "" << "stale lock" << "1.0.0.0" << "" << "installed";
    QTest::newRow("linked archive")
        << "" << "" << "linked archive" << "1.0.0.0"
        << "Cannot write consent cache archive; previous index retained" << "unchanged";
    // Shows the order of the writes: the archive goes in first and the index last, so a failure at
    // the index leaves a new archive that no index names.
    QTest::newRow("linked index")
        << "1.0.0.0" << "" << "linked index" << "1.1.0.0"
        << "Cannot activate consent cache index; previous index retained" << "archive only";
}

void TestConsentPackageInstallation::installs()
{
    QFETCH(QString, cache);
    QFETCH(QString, seed);
    QFETCH(QString, setup);
    QFETCH(QString, install);
    QFETCH(QString, message);
    QFETCH(QString, after);

    writePackage(cache, path("cache"));
    writePackage(seed, path("seed"));
    prepare(setup);
    const PackagePointer given = package(install);
    // Has to come before the snapshot: the times it sets are part of the state that "unchanged"
    // compares.
    ageFolderFiles(path("cache"));
    const QMap<QString, QByteArray> before = folderState(path("cache"));

    // A text that no row expects. Success must therefore clear the message, not just leave it
    // alone.
    QString refusal = "not set";
    const bool installed = ConsentRulePackage::installToCache(given, locations(), &refusal);

    QCOMPARE(refusal, message);
    QCOMPARE(installed, message.isEmpty());
    QMap<QString, QByteArray> now = folderState(path("cache"));
    // Rows that keep a foreign lock, such as the held one, end here, before the check that the
    // lock is gone.
    if (after == "unchanged") {
        QCOMPARE(now, before);
        return;
    }
    // The row without a package has a null pointer here, but it expects "unchanged" and has
    // already returned.
    const QString archiveName = Builder::consentArchiveName(given->version);
    QCOMPARE(readFile(path("cache") + "/" + archiveName), given->archiveBytes);
    if (after == "installed") {
        // Loading the cache again checks index and archive together, as a later start would find
        // them.
        const ConsentRulePackage::Result current =
            ConsentRulePackage::loadFromDirectory(path("cache"), library());
        QVERIFY2(current.package, qPrintable(current.message));
        QCOMPARE(current.package->version, given->version);
        QCOMPARE(current.package->indexBytes, given->indexBytes);
    } else {
        QCOMPARE(now.value("latest.json"), before.value("latest.json"));
    }
    // Nothing else changed: older archives stay, and the lock is gone.
    QMap<QString, QByteArray> kept = before;
    // The three names that an installation may touch are taken out of both snapshots; what remains
    // has to match exactly. A stale lock is in the first snapshot only, so leaving its name in
    // would fail that row.
    for (const QString &name : {QStringLiteral("latest.json"), archiveName,
                                QStringLiteral(".update.lock")}) {
        now.remove(name);
        kept.remove(name);
    }
    QVERIFY(!QFile::exists(path("cache/.update.lock")));
    QCOMPARE(now, kept);
}

int main(int argc, char *argv[])
{
    // A result of zero or more is the exit code of a run that was not meant to test anything. This
    // has to come before the application object and qExec(), or such a run would execute the whole
    // test.
    const int held = runLockHolder(argc, argv);
    if (held >= 0)
        return held;
    QCoreApplication app(argc, argv);
    TestConsentPackageInstallation test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_consentpackageinstallation.moc"
