/*
 * Checks how the rule loader chooses between a cached and a seed package, what it reports when
 * neither can be used, and that the loaded rules really drive an evaluation. Each test writes
 * packages into the cache and seed folders of a temporary directory, points the loader there
 * through locations(), and compares the returned rules and the log with what was written. The
 * rules bytes are rebuilt from the same fixture for the comparison, which relies on the builder
 * giving equal output for equal input.
 */
#include "capture/social/loadsocialmetadatarules.h"

#include "logcapture.h"
#include "rulepackage/zipextraction.h"
#include "rulepackagebuilder.h"
#include "socialcapturefixture.h"

#include <QDir>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

using namespace SocialCaptureFixture;

namespace {

const QString TiktokPost = QStringLiteral("https://www.tiktok.com/@someone/video/7234567890123456789");

// The rule engine's fixture adapters as rules of that version.
QByteArray rulesOfVersion(const QString &version)
{
    // Only the adapters come from the fixture; the version is the caller's, so two packages differ
    // in their rules bytes as well as in their names.
    return RulePackageBuilder::socialRules(
        version, validRules().rules.value(QLatin1String("adapters")).toArray());
}

// A package of those rules; a package carries rules of its own version.
QString writePackage(const QString &directory, const QString &version)
{
    RulePackageBuilder::Social content;
    content.rules = rulesOfVersion(version);
    content.version = version;
    // The returned string is the digest that packageIsSelected compares with the loaded package's
    // SHA-256.
    return RulePackageBuilder::writeSocial(directory, content);
}

} // namespace

// Holds one temporary directory per test run, which the helper methods turn into loader locations.
class TestLoadSocialMetadataRules : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void packageIsSelected_data();
    void packageIsSelected();
    void withoutPackageRulesAreUnavailable_data();
    void withoutPackageRulesAreUnavailable();
    void selectedRulesDriveTheEvaluation();

private:
    SocialMetadataPackage::Locations locations() const;

    std::unique_ptr<QTemporaryDir> m_folder;
};

void TestLoadSocialMetadataRules::init()
{
    // Qt Test calls init() before every data row, and assigning a new directory deletes the
    // previous one, so no package of an earlier row can be picked up by a later one.
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    // Both folders exist even when a row leaves one empty, so the rows test a missing package and
    // not a missing folder.
    QVERIFY(QDir(m_folder->path()).mkpath("cache"));
    QVERIFY(QDir(m_folder->path()).mkpath("seed"));
}

SocialMetadataPackage::Locations TestLoadSocialMetadataRules::locations() const
{
    SocialMetadataPackage::Locations where;
    where.cacheDirectory = m_folder->filePath("cache");
    where.seedDirectory = m_folder->filePath("seed");
    where.sevenZipLibraryPath = sevenZipLibraryPath(m_folder->path());
    return where;
}

void TestLoadSocialMetadataRules::packageIsSelected_data()
{
    QTest::addColumn<QString>("cacheVersion");
    QTest::addColumn<QString>("seedVersion");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QStringList>("warnings");

    // An empty version means that no package is written there. The cache is missed in this row, so
    // a warning is expected although the load succeeds.
    QTest::newRow("seed only") << "" << "2.1.0.7" << "seed"
                               << QStringList{"Social metadata acquisition: Cache "
                                              "unavailable/invalid; external seed selected"};
    QTest::newRow("newer cache") << "2.1.0.8" << "2.1.0.7" << "cache" << QStringList();
    QTest::newRow("newer seed") << "2.1.0.7" << "2.1.1.0" << "seed" << QStringList();
}

void TestLoadSocialMetadataRules::packageIsSelected()
{
    QFETCH(QString, cacheVersion);
    QFETCH(QString, seedVersion);
    QFETCH(QString, chosen);
    QFETCH(QStringList, warnings);
    // Keyed by folder name, so the value in the chosen column finds both the expected directory
    // and the expected digest.
    QMap<QString, QString> digests;
    if (!cacheVersion.isEmpty())
        digests.insert("cache", writePackage(m_folder->filePath("cache"), cacheVersion));
    digests.insert("seed", writePackage(m_folder->filePath("seed"), seedVersion));

    // The capture has to exist before the load, whose messages are checked below.
    LogCapture log;
    const SocialMetadataRules rules = loadSocialMetadataRules(locations());
    QCOMPARE(rules.status, QStringLiteral("valid"));
    QVERIFY(rules.package);
    const QString directory = m_folder->filePath(chosen);
    QCOMPARE(rules.package->directory, directory);
    QCOMPARE(rules.package->sha256, digests.value(chosen));
    const QString version = chosen == QLatin1String("cache") ? cacheVersion : seedVersion;
    QCOMPARE(rules.rulesBytes, rulesOfVersion(version));
    QCOMPARE(rules.rules, QJsonDocument::fromJson(rulesOfVersion(version)).object());
    // The colon in the search text leaves out the "selected" line, which has none and is checked
    // on its own next.
    QCOMPARE(log.messagesContaining("Social metadata acquisition:"), warnings);
    QCOMPARE(log.messagesContaining("Social metadata acquisition selected"),
             QStringList{QStringLiteral("Social metadata acquisition selected \"%1\" version "
                                        "\"%2\" SHA256 \"%3\"")
                             .arg(directory, version, digests.value(chosen))});
}

void TestLoadSocialMetadataRules::withoutPackageRulesAreUnavailable_data()
{
    QTest::addColumn<bool>("damaged");

    QTest::newRow("no package") << false;
    QTest::newRow("archive not the one indexed") << true;
}

void TestLoadSocialMetadataRules::withoutPackageRulesAreUnavailable()
{
    QFETCH(bool, damaged);
    if (damaged) {
        const QString seed = m_folder->filePath("seed");
        writePackage(seed, "2.1.0.7");
        // Same size, other bytes: the index's SHA-256 no longer matches.
        QFile archive(QDir(seed).filePath(RulePackageBuilder::socialArchiveName("2.1.0.7")));
        // ReadWrite keeps the existing content. The file closes at the end of this block, so the
        // changed byte is on disk before the loader runs.
        QVERIFY(archive.open(QIODevice::ReadWrite));
        QByteArray bytes = archive.readAll();
        // Flipping the lowest bit always gives a different byte, whatever the old value: 0x00
        // becomes 0x01 and 0x01 becomes 0x00.
        bytes[bytes.size() - 1] = char(bytes.at(bytes.size() - 1) ^ 0x01);
        // Reading left the position at the end, so without the seek the write would append a
        // second copy and change the size.
        QVERIFY(archive.seek(0));
        QCOMPARE(archive.write(bytes), bytes.size());
    }
    LogCapture log;
    const SocialMetadataRules rules = loadSocialMetadataRules(locations());
    QCOMPARE(rules.status, QStringLiteral("rules_unavailable"));
    QVERIFY(!rules.package);
    QVERIFY(rules.rulesBytes.isEmpty());
    QVERIFY(rules.rules.isEmpty());
    // The search text has no colon here, so it would also find a "selected" line; the single
    // expected message therefore proves that nothing was selected.
    QCOMPARE(log.messagesContaining("Social metadata acquisition"),
             QStringList{"Social metadata acquisition: No valid external social-metadata "
                         "package; restore the social metadata seed or update online"});
}

void TestLoadSocialMetadataRules::selectedRulesDriveTheEvaluation()
{
    // With no cache package the seed is the only source, so its version must come out in the
    // evaluation's record.
    writePackage(m_folder->filePath("seed"), "2.1.0.7");
    const SocialMetadataRules rules = loadSocialMetadataRules(locations());
    const QByteArray answer = compact(pageSnapshot(
        TiktokPost,
        QJsonArray{island("page", tiktokItemList(QStringLiteral("7234567890123456789"), "someone"))}));
    // The empty braces pass no captured-response reader, so the match has to come from the island
    // in the page's answer.
    const SocialPostCapture::Evaluation evaluation = SocialPostCapture::evaluate(
        rules, SocialPostCapture::SideTicket{"left", answeredTicket(QUrl(TiktokPost), answer)},
        {}, QString());
    QCOMPARE(evaluation.metadata.value("status").toString(), QString("matched"));
    QCOMPARE(evaluation.metadata.value("ruleVersion").toString(), QString("2.1.0.7"));
}

// No test here needs a window or a web view, so a core application without a GUI is enough.
QTEST_GUILESS_MAIN(TestLoadSocialMetadataRules)
#include "tst_loadsocialmetadatarules.moc"
