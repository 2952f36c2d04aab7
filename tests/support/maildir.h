#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QString>

// A maildir++ tree written by a test before its mail server starts: each
// message one file, its received date the file's time, its flags the
// file's name. Folder levels are joined by "." and written in modified UTF-7
// as IMAP servers keep them on disk. Any one thread at a time.
class Maildir
{
public:
    explicit Maildir(const QString &root);

    QString root() const { return m_root; }

    // Writes the message into folder ("" for INBOX); recent puts it in new/
    // (\Recent, no flags), else in cur/ with the flag letters (e.g. "S").
    // The path of the file; "" when it could not be written.
    QString add(const QString &folder, const QByteArray &bytes, const QDateTime &received,
                bool recent, const QString &flags = QString());
    // Makes a folder with no messages.
    bool addFolder(const QString &folder);

    // Every message file by its unique base name: "new" while \Recent, else
    // "cur:" and its flag letters.
    QMap<QString, QString> flagState() const;

    // The folder's name on disk, "&" and non-ASCII runs in modified UTF-7.
    static QString encodedName(const QString &folder);

private:
    QString folderPath(const QString &folder) const;

    QString m_root;
    int m_written = 0;
};
