#include "socialmetadatapackage/socialmetadatapackage.h"

#include "rulepackage/zipextraction.h"
#include "folderstate.h"
#include "rulepackagebuilder.h"
#include "socialrulesfixture.h"
#include "testfiles.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using Builder = RulePackageBuilder;

namespace {

const QString version = QStringLiteral("1.1.0.0");

// The sample package of the version with a second adapter: another valid
// archive of the same version.
Builder::Social otherSample()
{
    Builder::Social content = Builder::sampleSocial(version);
    const QJsonObject rules = jsonFromText(QString::fromUtf8(content.rules)).toObject();
    QJsonArray adapters = rules.value("adapters").toArray();
    // Only the name differs from the first adapter, so the rules keep their form while the archive
    // gets other bytes and another hash than the plain sample.
    adapters.append(jsonReplaced(adapters.first(), {"name"}, QStringLiteral("instagram.other")));
    content.rules = Builder::socialRules(version, adapters);
    return content;
}

} // namespace

// What the social-metadata kind adds to the shared installation (tested with
// the cookie-consent kind): an archive of the version's name already in the
// cache is replaced only when it is no valid archive of that version.
class TestSocialMetadataPackageInstallation : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void installs_data();
    void installs();

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestSocialMetadataPackageInstallation::init()
{
    // Runs before each data row, so no row sees the cache, seed or source of the one before.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestSocialMetadataPackageInstallation::installs_data()
{
    QTest::addColumn<QString>("seed");    // a version, or none
    QTest::addColumn<QString>("stray");   // "", "damaged" or "valid": the archive file there
    QTest::addColumn<QString>("message"); // empty when installed

    QTest::newRow("empty cache") << "" << "" << "";
    QTest::newRow("damaged archive of the name overwritten") << "" << "damaged" << "";
    QTest::newRow("other valid archive of the version")
        << "" << "valid" << "Same-version social metadata archive hash conflict; no replacement";
    QTest::newRow("newer seed")
        << "2.0.0.0" << ""
        << "A newer social metadata package is already available; no downgrade";
}

void TestSocialMetadataPackageInstallation::installs()
{
    QFETCH(QString, seed);
    QFETCH(QString, stray);
    QFETCH(QString, message);

    const QString library = sevenZipLibraryPath(m_dir->path());
    const QString cache = path("cache");
    Builder::writeSocial(cache, Builder::sampleSocial("1.0.0.0"));
    if (!seed.isEmpty())
        Builder::writeSocial(path("seed"), Builder::sampleSocial(seed));
    const QString archivePath = cache + "/" + Builder::socialArchiveName(version);
    if (stray == "damaged")
        QVERIFY(writeFile(archivePath, "PK damaged"));
    if (stray == "valid")
        QVERIFY(writeFile(archivePath, Builder::zip(Builder::socialMembers(otherSample()))));
    Builder::writeSocial(path("source"), Builder::sampleSocial(version));
    const SocialMetadataPackage::Result given =
        SocialMetadataPackage::loadFromDirectory(path("source"), library);
    QVERIFY2(given.package, qPrintable(given.message));
    // Ageing comes before the snapshot, so it does not itself count as a change.
    ageFolderFiles(cache);
    const QMap<QString, QByteArray> before = folderState(cache);

    // The marker proves that installToCache sets the message on success too: the installing rows
    // expect an empty text, not this one.
    QString refusal = "not set";
    const bool installed =
        SocialMetadataPackage::installToCache(given.package, {cache, path("seed"), library},
                                              &refusal);

    QCOMPARE(refusal, message);
    QCOMPARE(installed, message.isEmpty());
    if (!installed) {
        QCOMPARE(folderState(cache), before);
        return;
    }
    const SocialMetadataPackage::Result current =
        SocialMetadataPackage::loadFromDirectory(cache, library);
    QVERIFY2(current.package, qPrintable(current.message));
    QCOMPARE(current.package->sha256, given.package->sha256);
    // For the damaged row this shows that the stray file was overwritten with the archive's bytes.
    QCOMPARE(readFile(archivePath), given.package->archiveBytes);
}

QTEST_GUILESS_MAIN(TestSocialMetadataPackageInstallation)

#include "tst_socialmetadatapackageinstallation.moc"
