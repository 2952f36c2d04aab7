/*
 * Writes a complete acquisition to disk in the constructor, then lets a test package and finalise
 * it. The build opens the database, records each evidence in turn (shot, hash list, archive,
 * stamped summary, package record), adds the closing rows and finally writes the loose artifacts.
 * Each step stops the build when it fails, and the outcome is kept as text in m_failure. package()
 * needs a successful build, and seal() calls package() itself before finalising.
 */
#include "sealedacquisition.h"

#include "casemanagerpackaging.h"
#include "sealedpackages.h"
#include "testfiles.h"

#include "archive/bit7zwrapper.h"
#include "database/acquisitiondatabase.h"
#include "database/event.h"
#include "database/evidencefile.h"
#include "timestamping/ts.h"

#include <QEventLoop>
#include <QFutureWatcher>
#include <QImage>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

// The order matters: the first id is built as the full package, the second as the reduced one.
const QStringList SealedAcquisition::EvidenceIds = {QStringLiteral("E-20261216-101700000UTC"),
                                                    QStringLiteral("E-20261216-101800000UTC")};

SealedAcquisition::SealedAcquisition()
{
    // The general text fills in only when no step has left a more precise one.
    if (!build() && m_failure.isEmpty())
        m_failure = QStringLiteral("the acquisition could not be written");
}

bool SealedAcquisition::recordEvidence(AcquisitionDatabase &database, const QString &id)
{
    AcquisitionFixture &f = fixture;
    // The evidence paths asked for below take no id, so the session is switched to this evidence
    // before the first of them.
    f.session.setEvidenceId(id);
    const QString shot = f.storage->EvidencePath(0, Enums::EvidenceType::Screenshot, QString(),
                                                 Enums::SideTypes::NoSide, true)
                         + ".png";
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    if (!image.save(shot))
        return false;
    // Parented to m_records, so the object outlives the local event that points to it.
    auto *file =
        new EvidenceFile(shot, f.folder() + '/', Enums::EvidenceType::Screenshot, id, &m_records);
    Event event(Enums::EventType::User, QStringLiteral("Screenshot taken"), file,
                Enums::EvidenceType::Screenshot);
    // The session is a member of the fixture, so the shared pointer gets a deleter that does
    // nothing; the default one would delete an object that was not allocated on its own.
    const QSharedPointer<SessionInfo> session(&f.session, [](SessionInfo *) {});
    if (!database.AddEvent(&event, session, QStringLiteral("127.0.0.1")))
        return false;
    // The browser lists the evidence folder, packs it and keeps only the package.
    SealedPackages::Files listed;
    // Keys are the id, a slash and the file name. The listing is taken before the hash list is
    // written, so the list has no row for itself.
    for (const QFileInfo &member : QDir(f.storage->EvidenceDirectory()).entryInfoList(QDir::Files))
        listed.insert(id + '/' + member.fileName(), readFile(member.filePath()));
    if (!writeFile(f.storage->EvidenceTreeFile(), SealedPackages::hashList(listed).toUtf8()))
        return false;
    Bit7zWrapper wrapper(QString(), nullptr);
    // The folder is removed only after compression has succeeded; a failed compression returns
    // with the shot still there.
    if (!wrapper.compressDirectory(f.storage->EvidenceDirectory(), f.storage->EvidenceArchive(),
                                   QString(), Bit7zWrapper::ProgressCallback())
        || !QDir(f.storage->EvidenceDirectory()).removeRecursively())
        return false;
    // The request and the reply are named by appending to the summary's full name:
    // "x-summary.json" gives "x-summary.json.tsq" and "x-summary.json.tsr".
    const AcquisitionFixture::Stamper stamp = [](const QString &summary) {
        return TS::doTS(summary, summary + ".tsq", summary + ".tsr");
    };
    // The second package had to fall back to its required members.
    if (!f.addEvidence(id, stamp, id == EvidenceIds.first())) {
        // Set here because the constructor would otherwise report just its general text, without
        // the evidence concerned.
        m_failure = QStringLiteral("evidence package of ") + id;
        return false;
    }
    // The package's record, the one the report lists.
    auto *package = new EvidenceFile(f.storage->EvidenceArchive(), f.folder() + '/',
                                     Enums::EvidenceType::Archive, id, &m_records);
    Event saved(Enums::EventType::System, QStringLiteral("Evidence archive saved"), package,
                Enums::EvidenceType::Screenshot);
    if (!database.AddEvent(&saved, session, QStringLiteral("127.0.0.1")))
        return false;
    m_packageDigests.insert(id, sha256sum(f.storage->EvidenceArchive()));
    // A SHA-256 in hex has 64 characters (32 bytes, two digits each), so a missing digest fails
    // the build here.
    return m_packageDigests.value(id).size() == 64;
}

bool SealedAcquisition::build()
{
    AcquisitionFixture &f = fixture;
    // The database is created with the acquisition's uid, the same one seal() later loads by.
    QSharedPointer<AcquisitionDatabase> database =
        AcquisitionDatabase::create(f.storage->AcquisitionDbFile(), f.acquisition.uid(), 0, false);
    if (!database->isReady())
        return false;
    Event started(Enums::EventType::Enviromental, QStringLiteral("Acquisition started"),
                  Enums::EvidenceType::Unknown);
    const QSharedPointer<SessionInfo> session(&f.session, [](SessionInfo *) {});
    if (!database->AddEvent(&started, session, QStringLiteral("127.0.0.1")))
        return false;
    for (const QString &id : EvidenceIds) {
        if (!recordEvidence(*database, id))
            return false;
    }
    // The browser's end: the acquisition's row and its metadata.
    database->AddVideoDuration(session, 0);
    f.acquisition.setDoNetworkTraffic(false);
    const QSharedPointer<Storage> storage(f.storage.get(), [](Storage *) {});
    // Exactly 1 counts as success; another result ends the build.
    if (database->CollectMeta(session, storage, &f.acquisition, QString(), QString(), QString())
        != 1)
        return false;
    // Closed before the remaining files are written, so the build is done with the database by the
    // time a test starts packaging.
    database->Close();
    // The contents are short placeholders, enough for each path to exist. The chain stops at the
    // first file that cannot be written.
    return writeFile(f.storage->ArtifactsNetworkTSharkPCAPNGFile(), "pcapng packets")
           && writeFile(f.storage->ArtifactsNetworkApplicationHarFile(), R"({"log":{}})")
           && writeFile(f.storage->ActivityFile(), "user activity")
           && writeFile(f.storage->PagesSourceCodeDirecotry() + "/page.html", "<html/>")
           && writeFile(f.storage->AcquisitionCookiesDbFile(), "cookies")
           && writeFile(f.storage->AcquisitionCookiesDbFile() + "-wal", "cookie journal")
           && f.write("temp/domain/site.test/whois.txt", "registrant");
}

bool SealedAcquisition::package(Acquisition::ArchiveValidationToken *token,
                                const Acquisition::ArchiveProgress &progress, int *mainThreadTicks)
{
    Storage *storage = fixture.storage.get();
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    // A tick needs this thread's event loop to turn, so the count shows whether the thread stayed
    // responsive while the task ran.
    ticker.start(1);
    QFutureWatcher<bool> watcher;
    QEventLoop loop;
    // Connected before setFuture(), so a task that ends at once cannot finish unnoticed.
    QObject::connect(&watcher, &QFutureWatcher<bool>::finished, &loop, &QEventLoop::quit);
    // The lambda copies the storage and token pointers, not the objects. Both must live until the
    // task ends, which holds because this method waits for it. A failed hash list skips the
    // archive.
    watcher.setFuture(QtConcurrent::run(QThreadPool::globalInstance(), [=] {
        return Acquisition::TryCreateHashList(storage->AcquisitionTreeFile(), true,
                                              Acquisition::HashListProgress(), nullptr)
               && Acquisition::CreateArchive(storage, progress, token, QString(), nullptr);
    }));
    // A task that is already over skips the loop, and the tick count may then be 0.
    if (!watcher.isFinished())
        loop.exec();
    if (mainThreadTicks)
        *mainThreadTicks = ticks;
    return watcher.result();
}

bool SealedAcquisition::seal(const QString &packagingWarning)
{
    // Finalising works on an acquisition loaded anew by uid, not on the fixture's own object. A
    // failed load returns before any packaging starts.
    const std::unique_ptr<Acquisition> loaded =
        CaseManagerPackaging::load(*fixture.storage, fixture.acquisition.uid());
    Acquisition::ArchiveValidationToken token;
    if (!loaded || !package(&token, Acquisition::ArchiveProgress()))
        return false;
    // Set between the two steps: package() has finished with the token and finalize() is about to
    // receive it.
    token.packagingWarning = packagingWarning;
    return CaseManagerPackaging::finalize(fixture.session, *fixture.storage, *loaded, true,
                                          &token);
}
