#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A crash root in a temporary folder with runs of finished processes in its
// raw folder: crash session records and their dumps or crash notes.
class CrashTestFolder
{
public:
    // A process id that no process can have.
    static constexpr quint64 deadProcessId = 2147483647;

    CrashTestFolder();

    bool isValid() const { return m_folder.isValid(); }
    QString root() const { return m_folder.path(); }
    QString crashFolder() const;
    QString rawFolder() const;

    // Writes "<base>.json" with the given keys over a default record of a
    // dead process whose dead monitor is recorded; returns the record's path.
    QString addSession(const QString &base, const QJsonObject &keys = QJsonObject());
    // Writes "<base><suffix>" in the raw folder; returns its path.
    QString addArtifact(const QString &base, const QString &suffix, const QByteArray &content);

    // The published archives ("*.zip") of the crash folder.
    QStringList archives() const;

    static QString isoUtc(const QDateTime &time);
    // The archive's entry names, sorted; empty when 7-Zip cannot read it.
    static QStringList archiveEntries(const QString &archive);
    // One entry's content read back from the archive; empty when missing.
    static QByteArray archiveFile(const QString &archive, const QString &entry);
    // report.json read back from the archive.
    static QJsonObject archiveReport(const QString &archive);
    // The checksum file beside the archive names it with its real SHA-256.
    static bool checksumFileMatches(const QString &archive);
    static int permissions(const QString &path); // the mode's permission bits

private:
    QTemporaryDir m_folder;
};
