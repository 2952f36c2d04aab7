/*
 * Runs real web engine downloads from a local HTTP server and checks that a filtered body reaches
 * its consumer through RAM-backed storage and leaves no trace on the persistent disk. main() sets
 * up the disk folder and TMPDIR before the engine starts, and initTestCase() finds the RAM folder
 * and serves a random body. Each download case then installs a filter on a fresh profile, lets a
 * Consumer accept the request and waits for its end. Afterwards it checks the state, the error and
 * the data, and searches the disk folders for pieces of the body.
 */
#include "enginebridge/memorydownloads.h"
#include "foundation/ramstorage.h"

#include "localhttpserver.h"
#include "signalwait.h"

// The Quick download request is declared only here in Qt 6.4.
#include <QtWebEngineQuick/private/qquickwebenginedownloadrequest_p.h>

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QGuiApplication>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWebEngineProfile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QtWebEngineQuick>

namespace {
// 4194427 bytes: above the 1 MiB limit of the case that is far over, and below the 8 MiB limit of
// the cases that are not about size.
constexpr qint64 BodySize = 4 * 1024 * 1024 + 123;

// Persistent-disk folder of the whole run: the profile's storage, cache and
// download folders, the process's temporary files (TMPDIR) and the folder a
// consumer names for its download all lie below it.
QString g_diskRoot;

// Random content keeps the pieces searched for later from turning up in unrelated files by chance.
// The generator fills 32-bit words, hence the division by four.
QByteArray randomBody()
{
    QByteArray body(BodySize, Qt::Uninitialized);
    QRandomGenerator generator(20261217);
    generator.fillRange(reinterpret_cast<quint32 *>(body.data()), body.size() / 4);
    return body;
}

// Any 64-byte piece of the random body found in a file means the body
// reached that file.
QStringList filesHolding(const QString &root, const QByteArray &body)
{
    // A case may never have created one of its folders; a missing folder holds nothing.
    if (!QFileInfo::exists(root))
        return {};
    // Start, middle and end, so that a file with only part of the body is found as long as it
    // holds one of the three pieces.
    const QList<QByteArray> pieces = {body.mid(0, 64), body.mid(BodySize / 2, 64),
                                      body.right(64)};
    QStringList found;
    // Hidden files are included, because temporary and cache files may have names that start with
    // a dot.
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        // A file that cannot be opened, such as one deleted since it was listed, is passed over.
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray content = file.readAll();
        for (const QByteArray &piece : pieces) {
            if (content.contains(piece)) {
                found << file.fileName();
                // One piece is enough; going on could list the same file twice.
                break;
            }
        }
    }
    return found;
}

// The places one case may have written to: its profile's folders, the folder
// its consumer named and the process's temporary files.
QString leftOnDisk(const QString &name, const QByteArray &body)
{
    // The first two folders belong to one case, the temporary folder is shared by the whole run.
    // An empty result means nothing was found; otherwise the paths appear in the message of the
    // failed comparison.
    const QStringList found = filesHolding(g_diskRoot + QStringLiteral("/profiles/") + name, body)
                              + filesHolding(g_diskRoot + QStringLiteral("/evidence/") + name, body)
                              + filesHolding(g_diskRoot + QStringLiteral("/tmp"), body);
    return found.join(QLatin1Char(' '));
}

QStringList memoryFolders(const QString &ramRoot)
{
    // The name pattern has to match the folders the memory layer creates; the tests expect none to
    // remain once a download has been dealt with.
    return QDir(ramRoot).entryList({QStringLiteral("memory-download-*")},
                                   QDir::Dirs | QDir::Hidden);
}

// What the acquisition browser does with a download: it names a file of its
// own, asks whether the body travels in memory, and accepts regardless, so
// the layer alone keeps the body off the disk.
struct Consumer
{
    // Becomes null by itself if the engine deletes the request, so a wait or a check does not
    // follow a dangling pointer.
    QPointer<QWebEngineDownloadRequest> request;
    bool memory = false;
    QString targetFolder;
    // The folder in force after accept(). It differs from targetFolder when the layer has moved
    // the download into memory.
    QString folderUsed;
    QFile::Permissions folderPermissions;

    void handle(QWebEngineDownloadRequest *download)
    {
        // waitForDownload() takes a set request as the sign that the profile has handed the
        // download over.
        request = download;
        download->setDownloadDirectory(targetFolder);
        download->setDownloadFileName(QStringLiteral("secure.7z"));
        memory = MemoryDownloads::isMemoryDownload(download);
        download->accept();
        // Read after accept() to see where the body really goes. The permissions have to be noted
        // now as well, since the memory folder is gone by the time the test checks them.
        folderUsed = download->downloadDirectory();
        folderPermissions = QFileInfo(folderUsed).permissions();
    }
};

// True once the consumer's download has ended within the time: woken when the profile
// hands the download over, then when the download ends.
template <typename Profile, typename Signal>
bool waitForDownload(const Profile *profile, Signal requested, const Consumer &consumer,
                     int timeoutMs)
{
    // One time limit covers both waits. If the request takes 2 of 30 seconds to arrive, the
    // download has the remaining 28 to finish.
    const QDeadlineTimer deadline(timeoutMs);
    if (!SignalWait::until(profile, requested, [&] { return !consumer.request.isNull(); },
                           timeoutMs))
        return false;
    return SignalWait::until(
        consumer.request.data(), &QWebEngineDownloadRequest::isFinishedChanged,
        [&] { return consumer.request && consumer.request->isFinished(); },
        int(deadline.remainingTime()));
}
} // namespace

class TestMemoryDownloads : public QObject
{
    Q_OBJECT

private:
    LocalHttpServer m_server;
    QByteArray m_body;
    QString m_ramRoot;
    // Points to a local variable of the Quick test, for the slot that cannot be given a consumer
    // as an argument. It is set before the signal is connected.
    Consumer *m_quickConsumer = nullptr;

    // True once the consumer's download has ended.
    bool download(QWebEngineProfile &profile, Consumer &consumer)
    {
        // The page has to live until the wait is over, because it started the load. The request is
        // still used after the page is gone.
        QWebEnginePage page(&profile);
        page.load(QUrl(m_server.url(QStringLiteral("/evidence.bin"))));
        return waitForDownload(&profile, &QWebEngineProfile::downloadRequested, consumer, 30000);
    }

    // Puts everything on disk on purpose, the HTTP cache included, so that a body kept off the
    // disk is the work of the memory layer and not of the profile's settings.
    void profileOnDisk(QWebEngineProfile &profile, const QString &name)
    {
        const QString folder = g_diskRoot + QStringLiteral("/profiles/") + name;
        profile.setPersistentStoragePath(folder);
        profile.setCachePath(folder + QStringLiteral("/cache"));
        profile.setDownloadPath(folder + QStringLiteral("/downloads"));
        profile.setHttpCacheType(QWebEngineProfile::DiskHttpCache);
    }

    void connectConsumer(QWebEngineProfile &profile, Consumer &consumer, const QString &name)
    {
        consumer.targetFolder = g_diskRoot + QStringLiteral("/evidence/") + name;
        // The consumer is captured by reference, so it has to outlive any download the profile may
        // still announce.
        connect(&profile, &QWebEngineProfile::downloadRequested, this,
                [&consumer](QWebEngineDownloadRequest *request) { consumer.handle(request); });
    }

public slots:
    // Connected by name: the Quick request type cannot be named in a connection.
    void quickDownloadRequested()
    {
        // The slot receives no argument, so it looks for the request among the children of the
        // sending profile. The state check skips requests that were already accepted.
        for (auto *request : sender()->findChildren<QWebEngineDownloadRequest *>()) {
            if (request->state() == QWebEngineDownloadRequest::DownloadRequested)
                m_quickConsumer->handle(request);
        }
    }

private slots:
    // Prepares what the cases share: the RAM folder, the body and the server's answer. The binary
    // content type and the attachment header make the engine download the address instead of
    // showing it.
    void initTestCase()
    {
        m_ramRoot = RamStorage::system().locate();
        QVERIFY2(!m_ramRoot.isEmpty(), "the test needs RAM-backed storage");
        // If the disk root were in RAM itself, the searches would say nothing about a persistent
        // disk.
        QVERIFY(!RamStorage::isRamBacked(g_diskRoot));
        m_body = randomBody();
        QVERIFY(m_server.listen());
        // Cacheable on purpose: the engine's disk cache must not keep it either.
        m_server.setResponse("/evidence.bin", 200, m_body,
                             {{"Content-Type", "application/octet-stream"},
                              {"Content-Disposition", "attachment; filename=\"evidence.bin\""},
                              {"Cache-Control", "public, max-age=3600"}});
    }

    void storageIsTheFirstRamBackedFolder()
    {
        // Candidates are tried in order: the first exists but lies on disk, the second does not
        // exist, so the third is chosen.
        QCOMPARE(RamStorage({g_diskRoot, QStringLiteral("/nonexistent"), m_ramRoot}).locate(),
                 m_ramRoot);
        QString error;
        // With no usable candidate the result is empty, and the error names the folder that was
        // turned down.
        QVERIFY(RamStorage({g_diskRoot}).locate(&error).isEmpty());
        QVERIFY(error.contains(g_diskRoot));
        QVERIFY(RamStorage::system().candidates().contains(QStringLiteral("/dev/shm")));
    }

    void bodyArrivesInMemoryOnly_data()
    {
        // Qt calls slots in the order they were connected. The body has to stay in memory whether
        // the consumer was connected before or after the filter was installed.
        QTest::addColumn<bool>("consumerFirst");
        QTest::newRow("filter installed first") << false;
        QTest::newRow("consumer connected first") << true;
    }

    void bodyArrivesInMemoryOnly()
    {
        QFETCH(bool, consumerFirst);
        // The row name doubles as profile and folder name, with the spaces replaced:
        // filter-installed-first. Each row so gets folders of its own to search.
        const QString name = QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-');
        QWebEngineProfile profile(name);
        profileOnDisk(profile, name);
        Consumer consumer;
        QList<QUrl> asked;
        // Notes each address it is asked about, so that the test can check below that one download
        // leads to exactly one question.
        const auto filter = [&asked](const QUrl &url) {
            asked << url;
            return true;
        };
        if (consumerFirst)
            connectConsumer(profile, consumer, name);
        MemoryDownloads::setMemoryDownloadFilter(&profile, filter, 8 * 1024 * 1024);
        if (!consumerFirst)
            connectConsumer(profile, consumer, name);

        QVERIFY(download(profile, consumer));
        QVERIFY(consumer.memory);
        QCOMPARE(consumer.request->state(), QWebEngineDownloadRequest::DownloadCompleted);
        // The download lies in a folder of its own directly below the RAM root, not in the root
        // itself.
        QCOMPARE(QFileInfo(consumer.folderUsed).path(), m_ramRoot);
        // Qt reports the rights of the current user in addition to those of the owner. With the
        // user bits masked out, exactly read, write and enter for the owner must remain; any right
        // for group or others fails the comparison.
        QCOMPARE(consumer.folderPermissions & ~QFile::Permissions(QFile::ReadUser | QFile::WriteUser
                                                                 | QFile::ExeUser),
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(asked, QList<QUrl>{QUrl(m_server.url(QStringLiteral("/evidence.bin")))});
        QByteArray data;
        // Taking the data hands it over once: the second call below returns false, that alone
        // counts as no download error, and the folder in RAM is gone.
        QVERIFY(MemoryDownloads::takeMemoryDownloadData(consumer.request, data));
        QCOMPARE(QCryptographicHash::hash(data, QCryptographicHash::Sha256),
                 QCryptographicHash::hash(m_body, QCryptographicHash::Sha256));
        QVERIFY(!MemoryDownloads::takeMemoryDownloadData(consumer.request, data));
        QVERIFY(MemoryDownloads::memoryDownloadError(consumer.request).isEmpty());
        QVERIFY(memoryFolders(m_ramRoot).isEmpty());
        QTest::qWait(1000); // lets the engine finish its cache writes
        QCOMPARE(leftOnDisk(name, m_body), QString());
        // profileOnDisk() had chosen the disk cache, so the switch to the memory cache came with
        // the filter.
        QCOMPARE(profile.httpCacheType(), QWebEngineProfile::MemoryHttpCache);
    }

    void limitIsEnforcedToTheByte_data()
    {
        // The limit is inclusive: 4194427 bytes pass with a limit of 4194427 and fail with
        // 4194426.
        QTest::addColumn<quint64>("limit");
        QTest::addColumn<bool>("fits");
        QTest::newRow("far over") << quint64(1024 * 1024) << false;
        QTest::newRow("one byte over") << quint64(BodySize - 1) << false;
        QTest::newRow("exactly the limit") << quint64(BodySize) << true;
    }

    void limitIsEnforcedToTheByte()
    {
        QFETCH(quint64, limit);
        QFETCH(bool, fits);
        const QString name = QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-');
        QWebEngineProfile profile(name);
        profileOnDisk(profile, name);
        // The filter accepts each address, so the size alone decides the outcome.
        MemoryDownloads::setMemoryDownloadFilter(
            &profile, [](const QUrl &) { return true; }, limit);
        Consumer consumer;
        connectConsumer(profile, consumer, name);

        QVERIFY(download(profile, consumer));
        // The request counts as a memory download even when the body turns out too large; the
        // failure shows only in its state and error.
        QVERIFY(consumer.memory);
        QCOMPARE(consumer.request->state() == QWebEngineDownloadRequest::DownloadCompleted, fits);
        const QString error = MemoryDownloads::memoryDownloadError(consumer.request);
        QCOMPARE(error.isEmpty(), fits);
        if (!fits) {
            QVERIFY2(error.contains(QStringLiteral("exceeds the memory download limit of %1 bytes")
                                        .arg(limit)),
                     qPrintable(error));
        }
        QByteArray data;
        // After a failure there is no partial body to take: the call returns false and the array
        // stays empty. The folder in RAM has to be gone in both cases.
        QCOMPARE(MemoryDownloads::takeMemoryDownloadData(consumer.request, data), fits);
        QCOMPARE(data.size(), fits ? BodySize : 0);
        QVERIFY(memoryFolders(m_ramRoot).isEmpty());
        QCOMPARE(leftOnDisk(name, m_body), QString());
    }

    void withoutRamStorageNothingIsWritten()
    {
        QWebEngineProfile profile(QStringLiteral("no-ram"));
        profileOnDisk(profile, QStringLiteral("no-ram"));
        // The only storage candidate lies on disk, so there is no RAM folder to use. The download
        // has to fail then; falling back to the consumer's folder would write the body to disk.
        MemoryDownloads::setMemoryDownloadFilter(
            &profile, [](const QUrl &) { return true; }, 8 * 1024 * 1024,
            RamStorage({g_diskRoot}));
        Consumer consumer;
        connectConsumer(profile, consumer, QStringLiteral("no-ram"));

        QVERIFY(download(profile, consumer));
        // The consumer accepted all the same, yet the download does not complete. The error text
        // tells this case from one where the filter declined, which leaves the error empty.
        QVERIFY(!consumer.memory);
        QVERIFY(consumer.request->state() != QWebEngineDownloadRequest::DownloadCompleted);
        QVERIFY(MemoryDownloads::memoryDownloadError(consumer.request)
                    .startsWith(QLatin1String("Memory downloads are not supported")));
        QCOMPARE(leftOnDisk(QStringLiteral("no-ram"), m_body), QString());
    }

    // The Quick profile's request type has no public declaration; its requests
    // are children of the profile like those of the other profile type.
    void quickProfileDownloadArrivesInMemory()
    {
        QQuickWebEngineProfile profile;
        profile.setOffTheRecord(true);
        MemoryDownloads::setMemoryDownloadFilter(
            &profile, [](const QUrl &) { return true; }, 8 * 1024 * 1024);
        Consumer consumer;
        // The target is on disk here too, so the search at the end would find a body that was not
        // redirected.
        consumer.targetFolder = g_diskRoot + QStringLiteral("/evidence/quick");
        m_quickConsumer = &consumer;
        connect(&profile, SIGNAL(downloadRequested(QQuickWebEngineDownloadRequest *)), this,
                SLOT(quickDownloadRequested()));
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData("import QtWebEngine\nWebEngineView { width: 320; height: 240 }",
                          QUrl());
        std::unique_ptr<QObject> view(component.create());
        QVERIFY2(view, qPrintable(component.errorString()));
        // The profile is set before the address, so that the load starts in the profile that
        // carries the filter and not in the default one.
        view->setProperty("profile", QVariant::fromValue(&profile));
        view->setProperty("url", QUrl(m_server.url(QStringLiteral("/evidence.bin"))));

        QVERIFY(waitForDownload(&profile, &QQuickWebEngineProfile::downloadRequested, consumer,
                                30000));
        QVERIFY(consumer.memory);
        QByteArray data;
        QVERIFY(MemoryDownloads::takeMemoryDownloadData(consumer.request, data));
        QCOMPARE(data, m_body);
        QCOMPARE(leftOnDisk(QStringLiteral("quick"), m_body), QString());
    }

    // A download the filter leaves alone goes where the consumer said.
    void filterDecliningLeavesTheDownloadAlone()
    {
        QWebEngineProfile profile(QStringLiteral("declined"));
        profileOnDisk(profile, QStringLiteral("declined"));
        // The filter declines each address, so the download must finish as if no filter were
        // there: no memory, no error and the complete body under the name the consumer gave.
        MemoryDownloads::setMemoryDownloadFilter(
            &profile, [](const QUrl &) { return false; }, 8 * 1024 * 1024);
        Consumer consumer;
        connectConsumer(profile, consumer, QStringLiteral("declined"));

        QVERIFY(download(profile, consumer));
        QVERIFY(!consumer.memory);
        QVERIFY(MemoryDownloads::memoryDownloadError(consumer.request).isEmpty());
        QCOMPARE(consumer.request->state(), QWebEngineDownloadRequest::DownloadCompleted);
        QFile file(consumer.targetFolder + QStringLiteral("/secure.7z"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), m_body);
        file.close();
        QVERIFY(file.remove());
    }
};

// The order matters. TMPDIR has to be set before the engine starts and picks its temporary folder,
// and QtWebEngineQuick::initialize() has to run before the application object is created. The
// temporary folder is declared first, so it is destroyed last and removes the disk files of the
// run.
int main(int argc, char *argv[])
{
    // Below the build folder: a persistent disk, also for the engine's
    // temporary files.
    QTemporaryDir diskRoot(QDir::currentPath() + QStringLiteral("/memorydownloads-XXXXXX"));
    if (!diskRoot.isValid())
        return 1;
    g_diskRoot = diskRoot.path();
    QDir().mkpath(g_diskRoot + QStringLiteral("/tmp"));
    qputenv("TMPDIR", QFile::encodeName(g_diskRoot + QStringLiteral("/tmp")));
    QtWebEngineQuick::initialize();
    QGuiApplication app(argc, argv);
    TestMemoryDownloads test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_memorydownloads.moc"
