#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class SevenZipReader;

// A 7z archive holding exactly one regular file, encrypted with a password
// entry list included, so that neither content nor name can be read without
// it. Progress gets processed byte counts and, at the end, 0 as a final
// confirmation; false cancels. Passwords are never logged.
class SecureArchive
{
public:
    using ProgressCallback = std::function<bool(quint64)>;

    SecureArchive(const QString &program, const QString &archive, const QString &password);

    // From data when not null, else from sourceFile; the archive must not
    // exist and only exists afterwards when it was read back successfully.
    // Data is staged for 7-Zip on RAM-backed storage only (owner-only, removed
    // after the write); without such storage the archive is refused.
    bool create(const QString &sourceFile, const QByteArray *data, const QString &entryName,
                const ProgressCallback &progress);
    // Writes the single file to target atomically; target is left as it was
    // on any failure.
    bool exportTo(const QString &target, const ProgressCallback &progress);
    bool checkPassword();

private:
    bool write(const QString &sourceFile, const QByteArray *data, const QString &entryName,
               qint64 sourceBytes, const ProgressCallback &progress);
    bool readBack(const QString &entryName, qint64 sourceBytes,
                  const ProgressCallback &progress);
    bool exportThroughSaveFile(const QString &target, const SevenZipReader &reader,
                               const ProgressCallback &progress);
    bool hasEncryptedHeaders() const;
    bool isReadableArchive() const;
    static bool isValidContent(const SevenZipReader &reader);

    QString m_program;
    QString m_archive;
    QString m_password;
};
