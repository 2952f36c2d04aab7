#pragma once

#include "norvalib_global.h"
#include "sevenzip/sevenziperror.h"
#include "sevenzip/sevenziplisting.h"
#include "sevenzip/sevenzipprocess.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Reads one archive through 7-Zip in a fixed format (never detected): lists
// its items with their properties, tests it, and extracts it whole, by exact
// paths, by wildcard, or one item to memory or through a data callback.
// Extraction writes what 7-Zip writes; callers validate the listed items
// first when the archive is not trusted.
class NORVALIB_EXPORT SevenZipReader
{
public:
    using Format = SevenZipProcess::Format;
    using ProgressCallback = SevenZipProcess::ProgressCallback;
    using DataSink = SevenZipProcess::DataSink;
    using CancelCheck = SevenZipProcess::CancelCheck;

    enum class OverwriteMode {
        None,      // fail, before anything is written, when a file is in the way
        Overwrite, // replace existing files (a link in the way is replaced, not followed)
        Skip       // keep existing files
    };

    SevenZipReader(const QString &program, const QString &archive, Format format,
                   const QString &password);

    // Asked by every later run while 7-Zip works; true stops it as a cancel.
    void setCancelCheck(const CancelCheck &cancelled) { m_cancelled = cancelled; }

    // Lists the items; true when the archive opened without error.
    bool open(SevenZipError *error);
    const QList<SevenZipListing::Entry> &items() const { return m_items; }
    // Sum of the sizes of the file items.
    qint64 unpackedSize() const;

    // Decodes every item and checks it; progress gets whole percentages.
    bool test(const ProgressCallback &progress, SevenZipError *error) const;

    bool extractAll(const QString &destination, OverwriteMode mode,
                    const ProgressCallback &progress, SevenZipError *error) const;
    // Items whose paths equal one of the given ones (as listed).
    bool extractPaths(const QStringList &paths, const QString &destination, OverwriteMode mode,
                      const ProgressCallback &progress, SevenZipError *error) const;
    // Items matched by 7-Zip's wildcards ("*", "?"); no match is an error.
    bool extractMatching(const QString &pattern, const QString &destination, OverwriteMode mode,
                         const ProgressCallback &progress, SevenZipError *error) const;

    // The content of one file item, chunk by chunk; the sink returns false to
    // stop. Fails unless exactly the item's size was delivered.
    bool extractTo(quint32 index, const DataSink &sink, SevenZipError *error) const;
    bool extractToMemory(quint32 index, QByteArray *data, SevenZipError *error) const;

    // Items a pattern may select, matching "*" and "?" across folders too.
    QList<SevenZipListing::Entry> itemsMatching(const QString &pattern) const;

private:
    bool extract(const QStringList &names, bool exact, const QString &destination,
                 OverwriteMode mode, const QList<SevenZipListing::Entry> &selected,
                 const ProgressCallback &progress, SevenZipError *error) const;
    QString conflict(const QString &destination,
                     const QList<SevenZipListing::Entry> &selected) const;
    QStringList readSwitches() const;
    SevenZipProcess::Options options(const ProgressCallback &progress) const;

    QString m_program;
    QString m_archive; // absolute
    Format m_format;
    QString m_password;
    CancelCheck m_cancelled;
    QList<SevenZipListing::Entry> m_items;
};
