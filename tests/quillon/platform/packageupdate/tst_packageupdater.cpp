#include "platform/packageupdate/cookieconsentupdater.h"
#include "platform/packageupdate/socialmetadataupdater.h"

#include "rulepackage/zipextraction.h"
#include "localhttpserver.h"
#include "rulepackagebuilder.h"
#include "socialrulesfixture.h"
#include "testfiles.h"

#include <QSignalSpy>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using Builder = RulePackageBuilder;
using Response = LocalHttpServer::Response;

namespace {

const QString retaining = QStringLiteral("; retaining local package");

// A package of either kind as the service and the seed folder hold it.
struct Published
{
    QByteArray index;
    QByteArray archive;
    QString sha256;
};

Published published(bool social, const QString &version, bool other = false)
{
    Published made;
    if (social) {
        Builder::Social content = Builder::sampleSocial(version);
        if (other)
            content.rulesApiVersion = 2;
        made.archive = Builder::zip(Builder::socialMembers(content));
        made.index = compactJson(
            Builder::socialIndex(version, content.rulesApiVersion, made.archive));
    } else {
        Builder::Consent content = Builder::sampleConsent(version);
        if (other)
            content.license = "Another licence text.\n";
        made.archive = Builder::zip(Builder::consentMembers(content));
        made.index = compactJson(Builder::consentIndex(version, made.archive));
    }
    made.sha256 = Builder::sha256(made.archive);
    return made;
}

// The index padded with blanks inside its object to exactly `size` bytes.
QByteArray padded(QByteArray index, int size)
{
    index.insert(1, QByteArray(size - index.size(), ' '));
    return index;
}

} // namespace

// The updaters against an HTTPS server of the test's own whose certificate
// the process trusts, with real package folders.
class TestPackageUpdater : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void runsOnePass_data();
    void runsOnePass();
    void refusesBaseAddress_data();
    void refusesBaseAddress();
    void resolvesIndexBesideBase_data();
    void resolvesIndexBesideBase();
    void startsOnce();
    void staysSilentWhenDestroyedMidDownload();

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }
    PackageLocations locations() const;
    QString chosenVersion(bool social) const;
    std::unique_ptr<PackageUpdater> updater(bool social, const QUrl &base, int timeoutMs = 15000);
    QString runPass(PackageUpdater *updater);
    QByteArray target(bool social, const QString &name) const;

    SelfSignedCertificate m_certificate;
    std::unique_ptr<LocalHttpServer> m_server;
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestPackageUpdater::initTestCase()
{
    m_certificate = SelfSignedCertificate::create();
    QSslConfiguration trusting = QSslConfiguration::defaultConfiguration();
    trusting.addCaCertificate(m_certificate.certificate());
    QSslConfiguration::setDefaultConfiguration(trusting);
}

void TestPackageUpdater::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_server = std::make_unique<LocalHttpServer>();
    m_server->setCertificate(m_certificate);
    QVERIFY(m_server->listenTls());
}

PackageLocations TestPackageUpdater::locations() const
{
    return {path("cache"), path("seed"), sevenZipLibraryPath(m_dir->path())};
}

// The version a browser's selection chooses now.
QString TestPackageUpdater::chosenVersion(bool social) const
{
    if (social) {
        const SocialMetadataPackage::Result result =
            SocialMetadataPackage::loadPreferred(locations());
        return result.package ? result.package->version : QString();
    }
    const ConsentRulePackage::Result result = ConsentRulePackage::loadPreferred(locations());
    return result.package ? result.package->version : QString();
}

std::unique_ptr<PackageUpdater> TestPackageUpdater::updater(bool social, const QUrl &base,
                                                            int timeoutMs)
{
    if (social)
        return std::make_unique<SocialMetadataUpdater>(locations(), base, nullptr, nullptr,
                                                       timeoutMs);
    return std::make_unique<CookieConsentUpdater>(locations(), base, nullptr, nullptr,
                                                  timeoutMs);
}

QString TestPackageUpdater::runPass(PackageUpdater *updater)
{
    QSignalSpy finished(updater, &PackageUpdater::finished);
    updater->start();
    if (!finished.wait(60000) || finished.size() != 1)
        return QStringLiteral("no single finished");
    return finished.first().first().toString();
}

QByteArray TestPackageUpdater::target(bool social, const QString &name) const
{
    return ("/updates/" + QString(social ? "social-metadata/" : "cookie-consent/") + name)
        .toUtf8();
}

void TestPackageUpdater::runsOnePass_data()
{
    QTest::addColumn<bool>("social");
    QTest::addColumn<QString>("seed");     // the seed's version, or none
    QTest::addColumn<QString>("remote");   // the service's version, "+other" another archive
    // What the service does: "serve", "moved 301", "moved 302", "missing", "declared 65537",
    // "unsized 65537", "exact 65536", "short archive", "silent", "not an index".
    QTest::addColumn<QString>("service");
    QTest::addColumn<QString>("status");   // "installed" for the installed text
    QTest::addColumn<QString>("current");  // the version the browsers choose afterwards

    const QString upToDate = "External consent package is current; archive download skipped";
    const QString failed = "Consent update request failed (HTTP %1): ";
    QTest::newRow("newer remote") << false << "1.0.0.0" << "1.1.0.0" << "serve" << "installed"
                                  << "1.1.0.0";
    QTest::newRow("no local package") << false << "" << "1.0.0.0" << "serve" << "installed"
                                      << "1.0.0.0";
    QTest::newRow("older remote") << false << "1.1.0.0" << "1.0.0.0" << "serve" << upToDate
                                  << "1.1.0.0";
    QTest::newRow("same remote") << false << "1.0.0.0" << "1.0.0.0" << "serve" << upToDate
                                 << "1.0.0.0";
    QTest::newRow("same version, other archive")
        << false << "1.0.0.0" << "1.0.0.0+other" << "serve"
        << "Same-version remote hash conflict; no replacement" << "1.0.0.0";
    QTest::newRow("301 not followed") << false << "1.0.0.0" << "1.1.0.0" << "moved 301"
                                      << failed.arg(301) << "1.0.0.0";
    QTest::newRow("302 not followed") << false << "1.0.0.0" << "1.1.0.0" << "moved 302"
                                      << failed.arg(302) << "1.0.0.0";
    QTest::newRow("index missing") << false << "1.0.0.0" << "1.1.0.0" << "missing"
                                   << failed.arg(404) << "1.0.0.0";
    QTest::newRow("index declared 65537 bytes")
        << false << "1.0.0.0" << "1.1.0.0" << "declared 65537"
        << "Consent update response exceeds size limit" + retaining << "1.0.0.0";
    QTest::newRow("index body of 65537 bytes")
        << false << "1.0.0.0" << "1.1.0.0" << "unsized 65537"
        << "Consent update body exceeds size limit" + retaining << "1.0.0.0";
    QTest::newRow("index of exactly 65536 bytes") << false << "1.0.0.0" << "1.1.0.0"
                                                  << "exact 65536" << "installed" << "1.1.0.0";
    QTest::newRow("archive one byte short")
        << false << "1.0.0.0" << "1.1.0.0" << "short archive"
        << "Cookie-consent archive size/hash mismatch" + retaining << "1.0.0.0";
    QTest::newRow("silent server") << false << "1.0.0.0" << "1.1.0.0" << "silent"
                                   << "Consent update request timed out" + retaining
                                   << "1.0.0.0";
    QTest::newRow("not an index")
        << false << "1.0.0.0" << "1.1.0.0" << "not an index"
        << "Invalid or unsupported cookie-consent index" + retaining << "1.0.0.0";
    QTest::newRow("social: newer remote") << true << "1.0.0.0" << "1.1.0.0" << "serve"
                                          << "installed" << "1.1.0.0";
    QTest::newRow("social: same remote")
        << true << "1.0.0.0" << "1.0.0.0" << "serve"
        << "External social metadata package is current; archive download skipped" << "1.0.0.0";
}

void TestPackageUpdater::runsOnePass()
{
    QFETCH(bool, social);
    QFETCH(QString, seed);
    QFETCH(QString, remote);
    QFETCH(QString, service);
    QFETCH(QString, status);
    QFETCH(QString, current);

    if (!seed.isEmpty()) {
        const Published local = published(social, seed);
        const QString archiveName = social ? Builder::socialArchiveName(seed)
                                           : Builder::consentArchiveName(seed);
        Builder::writeFiles(path("seed"), local.index, archiveName, local.archive);
    }
    const QString version = remote.section('+', 0, 0);
    const Published offered = published(social, version, remote.endsWith("+other"));
    const QString archiveName = social ? Builder::socialArchiveName(version)
                                       : Builder::consentArchiveName(version);
    const QByteArray indexTarget = target(social, "latest.json");
    const QByteArray archiveTarget = target(social, archiveName);
    m_server->setResponse(indexTarget, 200, offered.index);
    m_server->setResponse(archiveTarget, 200, offered.archive);
    if (service.startsWith("moved "))
        m_server->setRedirect(indexTarget, m_server->url("/elsewhere/latest.json"),
                              service.mid(6).toInt());
    else if (service == "missing")
        m_server->setResponse(indexTarget, 404, "not here");
    else if (service == "declared 65537")
        m_server->setResponse(indexTarget, 200, padded(offered.index, 65537));
    else if (service == "exact 65536")
        m_server->setResponse(indexTarget, 200, padded(offered.index, 65536));
    else if (service == "short archive")
        m_server->setResponse(archiveTarget, 200, offered.archive.chopped(1));
    else if (service == "not an index")
        m_server->setResponse(indexTarget, 200, "{\"format\":\"something else\"}");
    if (service == "unsized 65537") {
        Response unsized;
        unsized.body = padded(offered.index, 65537);
        unsized.chunkedEncoding = true;
        m_server->setResponse(indexTarget, unsized);
    }
    if (service == "silent") {
        Response silent;
        silent.delayMs = -1;
        m_server->setResponse(indexTarget, silent);
    }

    const auto pass = updater(social, QUrl(m_server->url("/updates/")),
                              service == "silent" ? 500 : 15000);
    const QString finished = runPass(pass.get());

    if (status == "installed")
        QCOMPARE(finished, QString("Installed external %1 package %2 SHA256=%3")
                               .arg(social ? "social metadata" : "consent", version,
                                    offered.sha256));
    else if (status.endsWith("): "))
        QVERIFY2(finished.startsWith(status) && finished.endsWith(retaining),
                 qPrintable(finished));
    else
        QCOMPARE(finished, status);
    QCOMPARE(chosenVersion(social), current);
    // The selection at start seeded the cache, which the browsers read first.
    if (!seed.isEmpty())
        QVERIFY(QFile::exists(path("cache/latest.json")));
    const bool archiveAsked = std::any_of(
        m_server->requests().cbegin(), m_server->requests().cend(),
        [&](const LocalHttpServer::Request &request) { return request.target == archiveTarget; });
    QCOMPARE(archiveAsked, status == "installed" || service == "short archive");
}

void TestPackageUpdater::refusesBaseAddress_data()
{
    QTest::addColumn<QString>("base");
    QTest::newRow("empty") << "";
    QTest::newRow("http") << "http://127.0.0.1/updates/";
    QTest::newRow("query") << "https://127.0.0.1/updates/?a=1";
    QTest::newRow("user information") << "https://me@127.0.0.1/updates/";
    QTest::newRow("dot segment") << "https://127.0.0.1/a/%2E%2E/updates/";
}

void TestPackageUpdater::refusesBaseAddress()
{
    QFETCH(QString, base);
    const Published local = published(false, "1.0.0.0");
    Builder::writeFiles(path("seed"), local.index, Builder::consentArchiveName("1.0.0.0"),
                        local.archive);

    const auto pass = updater(false, QUrl(base, QUrl::TolerantMode));
    QCOMPARE(runPass(pass.get()),
             QString("HTTPS ContentUrl is invalid; retaining external local package"));
    QCOMPARE(readFile(path("cache/latest.json")), local.index);
    QVERIFY(m_server->requests().isEmpty());
}

void TestPackageUpdater::resolvesIndexBesideBase_data()
{
    QTest::addColumn<QString>("basePath");
    QTest::addColumn<QByteArray>("indexTarget");
    QTest::newRow("final slash") << "/updates/" << QByteArray("/updates/cookie-consent/latest.json");
    QTest::newRow("no final slash") << "/updates" << QByteArray("/cookie-consent/latest.json");
}

void TestPackageUpdater::resolvesIndexBesideBase()
{
    QFETCH(QString, basePath);
    QFETCH(QByteArray, indexTarget);
    const auto pass = updater(false, QUrl(m_server->url(basePath)));
    runPass(pass.get());
    QCOMPARE(m_server->requests().size(), 1);
    QCOMPARE(m_server->requests().first().target, indexTarget);
}

void TestPackageUpdater::startsOnce()
{
    const auto pass = updater(false, QUrl(m_server->url("/updates/")));
    QSignalSpy finished(pass.get(), &PackageUpdater::finished);
    pass->start();
    pass->start();
    QVERIFY(finished.wait(60000));
    QCOMPARE(finished.size(), 1);
    QCOMPARE(m_server->requests().size(), 1);
}

void TestPackageUpdater::staysSilentWhenDestroyedMidDownload()
{
    const Published offered = published(false, "1.0.0.0");
    m_server->setResponse(target(false, "latest.json"), 200, offered.index);
    Response slow;
    slow.body = offered.archive;
    slow.chunkBytes = 16;
    slow.chunkDelayMs = 1000;
    m_server->setResponse(target(false, Builder::consentArchiveName("1.0.0.0")), slow);

    auto pass = updater(false, QUrl(m_server->url("/updates/")));
    QSignalSpy finished(pass.get(), &PackageUpdater::finished);
    QSignalSpy asked(m_server.get(), &LocalHttpServer::requestReceived);
    pass->start();
    QTRY_COMPARE_WITH_TIMEOUT(asked.size(), 2, 60000);
    QTest::failOnWarning(QRegularExpression("Cookie consent:"));
    pass.reset();
    QCoreApplication::processEvents();
    QCOMPARE(finished.size(), 0);
    QVERIFY(!QFile::exists(path("cache/latest.json")));
}

QTEST_GUILESS_MAIN(TestPackageUpdater)

#include "tst_packageupdater.moc"
