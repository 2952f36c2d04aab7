/*
 * Calls obtainDomainArtifact on a fresh temporary acquisition and checks the result it returns,
 * how often the fetcher ran and which files and folders are left. A fetched document goes to
 * temp/domain/<domain>/<name> inside the acquisition and to the destination among the evidence; a
 * later request for the same domain is served from the first of these. The init slot makes the
 * Evidences/1 folder, obtain fills in the usual arguments, and CountingFetcher supplies the bytes
 * and counts the calls. Expected paths are written relative to the test folder, so verifyEntries
 * can compare the whole tree.
 */
#include "evidence/domainartifacts/domainartifactcache.h"

#include "testfiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>
#include <stdexcept>

namespace {

const QString Domain = QStringLiteral("example.com");
const QString ArtifactName = QStringLiteral("Robots.txt");
// The parents of the cache file, outermost first and relative to the test folder. Cases that get
// as far as the fetch add them to the expected entries.
const QStringList CacheFolders = {"Acq/temp", "Acq/temp/domain", "Acq/temp/domain/example.com"};

// A fetcher that counts its calls and answers what it was given.
struct CountingFetcher
{
    DomainFetch answer;
    // The counter is shared because the lambda is copied when it is passed on; a plain member
    // would count in the copy and the test would read 0.
    std::shared_ptr<std::atomic_int> calls = std::make_shared<std::atomic_int>(0);

    DomainFetcher fetcher() const
    {
        // Captures copies rather than this, so the callback does not depend on the struct staying
        // alive.
        return [answer = answer, calls = calls] {
            ++*calls;
            return answer;
        };
    }
};

// The true flag marks the bytes as a real document, which may be cached. With false they are a
// labelled statement that goes to the destination alone.
DomainFetch document(const QByteArray &bytes)
{
    return {bytes, true};
}

} // namespace

// The once-per-acquisition cache of domain artifacts, with fetchers of the
// test's own: reuse, the labelled answers it never keeps, the requests it
// refuses and the links it never follows. Every case also checks that no
// file but the expected ones was left, temporary files included.
class TestDomainArtifactCache : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void secondRequestReuses_data();
    void secondRequestReuses();
    void capitalsAndTrailingDotShareTheCache();
    void labelledAnswerIsNotCached();
    void refusedRequests_data();
    void refusedRequests();
    void linksAreNeverFollowed_data();
    void linksAreNeverFollowed();
    void folderAtTheCachePathIsRefused();
    void fetcherException_data();
    void fetcherException();
    void destinationFolderMissing_data();
    void destinationFolderMissing();
    void unsafeAcquisitionFolder_data();
    void unsafeAcquisitionFolder();
    void concurrentRequestsFetchOnce();

private:
    // An empty name gives the folder itself without a trailing slash. This matters because error
    // messages are compared letter for letter with paths built here.
    QString acq(const QString &name = QString()) const
    {
        return name.isEmpty() ? m_dir->filePath("Acq") : m_dir->filePath("Acq/" + name);
    }
    QString evidence(const QString &name) const { return acq("Evidences/1/" + name); }
    QString cacheFile(const QString &domainFolder = Domain) const
    {
        return acq("temp/domain/" + domainFolder + "/" + ArtifactName);
    }
    // Fixes the acquisition and the artifact name. Cases that vary one of these call
    // obtainDomainArtifact directly.
    DomainArtifactResult obtain(const QString &destination, const DomainFetcher &fetcher,
                                const QString &domainKey = Domain) const
    {
        return obtainDomainArtifact(acq(), domainKey, ArtifactName, destination, fetcher);
    }
    // Every entry below the test's folder, relative, links not followed.
    QStringList entries() const;
    void verifyEntries(QStringList expected) const;

    // Held by pointer so that init can replace it; the replaced QTemporaryDir removes its folder
    // as it is destroyed.
    std::unique_ptr<QTemporaryDir> m_dir;
};

QStringList TestDomainArtifactCache::entries() const
{
    QStringList names;
    // Hidden and system entries are included so that leftover temporary files and dangling links
    // show up as well. Without the FollowSymlinks flag a link is listed but not entered.
    QDirIterator it(m_dir->path(), QDir::AllEntries | QDir::Hidden | QDir::System
                                       | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        names.append(QDir(m_dir->path()).relativeFilePath(it.next()));
    // QDirIterator promises no order, so both lists are sorted before they are compared.
    names.sort();
    return names;
}

// Takes just what a case adds; the three folders made by init are appended here. A mismatch
// returns from this helper alone: the test is marked as failed, but the caller carries on with its
// next line.
void TestDomainArtifactCache::verifyEntries(QStringList expected) const
{
    expected << "Acq" << "Acq/Evidences" << "Acq/Evidences/1";
    expected.sort();
    expected.removeDuplicates();
    QCOMPARE(entries(), expected);
}

// Qt Test runs this before each test function and again before each data row, so no row finds a
// cache left by the one before.
void TestDomainArtifactCache::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir().mkpath(evidence(QString())));
}

void TestDomainArtifactCache::secondRequestReuses_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // The length is given because the bytes contain a null: 13 + 2 + 12 + 2 characters, the null
    // and "end" make 33. Without it the array would end after 29 bytes, and the case would not
    // show that nulls survive.
    QTest::newRow("document") << QByteArray("User-agent: *\r\nDisallow: /x\r\n\0end", 33);
    // A document of no bytes still counts as cached, so a hit must not be judged by the size of
    // the file.
    QTest::newRow("empty document") << QByteArray();
}

void TestDomainArtifactCache::secondRequestReuses()
{
    QFETCH(QByteArray, bytes);
    const CountingFetcher fetch{document(bytes)};
    const DomainArtifactResult first = obtain(evidence("Robots-1.txt"), fetch.fetcher());
    QVERIFY2(first.ok, qPrintable(first.error));
    QVERIFY(!first.reused && !first.labelled);
    QCOMPARE(first.cachePath, cacheFile());
    QCOMPARE(first.error, QString());
    QCOMPARE(readFile(cacheFile()), bytes);
    QCOMPARE(readFile(evidence("Robots-1.txt")), bytes);
    // For the empty document equal bytes say little, so the file itself is checked too.
    QVERIFY(QFileInfo(evidence("Robots-1.txt")).isFile());

    // Different bytes make a wrong fetch visible: had this fetcher run, its text would be in
    // Robots-2.txt.
    const CountingFetcher other{document("other bytes")};
    const DomainArtifactResult second = obtain(evidence("Robots-2.txt"), other.fetcher());
    QVERIFY2(second.ok, qPrintable(second.error));
    QVERIFY(second.reused);
    QCOMPARE(second.cachePath, cacheFile());
    QCOMPARE(*fetch.calls, 1);
    QCOMPARE(*other.calls, 0);
    QCOMPARE(readFile(evidence("Robots-2.txt")), bytes);
    verifyEntries(CacheFolders + QStringList{"Acq/temp/domain/example.com/Robots.txt",
                                             "Acq/Evidences/1/Robots-1.txt",
                                             "Acq/Evidences/1/Robots-2.txt"});
}

void TestDomainArtifactCache::capitalsAndTrailingDotShareTheCache()
{
    const CountingFetcher fetch{document("robots")};
    // Capitals, a final dot and, in the next call, a leading blank are all dropped from the key,
    // so both spellings end in the folder example.com and one fetch serves them.
    QVERIFY(obtain(evidence("a.txt"), fetch.fetcher(), "Example.COM.").ok);
    const DomainArtifactResult second = obtain(evidence("b.txt"), fetch.fetcher(), " example.com");
    QVERIFY(second.reused);
    QCOMPARE(second.cachePath, cacheFile());
    QCOMPARE(*fetch.calls, 1);
}

void TestDomainArtifactCache::labelledAnswerIsNotCached()
{
    const QByteArray statement = "No document: the request failed.\n";
    const CountingFetcher labelled{{statement, false}};
    const DomainArtifactResult first = obtain(evidence("Robots-1.txt"), labelled.fetcher());
    // The request succeeds although there is no document: ok says that the destination was
    // written, and labelled says what kind of bytes it holds.
    QVERIFY2(first.ok, qPrintable(first.error));
    QVERIFY(first.labelled && !first.reused);
    QCOMPARE(readFile(evidence("Robots-1.txt")), statement);
    QVERIFY(!QFileInfo::exists(cacheFile()));

    const CountingFetcher fetch{document("robots")};
    // Since the statement was not kept, this request has to fetch again, and its document is the
    // one that ends in the cache.
    const DomainArtifactResult second = obtain(evidence("Robots-2.txt"), fetch.fetcher());
    QVERIFY(second.ok && !second.labelled && !second.reused);
    QCOMPARE(*fetch.calls, 1);
    QCOMPARE(readFile(evidence("Robots-2.txt")), QByteArray("robots"));
    QCOMPARE(readFile(cacheFile()), QByteArray("robots"));
    verifyEntries(CacheFolders + QStringList{"Acq/temp/domain/example.com/Robots.txt",
                                             "Acq/Evidences/1/Robots-1.txt",
                                             "Acq/Evidences/1/Robots-2.txt"});
}

// Each row spoils one argument and leaves the others valid, so the expected message can come from
// that argument alone.
void TestDomainArtifactCache::refusedRequests_data()
{
    QTest::addColumn<QString>("acquisition"); // relative to the test folder; "" for none
    QTest::addColumn<QString>("domainKey");
    QTest::addColumn<QString>("artifactName");
    QTest::addColumn<QString>("destination"); // relative to the test folder
    QTest::addColumn<bool>("withFetcher");
    QTest::addColumn<QString>("error"); // "%1": the destination as passed
    const QString dest = "Acq/Evidences/1/Robots.txt";
    QTest::newRow("no acquisition") << "" << Domain << ArtifactName << dest << true
                                    << "Acquisition directory or domain is empty";
    // Two blanks count as an empty domain, so the key is trimmed before it is tested.
    QTest::newRow("blank domain") << "Acq" << "  " << ArtifactName << dest << true
                                  << "Acquisition directory or domain is empty";
    QTest::newRow("empty name") << "Acq" << Domain << "" << dest << true
                                << "Invalid domain artifact name: ";
    QTest::newRow("dot") << "Acq" << Domain << "." << dest << true
                         << "Invalid domain artifact name: .";
    QTest::newRow("dot-dot") << "Acq" << Domain << ".." << dest << true
                             << "Invalid domain artifact name: ..";
    QTest::newRow("separator") << "Acq" << Domain << "a/b" << dest << true
                               << "Invalid domain artifact name: a/b";
    QTest::newRow("outside") << "Acq" << Domain << ArtifactName << "Other/Robots.txt" << true
                             << "Evidence path is outside the acquisition: %1";
    // "Acq2" begins with "Acq", so a comparison of bare prefixes would accept it. The check has to
    // include the separator.
    QTest::newRow("sibling sharing the prefix")
        << "Acq" << Domain << ArtifactName << "Acq2/Robots.txt" << true
        << "Evidence path is outside the acquisition: %1";
    // As text this path starts with "Acq/", but it resolves to a file beside the acquisition. It
    // must be resolved before it is compared, while the message still quotes it as passed.
    QTest::newRow("dot-dot out") << "Acq" << Domain << ArtifactName << "Acq/../Robots.txt" << true
                                 << "Evidence path is outside the acquisition: %1";
    // The destination has to lie below the acquisition; being equal to it is not enough.
    QTest::newRow("the acquisition itself") << "Acq" << Domain << ArtifactName << "Acq" << true
                                            << "Evidence path is outside the acquisition: %1";
    QTest::newRow("no fetcher") << "Acq" << Domain << ArtifactName << dest << false
                                << "Domain artifact fetch callback is missing";
}

void TestDomainArtifactCache::refusedRequests()
{
    QFETCH(QString, acquisition);
    QFETCH(QString, domainKey);
    QFETCH(QString, artifactName);
    QFETCH(QString, destination);
    QFETCH(bool, withFetcher);
    QFETCH(QString, error);
    const CountingFetcher fetch{document("robots")};
    const QString destinationPath = m_dir->filePath(destination);
    const DomainArtifactResult result = obtainDomainArtifact(
        acquisition.isEmpty() ? QString() : m_dir->filePath(acquisition), domainKey, artifactName,
        destinationPath, withFetcher ? fetch.fetcher() : DomainFetcher());
    QVERIFY(!result.ok);
    // Uses replace rather than arg because several messages contain no %1, and arg would print a
    // warning for those.
    QCOMPARE(result.error, error.replace(QLatin1String("%1"), destinationPath));
    QCOMPARE(*fetch.calls, 0);
    // An empty list means just the folders from init, so a refusal must come before the first
    // cache folder is made.
    verifyEntries({});
}

void TestDomainArtifactCache::linksAreNeverFollowed_data()
{
    QTest::addColumn<QString>("linkAt");
    QTest::addColumn<bool>("toFolder");
    QTest::addColumn<QString>("error");
    QTest::newRow("temp") << "temp" << true << "Unsafe or invalid directory: %1";
    QTest::newRow("temp/domain") << "temp/domain" << true << "Unsafe or invalid directory: %1";
    QTest::newRow("domain folder") << "temp/domain/example.com" << true
                                   << "Unsafe or invalid directory: %1";
    // The last row links to a file instead of a folder and expects the message for cached
    // artifacts, not the one for directories.
    QTest::newRow("cache file") << "temp/domain/example.com/Robots.txt" << false
                                << "Unsafe or invalid cached artifact: %1";
}

// The link points outside the acquisition; whatever it points at stays as it was.
void TestDomainArtifactCache::linksAreNeverFollowed()
{
    QFETCH(QString, linkAt);
    QFETCH(bool, toFolder);
    QFETCH(QString, error);
    QVERIFY(putFile(m_dir->filePath("outside/kept.txt"), "kept"));
    const QString target = m_dir->filePath(toFolder ? "outside" : "outside/kept.txt");
    // Creates the parents alone, since the link can't be made if something already has its name.
    QVERIFY(QDir().mkpath(QFileInfo(acq(linkAt)).path()));
    QVERIFY(QFile::link(target, acq(linkAt)));
    const CountingFetcher fetch{document("robots")};
    const DomainArtifactResult result = obtain(evidence("Robots.txt"), fetch.fetcher());
    QVERIFY(!result.ok);
    // The message names the place of the link inside the acquisition, not the target it points to.
    QCOMPARE(result.error, error.arg(acq(linkAt)));
    QCOMPARE(*fetch.calls, 0);
    QCOMPARE(readFile(m_dir->filePath("outside/kept.txt")), QByteArray("kept"));
    QStringList expected{"outside", "outside/kept.txt", "Acq/" + linkAt};
    for (const QString &folder : CacheFolders) {
        // Adds the folders strictly above the link. For temp/domain that is Acq/temp alone:
        // Acq/temp/domain does not start with itself plus a slash, and as the link it is already
        // listed.
        if (("Acq/" + linkAt).startsWith(folder + "/"))
            expected.append(folder);
    }
    verifyEntries(expected);
}

void TestDomainArtifactCache::folderAtTheCachePathIsRefused()
{
    // A folder takes the name the cache file should have. It must be neither replaced nor taken
    // for a cached document, and the destination must stay unwritten.
    QVERIFY(QDir().mkpath(cacheFile()));
    const CountingFetcher fetch{document("robots")};
    const DomainArtifactResult result = obtain(evidence("Robots.txt"), fetch.fetcher());
    QVERIFY(!result.ok);
    QCOMPARE(result.error,
             QStringLiteral("Unsafe or invalid cached artifact: %1").arg(cacheFile()));
    QCOMPARE(*fetch.calls, 0);
    QVERIFY(!QFileInfo::exists(evidence("Robots.txt")));
}

void TestDomainArtifactCache::fetcherException_data()
{
    QTest::addColumn<bool>("withMessage");
    QTest::addColumn<QString>("error");
    QTest::newRow("with a message") << true << "Domain artifact fetch failed: name lookup broke";
    QTest::newRow("without") << false << "Domain artifact fetch failed";
}

// Nothing is written, and the lock is free again for the next capture.
void TestDomainArtifactCache::fetcherException()
{
    QFETCH(bool, withMessage);
    QFETCH(QString, error);
    const DomainFetcher throwing = [withMessage]() -> DomainFetch {
        if (withMessage)
            throw std::runtime_error("name lookup broke");
        // An int is not a std::exception, so it has no what() to quote. It must still be caught
        // and become the short message.
        throw 42;
    };
    const DomainArtifactResult result = obtain(evidence("Robots.txt"), throwing);
    QVERIFY(!result.ok);
    QCOMPARE(result.error, error);
    // The cache path is reported although the fetch failed and no file exists there, so callers
    // must not read it as proof of a cached document.
    QCOMPARE(result.cachePath, cacheFile());
    // The folders are left behind, so they are made before the fetcher runs; no partial file may
    // stay in them.
    verifyEntries(CacheFolders);

    const CountingFetcher fetch{document("robots")};
    const DomainArtifactResult retry = obtain(evidence("Robots.txt"), fetch.fetcher());
    // The retry has to fetch for itself, because the failed attempt left nothing to reuse.
    QVERIFY(retry.ok && !retry.reused);
    QCOMPARE(*fetch.calls, 1);
}

void TestDomainArtifactCache::destinationFolderMissing_data()
{
    QTest::addColumn<bool>("isDocument");
    QTest::newRow("document") << true;
    QTest::newRow("labelled") << false;
}

// A document is cached all the same, for the next capture; the destination is
// never created.
void TestDomainArtifactCache::destinationFolderMissing()
{
    QFETCH(bool, isDocument);
    const CountingFetcher fetch{{"bytes", isDocument}};
    // Evidences/2 lies inside the acquisition, so the path check passes, but init made only
    // Evidences/1. The failure therefore comes after the fetch, when the destination is to be
    // written.
    const DomainArtifactResult result = obtain(acq("Evidences/2/Robots.txt"), fetch.fetcher());
    QVERIFY(!result.ok);
    QCOMPARE(result.error,
             QStringLiteral("Unsafe or invalid directory: %1").arg(acq("Evidences/2")));
    QStringList expected = CacheFolders;
    // A document reaches the cache before the destination fails and stays there; a labelled answer
    // leaves the folders alone.
    if (isDocument)
        expected.append("Acq/temp/domain/example.com/Robots.txt");
    verifyEntries(expected);
}

void TestDomainArtifactCache::unsafeAcquisitionFolder_data()
{
    QTest::addColumn<bool>("asLink");
    QTest::addColumn<QString>("error");
    // Nothing exists that the destination could lie inside.
    QTest::newRow("missing") << false << "Evidence path is outside the acquisition: %1";
    // Even a link to a valid acquisition is refused. Here %2 stands for the acquisition folder,
    // while %1 in the other row is the destination.
    QTest::newRow("link to the real folder") << true << "Unsafe or invalid directory: %2";
}

void TestDomainArtifactCache::unsafeAcquisitionFolder()
{
    QFETCH(bool, asLink);
    QFETCH(QString, error);
    const QString folder = m_dir->filePath("Gone");
    if (asLink)
        QVERIFY(QFile::link(acq(), folder));
    const QString destination = folder + "/Evidences/1/Robots.txt";
    const CountingFetcher fetch{document("robots")};
    const DomainArtifactResult result =
        obtainDomainArtifact(folder, Domain, ArtifactName, destination, fetch.fetcher());
    QVERIFY(!result.ok);
    QCOMPARE(result.error, error.replace("%1", destination).replace("%2", folder));
    QCOMPARE(*fetch.calls, 0);
    // The link is listed as one entry and not entered. Its target Acq must hold no more than init
    // put there, so nothing was written through it.
    verifyEntries(asLink ? QStringList{"Gone"} : QStringList());
}

// Two captures of one domain at once: the second waits for the first one's
// fetch and reuses it.
void TestDomainArtifactCache::concurrentRequestsFetchOnce()
{
    auto calls = std::make_shared<std::atomic_int>(0);
    const DomainFetcher slow = [calls] {
        ++*calls;
        // Keeps the first fetch running long enough for the other thread to arrive. Without the
        // pause the requests might simply follow one another, and the waiting would not be
        // exercised.
        QThread::msleep(200);
        return document("robots");
    };
    DomainArtifactResult results[2];
    std::unique_ptr<QThread> threads[2];
    for (int i = 0; i < 2; ++i) {
        // Each thread writes its own element of results, so the array needs no lock. The array and
        // the callback are captured by reference and have to outlive both threads.
        threads[i].reset(QThread::create([this, i, &results, &slow] {
            results[i] = obtain(evidence(QStringLiteral("Robots-%1.txt").arg(i)), slow);
        }));
        threads[i]->start();
    }
    // Both threads must have finished before results is read; the limit of ten seconds turns a
    // deadlock into a failure instead of a hang.
    for (const auto &thread : threads)
        QVERIFY(thread->wait(10000));
    QCOMPARE(*calls, 1);
    QVERIFY(results[0].ok && results[1].ok);
    // Which thread comes first is not fixed, so the check asks that exactly one of them reused the
    // document, not which one.
    QVERIFY(results[0].reused != results[1].reused);
    QCOMPARE(readFile(evidence("Robots-0.txt")), QByteArray("robots"));
    QCOMPARE(readFile(evidence("Robots-1.txt")), QByteArray("robots"));
}

// Starts a QCoreApplication without GUI support, so these cases also run where there is no
// display.
QTEST_GUILESS_MAIN(TestDomainArtifactCache)
#include "tst_domainartifactcache.moc"
