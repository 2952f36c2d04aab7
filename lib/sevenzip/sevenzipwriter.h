#pragma once

#include "norvalib_global.h"

#include "foundation/ramstorage.h"
#include "sevenzip/sevenziperror.h"
#include "sevenzip/sevenzipprocess.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <istream>
#include <memory>
#include <optional>

class QTemporaryDir;

// Writes a new ZIP or 7z archive through 7-Zip: files under chosen entry
// names, bytes from memory and streams, with compression level, password and
// header encryption. 7-Zip is never asked to follow a symbolic link ("-snl").
// Files whose entry names are their paths below one folder, or their bare
// file names, are read in place; anything else (renamed files, memory,
// streams) is first placed in a private staging folder beside the archive,
// hard-linked where possible, and that folder is removed afterwards. Staged
// files are readable by their owner only.
class NORVALIB_EXPORT SevenZipWriter
{
public:
    using Format = SevenZipProcess::Format;
    using ProgressCallback = SevenZipProcess::ProgressCallback;

    SevenZipWriter(const QString &program, Format format);

    // 0 (stored) to 9; -1 leaves 7-Zip's default.
    void setCompressionLevel(int level);
    // Reads sources that other programs hold open for writing ("-ssw").
    void setWriteSharing(bool on);
    // Header encryption applies to 7z only; ZIP has no encrypted entry list.
    void setPassword(const QString &password, bool encryptHeaders);
    // For content that must never reach a persistent disk: the staging folder
    // (owner only) is made in the storage's RAM-backed folder instead of beside
    // the archive, and the write is refused when there is none. Meant for
    // archives of memory and stream entries: staged files are copied there.
    void setPrivateStaging(const RamStorage &storage);

    void addFile(const QString &source, const QString &entryName);
    void addData(const QByteArray &data, const QString &entryName);
    // The stream is read when the archive is written; it must live until then.
    void addStream(std::istream *stream, const QString &entryName);

    // Size of the files and data known so far (streams are not counted).
    qint64 inputBytes() const;

    // Writes the archive, which must not exist yet; without entries an empty
    // archive. Progress gets whole
    // percentages and cancels with false. Any failure, warnings included,
    // removes the partial archive and fills error.
    bool write(const QString &archive, const ProgressCallback &progress, SevenZipError *error);

private:
    struct Entry
    {
        QString source; // empty for memory and stream entries
        QString name;
        QByteArray data;
        std::istream *stream = nullptr;
    };

    struct Plan
    {
        QString workingDirectory; // empty: the names are absolute paths
        QStringList names;
        QHash<QString, QString> sources; // path 7-Zip reports -> original source
        qint64 bytes = 0;
    };

    QString refusal(const QString &archive) const;
    QString stagingRoot(const QString &output, QString *error) const;
    bool preparePlan(const QString &output, Plan *plan, std::unique_ptr<QTemporaryDir> *staging,
                     QString *error) const;
    bool planInPlace(Plan *plan) const;
    bool stage(const QString &folder, bool inPlace, Plan *plan, QString *error) const;
    bool stageEntry(const Entry &entry, const QString &target, QString *error) const;
    QStringList switches() const;
    SevenZipError failure(const SevenZipProcess::Result &result, const Plan &plan) const;

    QString m_program;
    Format m_format;
    int m_level = -1;
    QString m_password;
    bool m_encryptHeaders = false;
    bool m_writeSharing = false;
    std::optional<RamStorage> m_privateStaging;
    QList<Entry> m_entries;
};
