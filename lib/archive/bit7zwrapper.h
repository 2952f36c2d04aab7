#pragma once

#include "norvalib_global.h"

#include "foundation/digestedfiles.h"
#include "foundation/filedigests.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class ArchiveRecoveryReport;
class SevenZipError;

// The archive service: synchronous operations over the 7-Zip program that
// never throw; each returns its outcome and writes its own log lines.
// One operation at a time per wrapper; the progress callback runs on the
// caller's thread and must not destroy the wrapper.
class NORVALIB_EXPORT Bit7zWrapper : public QObject
{
    Q_OBJECT

public:
    // Receives whole percentages, each once and rising (the password-protected
    // operations: processed bytes); returning false cancels.
    using ProgressCallback = std::function<bool(quint64)>;
    // Gets a path relative to the archive root with "/" separators; true
    // leaves the entry out (for a folder: its whole subtree).
    using EntryFilter = std::function<bool(const QString &)>;
    using FileList = QList<QPair<QString, quint32>>;
    // Asked while 7-Zip runs, output or not; true stops the run as a cancel.
    using CancelCheck = std::function<bool()>;

    struct FsStats
    {
        quint64 files = 0;
        quint64 dirs = 0; // below the root, the root itself not counted
        qint64 bytes = 0;
    };

    // libraryPath is only logged; the 7-Zip program is looked up here.
    explicit Bit7zWrapper(const QString &libraryPath, QObject *parent = nullptr);
    ~Bit7zWrapper() override;

    // Heard by the later listings, tests and extractions even while 7-Zip
    // prints nothing, as a progress callback is not.
    void setCancelCheck(const CancelCheck &cancelled) { m_cancelled = cancelled; }

    // New stored ZIP of the regular files below directory under their
    // relative paths; links are skipped, never followed.
    bool compressDirectory(const QString &directory, const QString &outFile,
                           const QString &password, const ProgressCallback &progress);
    bool compressDirectory(const QString &directory, const QString &outFile,
                           const QString &password, const ProgressCallback &progress,
                           const EntryFilter &filter);
    // compressDirectory without a password that also gives the archive's
    // MD5, SHA-256 and SHA3-256 (digests must not be null), taken from the
    // bytes as they are written; the CRCs in taken spare reading those files
    // for them. A folder too large for a ZIP without ZIP64 is packed by
    // 7-Zip and then read once for them.
    bool compressDirectoryDigested(const QString &directory, const QString &outFile,
                                   const ProgressCallback &progress,
                                   FileDigests::Result *digests,
                                   const DigestedFiles &taken = DigestedFiles(),
                                   const EntryFilter &filter = EntryFilter());
    // Like compressDirectory, but packs past unreadable sources, recording
    // each in report, which then goes into the archive and beside it.
    bool compressDirectoryRecoverable(const QString &directory, const QString &outFile,
                                      ArchiveRecoveryReport *report, const QString &password,
                                      const ProgressCallback &progress,
                                      const EntryFilter &filter);
    // New ZIP (stored, no compression) holding each file under its file name
    // alone; an empty password means no encryption. Refuses an existing
    // archive path; a failure leaves no archive behind.
    bool compressFiles(const QString &zip, const QStringList &files, const QString &password,
                       const ProgressCallback &progress);
    // ZIP "<folder of path>/<time stamp>-<base name>.7z" holding data under
    // the file name of path; failures are only logged.
    void zipByteArray(const QByteArray &data, const QString &password, const QString &path);

    // Extraction refuses, before anything is written, an archive with an
    // entry that would land outside destination or is a link, and checks
    // every extracted entry's size afterwards. Existing files are replaced.
    bool extractDirectory(const QString &archive, const QString &destination,
                          const QString &password, const ProgressCallback &progress);
    bool extractDirectory(const QString &archive, const QString &destination,
                          const QString &password, const ProgressCallback &progress,
                          const EntryFilter &filter, quint64 *excludedItems);
    bool extractFile(const QString &archive, const QString &entryName,
                     const QString &destination, const QString &password,
                     const ProgressCallback &progress);
    bool extractFiles(const QString &archive, const std::vector<quint32> &indices,
                      const QString &destination, const QString &password,
                      const ProgressCallback &progress);
    // Every entry's path and index in archive order; empty on failure.
    FileList getFileList(const QString &archive);
    // True when the ZIP opens with the password, holds at least one file and
    // passes 7-Zip's integrity test.
    bool testArchive(const QString &archive, const QString &password);

    // 7z archives of one file with an encrypted entry list, proven readable
    // before success is reported; the password is never logged.
    bool compressSecureData(const QString &archive, const QByteArray &data,
                            const QString &entryName, const QString &password,
                            const ProgressCallback &progress);
    bool compressSecureFile(const QString &archive, const QString &sourceFile,
                            const QString &entryName, const QString &password,
                            const ProgressCallback &progress);
    bool exportSecureFile(const QString &archive, const QString &target,
                          const QString &password, const ProgressCallback &progress);
    bool checkSecureFilePassword(const QString &archive, const QString &password);

    // Counts for log lines; symbolic links are never followed.
    static FsStats collectFsStats(const QString &path);
    // One critical line for the failure, then one per file it names.
    static void logBitException(const QString &context, const SevenZipError &error);

private:
    bool isReady() const;
    bool compressFolder(const QString &directory, const QString &outFile,
                        const QString &password, const ProgressCallback &progress,
                        const EntryFilter &filter, FileDigests::Result *digests,
                        const DigestedFiles &taken);
    bool compressSecureInput(const QString &archive, const QString &sourceFile,
                             const QByteArray *data, const QString &entryName,
                             const QString &password, const ProgressCallback &progress);

    QString m_program; // the runnable 7-Zip program; empty when none was found
    CancelCheck m_cancelled;
};
