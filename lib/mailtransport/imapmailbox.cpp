#include "imapmailbox.h"

#include "bytearrayoutputstream.h"
#include "imapfoldername.h"
#include "imapuidsearch.h"
#include "mailstoreconnection.h"
#include "mimeheaderreader.h"

#include <vmime/net/folder.hpp>
#include <vmime/net/imap/IMAPConnection.hpp>
#include <vmime/net/imap/IMAPFolder.hpp>
#include <vmime/net/imap/IMAPStore.hpp>
#include <vmime/net/message.hpp>

#include <QDebug>

#include <utility>

namespace {

bool isSelectable(const std::shared_ptr<vmime::net::folder> &folder)
{
    return !(folder->getAttributes().getFlags() & vmime::net::folderAttributes::FLAG_NO_OPEN);
}

std::shared_ptr<vmime::net::message> onlyMessage(vmime::net::folder &folder, quint32 uid)
{
    auto messages = folder.getMessages(vmime::net::messageSet::byUID(std::to_string(uid)));
    if (messages.empty())
        throw vmime::exceptions::message_not_found();
    return messages.front();
}

} // namespace

ImapMailbox::ImapMailbox()
    : m_connection(std::make_unique<MailStoreConnection>())
{
}

ImapMailbox::~ImapMailbox()
{
    disconnect();
}

bool ImapMailbox::connect(const MailAccount &account)
{
    disconnect();
    return m_connection->open("imaps", 993, account);
}

void ImapMailbox::disconnect()
{
    closeOpenFolder();
    // VMime's store keeps plain pointers to its folders, and a folder that
    // could not close (its connection broken) stays on that list when it goes:
    // the folders go after the store.
    const QHash<QString, Folder> folders = std::exchange(m_folders, {});
    m_folderOrder.clear();
    m_connection->close();
}

bool ImapMailbox::isConnected() const
{
    return m_connection->isOpen();
}

QString ImapMailbox::lastError() const
{
    return m_connection->lastError();
}

QString ImapMailbox::lastErrorReport() const
{
    return m_connection->lastErrorReport();
}

MailFailure ImapMailbox::lastFailure() const
{
    return m_connection->lastFailure();
}

QString ImapMailbox::searchCriteria(QDate firstDay, QDate lastDay)
{
    return ImapUidSearch::criteria(firstDay, lastDay);
}

bool ImapMailbox::listFolders(QList<MailFolder> *folders)
{
    folders->clear();
    if (!readFolders())
        return false;
    for (const QString &name : std::as_const(m_folderOrder)) {
        folders->append(listed(name, m_folders.value(name)));
    }
    return true;
}

MailFolder ImapMailbox::listed(const QString &name, const Folder &folder)
{
    MailFolder entry{name, isSelectable(folder), 0, QString()};
    if (!entry.selectable)
        return entry;
    // The last error is overwritten by the next folder's: each keeps its own.
    if (!m_connection->attempt("folder status", [&] {
            entry.messageCount = static_cast<int>(folder->getStatus()->getMessageCount());
        })) {
        entry.messageCount = -1;
        entry.countError = lastError();
        qWarning().noquote() << "An IMAP folder could not be counted:" << entry.countError;
    }
    return entry;
}

bool ImapMailbox::search(const QString &folder, QDate firstDay, QDate lastDay,
                         QList<quint32> *uids)
{
    uids->clear();
    if (!firstDay.isValid() || !lastDay.isValid()) {
        m_connection->setLastError(QStringLiteral("Invalid search date range"));
        return false;
    }
    const Folder found = findFolder(folder);
    if (!found)
        return false;
    const auto store =
        std::dynamic_pointer_cast<vmime::net::imap::IMAPStore>(m_connection->store());
    return m_connection->attempt("search", [&] {
        *uids = ImapUidSearch::run(store, found->getFullPath(), firstDay, lastDay);
    });
}

bool ImapMailbox::fetchHeader(const QString &folder, quint32 uid, MailHeader *header)
{
    const Folder found = findFolder(folder);
    if (!found || !openReadOnly(found))
        return false;
    return attemptOnOpenFolder("header fetch", [&] {
        std::vector<std::shared_ptr<vmime::net::message>> messages{onlyMessage(*found, uid)};
        found->fetchMessages(messages, vmime::net::fetchAttributes::FULL_HEADER);
        *header = MimeHeaderReader::read(*messages.front()->getHeader());
    });
}

bool ImapMailbox::fetchMessage(const QString &folder, quint32 uid, QByteArray *bytes)
{
    const Folder found = findFolder(folder);
    if (!found || !openReadOnly(found))
        return false;
    return attemptOnOpenFolder("message fetch", [&] {
        bytes->clear();
        ByteArrayOutputStream out(*bytes);
        onlyMessage(*found, uid)->extract(out, nullptr, 0, static_cast<size_t>(-1), true);
    });
}

bool ImapMailbox::readFolders()
{
    closeOpenFolder();
    m_folders.clear();
    m_folderOrder.clear();
    if (!isConnected()) {
        m_connection->setLastError(QStringLiteral("Not connected"), MailFailure::Connection);
        return false;
    }
    return m_connection->attempt("folder listing", [this] {
        const char separator = this->separator();
        for (const Folder &folder : m_connection->store()->getRootFolder()->getFolders(true)) {
            const QString name = ImapFolderName::fromPath(folder->getFullPath(), separator);
            if (name.isEmpty()) {
                qWarning() << "Left out an IMAP folder whose name holds a line break or NUL";
                continue;
            }
            m_folderOrder.append(name);
            m_folders.insert(name, folder);
        }
    });
}

char ImapMailbox::separator() const
{
    const auto store =
        std::dynamic_pointer_cast<vmime::net::imap::IMAPStore>(m_connection->store());
    return store->getConnection()->hierarchySeparator();
}

ImapMailbox::Folder ImapMailbox::findFolder(const QString &name)
{
    if (m_folders.isEmpty() && !readFolders())
        return nullptr;
    const Folder folder = m_folders.value(name);
    if (!folder)
        m_connection->setLastError(QStringLiteral("No folder named %1").arg(name));
    else if (!isSelectable(folder))
        m_connection->setLastError(QStringLiteral("The folder %1 cannot be opened").arg(name));
    return folder && isSelectable(folder) ? folder : nullptr;
}

bool ImapMailbox::openReadOnly(const Folder &folder)
{
    if (m_openFolder == folder && folder->isOpen())
        return true;
    closeOpenFolder();
    if (!m_connection->attempt("folder open",
                               [&] { folder->open(vmime::net::folder::MODE_READ_ONLY); }))
        return false;
    m_openFolder = folder;
    return true;
}

bool ImapMailbox::attemptOnOpenFolder(const char *what, const std::function<void()> &step)
{
    if (m_connection->attempt(what, step))
        return true;
    checkFolderConnection();
    return false;
}

void ImapMailbox::checkFolderConnection()
{
    // An open folder has a connection of its own, which may break while the
    // store's stays up, and VMime's TLS layer rethrows a socket error as its
    // base exception: a folder that no longer answers a NOOP has lost it.
    const auto folder = std::dynamic_pointer_cast<vmime::net::imap::IMAPFolder>(m_openFolder);
    if (m_connection->lastFailure() != MailFailure::Other || !folder)
        return;
    try {
        folder->noop();
    } catch (const std::exception &) {
        m_connection->setConnectionBroken();
    }
}

void ImapMailbox::closeOpenFolder()
{
    if (m_openFolder && m_openFolder->isOpen())
        m_connection->attempt("folder close", [this] { m_openFolder->close(false); });
    m_openFolder.reset();
}
