#pragma once

#include "testfiles.h"

#include "archive/bit7zwrapper.h"
#include "database/evidence.h"
#include "session/acquisition.h"
#include "session/fileinfo.h"
#include "session/sessioninfo.h"
#include "session/storage.h"
#include "timestamping/blockchain.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>

// A finished acquisition in a data folder, laid out through the library's own
// Storage, with evidence packages as the browser leaves them: in "Evidences"
// the package "<id>.zip" beside its members, the summary with its time-stamp
// files and the blockchain receipt, and the records of each evidence and its
// package.
class AcquisitionFixture
{
    // First, so that it goes last.
    std::unique_ptr<QTemporaryDir> m_dir;

public:
    static constexpr char CaseId[] = "C-20261216-101500000UTC";
    static constexpr char AcquisitionId[] = "A-20261216-101600000UTC";
    // Writes the time-stamp files of a summary; false when it could not.
    using Stamper = std::function<bool(const QString &summary)>;

    // In a temporary data folder of its own, with the acquisition tree.
    AcquisitionFixture() : AcquisitionFixture(std::make_unique<QTemporaryDir>()) {}

    // In a given data folder (one a child process works in too), with only
    // the acquisition folder made.
    explicit AcquisitionFixture(const QString &dataFolder)
        : AcquisitionFixture(dataFolder, QString::fromLatin1(CaseId),
                             QString::fromLatin1(AcquisitionId))
    {
    }

    // The same for a case and an acquisition of other ids (those of a session
    // fixture, say).
    AcquisitionFixture(const QString &dataFolder, const QString &caseId,
                       const QString &acquisitionId)
        : session(QStringLiteral("6.4.1"), QStringLiteral("2026.12.16"))
    {
        setUp(dataFolder, false, caseId, acquisitionId);
        QDir().mkpath(folder());
    }

    // The data folder the case and acquisition folders lie in.
    QString dataFolder() const { return m_dataFolder; }
    QString folder() const { return storage->AcquisitionDirecotry(); }
    QString path(const QString &relative) const { return folder() + '/' + relative; }
    QString archive() const { return storage->AcquisitionArchive(); }
    QString summary() const { return folder() + FileInfo::SummarySuffix; }
    QString report() const { return storage->AcquisitionReport(QStringLiteral("pdf")); }

    // A file below the acquisition folder, with its folders.
    bool write(const QString &relative, const QByteArray &bytes) const
    {
        return putFile(path(relative), bytes);
    }

    // Time-stamp files that only have to exist.
    static bool placeholderStamps(const QString &summary)
    {
        return writeFile(summary + ".tsq", "query of " + summary.toUtf8())
               && writeFile(summary + ".tsq_text", "query text")
               && writeFile(summary + ".tsr", "response of " + summary.toUtf8());
    }

    // The evidence's files and its package; the package holds the required
    // members and, when packTimestamps is set, the time-stamp files too.
    // Members the caller has already made are kept.
    Evidence *addEvidence(const QString &id, const Stamper &stamp, bool packTimestamps)
    {
        const QString root = path(Storage::evidencesDir) + '/';
        QStringList members;
        for (const QString &suffix : {QStringLiteral("-archive.zip"),
                                      QStringLiteral("-Evidence-Report.pdf"),
                                      QStringLiteral("-Evidence-Report.json")}) {
            const QString member = Storage::evidencesDir + '/' + id + suffix;
            if (!QFileInfo::exists(path(member)) && !write(member, "evidence " + suffix.toUtf8()))
                return nullptr;
            members << root + id + suffix;
        }
        FileInfo working(QFileInfo(root + id + "-archive.zip"), nullptr, false);
        const QString summary = working.saveSummaryJson(root + id, root + id
                                                            + "-Evidence-Report.pdf",
                                                        &session, true, "https://site.test/",
                                                        "site.test", "application/zip", "", false);
        if (summary.isEmpty() || !stamp(summary)
            || !writeFile(root + id + BlockChain::RawFileSuffix, "{\"res0\":{}}"))
            return nullptr;
        members << summary << root + id + BlockChain::RawFileSuffix;
        if (packTimestamps)
            members << summary + ".tsq" << summary + ".tsq_text" << summary + ".tsr";
        Bit7zWrapper wrapper(QString(), nullptr);
        if (!wrapper.compressFiles(root + id + ".zip", members, QString(),
                                   Bit7zWrapper::ProgressCallback()))
            return nullptr;
        auto *evidence = new Evidence(&acquisition);
        evidence->setUid(id);
        evidence->setType(QStringLiteral("Screenshot"));
        acquisition.addEvidence(evidence);
        // The package's record, as the loader makes it: the report lists it.
        auto *package = new Evidence(&acquisition);
        package->setUid(id);
        package->setType(QStringLiteral("Archive"));
        package->setParentType(QStringLiteral("Screenshot"));
        package->setArchive(new FileInfo(root + id, package));
        acquisition.addEvidenceArchive(package);
        return evidence;
    }

    // The packaging task of the case manager: hash list, then the archive.
    bool package(Acquisition::ArchiveValidationToken *token,
                 ArchiveRecoveryReport *report = nullptr) const
    {
        return Acquisition::TryCreateHashList(storage->AcquisitionTreeFile(), true,
                                              Acquisition::HashListProgress(), report)
               && Acquisition::CreateArchive(storage.get(), Acquisition::ArchiveProgress(),
                                             token, QString(), report);
    }

    // Every file and link below the acquisition folder, relative, sorted.
    QStringList files() const
    {
        QStringList found;
        QDirIterator it(folder(), QDir::Files | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            found << QDir(folder()).relativeFilePath(it.next());
        found.sort();
        return found;
    }

    // Staging folders left in the case folder.
    QStringList stagingLeftovers() const
    {
        return QDir(storage->CaseDirecotry())
            .entryList({QStringLiteral(".acquisition-finalize-*")},
                       QDir::AllEntries | QDir::Hidden);
    }

    SessionInfo session;
    std::unique_ptr<Storage> storage;
    Acquisition acquisition;

private:
    explicit AcquisitionFixture(std::unique_ptr<QTemporaryDir> dir)
        : m_dir(std::move(dir)), session(QStringLiteral("6.4.1"), QStringLiteral("2026.12.16"))
    {
        setUp(m_dir->path(), true, QString::fromLatin1(CaseId),
              QString::fromLatin1(AcquisitionId));
    }

    void setUp(const QString &dataFolder, bool createAcquisitionTree, const QString &caseId,
               const QString &acquisitionId)
    {
        m_dataFolder = dataFolder;
        session.setCaseId(caseId);
        session.setAcquisitionId(acquisitionId);
        storage = std::make_unique<Storage>(&session, dataFolder, createAcquisitionTree);
        acquisition.setUid(acquisitionId);
        acquisition.setName(QStringLiteral("Fixture acquisition"));
    }

    QString m_dataFolder;
};
