#pragma once

#include "sevenzip/sevenziplisting.h"

#include <QList>
#include <QString>

#include <functional>
#include <vector>

class SevenZipError;
class SevenZipReader;

// Extracts a ZIP archive into one destination folder. The archive is listed
// first and refused, before anything is written, when any entry would land
// outside the destination (a ".." part, an absolute or drive path, a link on
// the way) or is a link itself; afterwards every extracted entry is checked
// against the size the archive records. Existing files are replaced.
class ArchiveExtractor
{
public:
    using ProgressCallback = std::function<bool(quint64)>;
    using EntryFilter = std::function<bool(const QString &)>;
    using CancelCheck = std::function<bool()>;

    // Every 7-Zip run asks cancelled, when given, while it works.
    ArchiveExtractor(const QString &program, const QString &archive,
                     const QString &destination, const QString &password,
                     const CancelCheck &cancelled = {});

    bool extractDirectory(const ProgressCallback &progress, const EntryFilter &filter,
                          quint64 *excludedItems);
    bool extractFile(const QString &entryName, const ProgressCallback &progress);
    bool extractFiles(const std::vector<quint32> &indices, const ProgressCallback &progress);

private:
    using Entry = SevenZipListing::Entry;
    enum class Step { Done, Failed, Threw };

    bool adapt(const ProgressCallback &progress, quint64 value);
    ProgressCallback adaptor(const ProgressCallback &progress);
    Step extractWhole(const SevenZipReader &reader, const ProgressCallback &progress,
                      SevenZipError *error);
    Step extractSelection(const SevenZipReader &reader, const ProgressCallback &progress,
                          const EntryFilter &filter, quint64 *excluded, SevenZipError *error);
    bool directoryFailed(const ProgressCallback &progress, const EntryFilter &filter,
                         quint64 *excludedItems, const SevenZipError &error);
    bool workaround(const ProgressCallback &progress, const EntryFilter &filter,
                    quint64 *excludedItems);
    bool workaroundEntry(const SevenZipReader &reader, quint32 index);
    bool persistFromMemory(const SevenZipReader &reader, const Entry &entry,
                           const QString &target);
    bool verifyRequestedEntry(const SevenZipReader &reader, const QString &entryName) const;
    bool extractIndices(const SevenZipReader &reader, const QList<quint32> &indices,
                        const ProgressCallback &progress, SevenZipError *error) const;
    bool validateAll(const SevenZipReader &reader) const;
    bool collectExtractionIndices(const SevenZipReader &reader, const EntryFilter &filter,
                                  QList<quint32> *indices, quint64 *excluded) const;
    bool isAmbiguous(const SevenZipReader &reader, const std::vector<quint32> &indices) const;
    bool validateEntry(const Entry &entry) const;
    bool validateEntryTarget(const QString &entryPath, QString *target) const;
    bool verifyExtractedItem(const Entry &entry, const QString &context) const;
    bool verifyExtractedIndices(const SevenZipReader &reader, const QList<quint32> &indices,
                                const QString &context) const;
    bool makeFolder(const QString &path, const char *failureLine) const;
    QString base() const;
    SevenZipReader makeReader() const;

    QString m_program;
    QString m_archive;
    QString m_destination;
    QString m_password;
    CancelCheck m_cancelCheck;
    quint64 m_maxPercent = 0;
    bool m_cancelled = false;
};
