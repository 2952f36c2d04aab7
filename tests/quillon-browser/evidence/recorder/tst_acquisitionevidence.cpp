/*
 * Checks which social metadata rule package the recorder picks when the application data folder,
 * the install folder, both or neither hold one. Each row writes the packages into two temporary
 * folders, points the program's folder settings there, constructs a recorder and compares the
 * rules it reports.
 */
#include "evidence/recorder/acquisitionevidence.h"

#include "foundation/filesystemutil.h"

#include "socialcapturefixture.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

// The program's evidence recorder of this build selects the run's social
// metadata rules once: the cache in the application data wins over the seed
// installed with the program when it is newer.
class tst_AcquisitionEvidence : public QObject
{
    Q_OBJECT

private slots:
    void socialMetadataRules_data();
    void socialMetadataRules();
};

void tst_AcquisitionEvidence::socialMetadataRules_data()
{
    QTest::addColumn<QString>("cacheVersion");
    QTest::addColumn<QString>("seedVersion");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("version");
    // An empty version means that no package is written on that side.
    QTest::newRow("seed only") << "" << "1.0.0.1" << "valid" << "1.0.0.1";
    QTest::newRow("newer cache") << "1.0.0.2" << "1.0.0.1" << "valid" << "1.0.0.2";
    QTest::newRow("older cache") << "1.0.0.1" << "1.0.0.3" << "valid" << "1.0.0.3";
    QTest::newRow("no package") << "" << "" << "rules_unavailable" << "";
}

void tst_AcquisitionEvidence::socialMetadataRules()
{
    QFETCH(QString, cacheVersion);
    QFETCH(QString, seedVersion);
    QFETCH(QString, status);
    QFETCH(QString, version);
    QTemporaryDir appData;
    QTemporaryDir install;
    QVERIFY(appData.isValid() && install.isValid());
    // These settings are shared by the process, so they are set before the recorder is constructed
    // and again for each row.
    FileSystemUtil::AppDataDir = appData.path();
    FileSystemUtil::InstallDataDir = install.path();
    if (!cacheVersion.isEmpty())
        SocialCaptureFixture::writeRulePackage(appData.filePath(QStringLiteral("social-metadata")), cacheVersion);
    if (!seedVersion.isEmpty())
        SocialCaptureFixture::writeRulePackage(install.filePath(QStringLiteral("social-metadata")), seedVersion);

    const AcquisitionEvidence evidence(nullptr);

    const SocialMetadataRules rules = evidence.socialMetadataRules();
    QCOMPARE(rules.status, status);
    QCOMPARE(rules.rules.value(QLatin1String("version")).toString(), version);
    // The package itself is present exactly when a version was selected.
    QCOMPARE(rules.package.isNull(), version.isEmpty());
}

QTEST_GUILESS_MAIN(tst_AcquisitionEvidence)
#include "tst_acquisitionevidence.moc"
