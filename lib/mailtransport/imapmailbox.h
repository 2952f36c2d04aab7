#pragma once

#include "mailaccount.h"
#include "mailfailure.h"
#include "mailfolder.h"
#include "mailheader.h"

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

class MailStoreConnection;

namespace vmime::net {
class folder;
}

// A read-only IMAP mailbox over implicit TLS: folders with their counts, a
// search by received date, headers and whole messages. Folders are opened
// read-only (EXAMINE) and messages read with BODY.PEEK, so no flag changes on
// the server. Each call returns false with lastError() on failure.
// Not thread-safe: any one thread at a time (the object may change thread
// between calls).
class ImapMailbox
{
public:
    ImapMailbox();
    ~ImapMailbox();
    ImapMailbox(const ImapMailbox &) = delete;
    ImapMailbox &operator=(const ImapMailbox &) = delete;

    // Connects and signs in (port 0: 993).
    bool connect(const MailAccount &account);
    void disconnect();
    bool isConnected() const;

    // Every folder at every level, in the server's order. A folder whose
    // name holds a line break or NUL is left out with a warning; one the
    // server refuses to count has the count -1 (and a warning).
    bool listFolders(QList<MailFolder> *folders);
    // UIDs of the folder's messages received on firstDay through lastDay.
    bool search(const QString &folder, QDate firstDay, QDate lastDay, QList<quint32> *uids);
    bool fetchHeader(const QString &folder, quint32 uid, MailHeader *header);
    // The message exactly as the server sends it.
    bool fetchMessage(const QString &folder, quint32 uid, QByteArray *bytes);

    QString lastError() const;
    // What the investigator may see of the last failure (MailErrorReport).
    QString lastErrorReport() const;
    // Whether a new connection could help after the last failure.
    MailFailure lastFailure() const;

    // The search criteria text that search() sends for the range.
    static QString searchCriteria(QDate firstDay, QDate lastDay);

private:
    using Folder = std::shared_ptr<vmime::net::folder>;

    bool readFolders();
    // The folder as listed; a count of -1 with the reason when the server refuses to count it.
    MailFolder listed(const QString &name, const Folder &folder);
    char separator() const;
    Folder findFolder(const QString &name);
    bool openReadOnly(const Folder &folder);
    // A step over the open folder's connection; a failure after which that
    // connection no longer answers counts as a broken connection.
    bool attemptOnOpenFolder(const char *what, const std::function<void()> &step);
    void checkFolderConnection();
    void closeOpenFolder();

    std::unique_ptr<MailStoreConnection> m_connection;
    // VMime allows one object per folder path: these, from the one listing.
    QList<QString> m_folderOrder;
    QHash<QString, Folder> m_folders;
    Folder m_openFolder;
};
