#include "acquisitionevidence.h"

#include "evidence/recorder/acquisitionhashsnapshot.h"
#include "evidence/recorder/evidencecontroller.h"

#include "database/acquisitiondatabase.h"
#include "database/evidencefile.h"
#include "foundation/digestedfiles.h"
#include "foundation/filedigests.h"
#include "foundation/orderedparallelwork.h"
#include "foundation/timestamp.h"
#include "session/fileinfo.h"
#include "session/hashinfo.h"
#include "session/storage.h"

#include <QDateTime>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStringList>
#include <QTextStream>
#include <QThread>

#include <functional>
#include <memory>

namespace {

const QLatin1Char Separator('\t');
const QLatin1Char LineEnd('\n');

const QString AcquisitionTimeHeader = QStringLiteral("Acquisition Hash Timestamp UTC");

// The places of the current evidence, read on the controller's thread: the
// session may move on to the next evidence id there.
struct HashListPlaces
{
    QString evidenceId;
    QString listFile;
    QString evidenceDirectory;
    QString acquisitionDirectory;
};

QString headerLine()
{
    return QStringList{QStringLiteral("Path & Filename"),
                       QStringLiteral("Created Time UTC"),
                       QStringLiteral("Last Modified Time UTC"),
                       QStringLiteral("File Size Bytes"),
                       QStringLiteral("Integrity Check"),
                       AcquisitionTimeHeader,
                       QStringLiteral("SHA2-256 At The Time Of Acquisition (from DB)"),
                       QStringLiteral("SHA3-256 At The Time Of Acquisition (from DB)"),
                       QStringLiteral("MD5 At The Time Of Acquisition (from DB)"),
                       AcquisitionTimeHeader,
                       QStringLiteral("SHA2-256 At The Time Of Evidence Packaging"),
                       QStringLiteral("SHA3-256 At The Time Of Evidence Packaging"),
                       QStringLiteral("MD5 At The Time Of Evidence Packaging")}
        .join(Separator);
}

// A recorded digest that is missing proves nothing: it never matches.
QString integrityCheck(const QString &recorded, const QString &current)
{
    return !recorded.isEmpty() && recorded == current ? QStringLiteral("Hashes Matching")
                                                      : QStringLiteral("!!!HashesMismatch!!!");
}

// An unknown time stays empty rather than a bare zone suffix.
QString acquisitionTime(const QDateTime &time)
{
    return time.isValid() ? TimeStamp::ForGUIUTC(time, true) : QString();
}

// Times and size as the file system gives them now; the creation time is the
// one the evidence summaries carry (FileInfo's, with its fallback).
QString listLine(const QString &evidenceId, const EvidenceFile &current,
                 const AcquisitionHashSnapshot &recorded)
{
    const QFileInfo now(current.Path());
    const FileInfo times(now, nullptr, true);
    const HashInfo *hashes = current.fileInfo()->hashInfo();
    return QStringList{evidenceId + QLatin1Char('/') + current.FileName(),
                       TimeStamp::ForGUIUTC(times.birthTimeUTC(), false),
                       TimeStamp::ForGUIUTC(now.lastModified(), false),
                       QString::number(times.size()),
                       integrityCheck(recorded.sha2_256, hashes->sha2_256()),
                       acquisitionTime(recorded.acquiredAt),
                       recorded.sha2_256,
                       recorded.sha3_256,
                       recorded.md5,
                       TimeStamp::ForGUI(QDateTime::currentDateTimeUtc()),
                       hashes->sha2_256(),
                       hashes->sha3_256(),
                       hashes->md5()}
        .join(Separator);
}

using SnapshotLookup = std::function<bool(const QString &, AcquisitionHashSnapshot *)>;

// Regular files only: a link could name a file outside the evidence.
QStringList evidenceFiles(const QString &directory)
{
    QStringList paths;
    QDirIterator files(directory, QDir::Files | QDir::Hidden | QDir::NoSymLinks,
                       QDirIterator::Subdirectories);
    while (files.hasNext())
        paths.append(files.next());
    return paths;
}

// One file as it was read: its evidence record and what the reading took, the
// CRC of its archive entry included.
struct HashedFile
{
    std::unique_ptr<EvidenceFile> file;
    DigestedFiles taken;
};

// One line per regular file below the evidence folder that the database knows, in the
// file system's order; false, with the lines so far written, when a lookup failed. The
// files are hashed on every core while the lookups and lines follow one by one; taken
// receives what was read.
bool writeListedFiles(QTextStream &out, const HashListPlaces &places,
                      const SnapshotLookup &lookUp, DigestedFiles *taken)
{
    const QStringList paths = evidenceFiles(places.evidenceDirectory);
    QThread *const writer = QThread::currentThread();
    const auto hash = [&](qsizetype i) {
        HashedFile hashed;
        const QString path = QFileInfo(paths.at(i)).absoluteFilePath();
        const FileDigests::Result digests =
            hashed.taken.add(path, FileDigests::AllAlgorithms | FileDigests::Crc32);
        hashed.file = std::make_unique<EvidenceFile>(paths.at(i), places.acquisitionDirectory,
                                                     Enums::EvidenceType::Unknown, QString(),
                                                     digests);
        hashed.file->moveToThread(writer);
        return hashed;
    };
    const auto write = [&](qsizetype, HashedFile &hashed) {
        const std::unique_ptr<EvidenceFile> current = std::move(hashed.file);
        taken->merge(hashed.taken);
        AcquisitionHashSnapshot recorded;
        if (!lookUp(current->RelativePath(), &recorded)) {
            qCritical() << "AcquisitionEvidence failed to read an acquisition hash snapshot";
            return false;
        }
        if (recorded.found)
            out << listLine(places.evidenceId, *current, recorded) << LineEnd;
        return true;
    };
    return OrderedParallelWork().runWithResults<HashedFile>(paths.size(), hash, write);
}

} // namespace

bool AcquisitionEvidence::CreateHashList(const Storage &storage, DigestedFiles *taken)
{
    // The evidence folder is named by the evidence id.
    const HashListPlaces places{QFileInfo(storage.EvidenceDirectory()).fileName(),
                                storage.EvidenceTreeFile(), storage.EvidenceDirectory(),
                                storage.AcquisitionDirecotry()};

    QFile list(places.listFile);
    if (!list.open(QIODevice::WriteOnly | QIODevice::Text | QIODevice::Truncate)) {
        qCritical().noquote()
            << QStringLiteral("AcquisitionEvidence failed to open the evidence tree for writing: "
                              "%1 (%2)")
                   .arg(list.fileName(), list.errorString());
        return false;
    }
    QTextStream out(&list);
    out << headerLine() << LineEnd;
    const auto lookUp = [this](const QString &relativePath, AcquisitionHashSnapshot *snapshot) {
        bool answered = false;
        const bool dispatched = runOnControllerThread([&] {
            answered = readAcquisitionHashSnapshot(m_controller->acquisitionDatabase().data(),
                                                   relativePath, snapshot);
        });
        return dispatched && answered;
    };
    DigestedFiles read;
    if (!writeListedFiles(out, places, lookUp, taken ? taken : &read))
        return false;

    out.flush();
    if (out.status() != QTextStream::Ok || !list.flush()) {
        qCritical().noquote()
            << QStringLiteral("AcquisitionEvidence failed to write the evidence tree: %1 (%2)")
                   .arg(list.fileName(), list.errorString());
        list.close();
        return false;
    }
    list.close();
    return true;
}
