#include "pop3mailbox.h"

#include "mailstoreconnection.h"
#include "mimeheaderreader.h"
#include "pop3retrieval.h"

#include <vmime/net/folder.hpp>
#include <vmime/net/message.hpp>

#include <utility>

Pop3Mailbox::Pop3Mailbox()
    : m_connection(std::make_unique<MailStoreConnection>())
{
}

Pop3Mailbox::~Pop3Mailbox()
{
    disconnect();
}

bool Pop3Mailbox::connect(const MailAccount &account)
{
    disconnect();
    return m_connection->open("pop3s", 995, account);
}

void Pop3Mailbox::disconnect()
{
    m_messages.clear();
    if (m_inbox && m_inbox->isOpen())
        m_connection->attempt("folder close", [this] { m_inbox->close(false); });
    // As for IMAP: the store keeps a plain pointer to a folder that could not close.
    const auto inbox = std::exchange(m_inbox, nullptr);
    m_connection->close();
}

bool Pop3Mailbox::isConnected() const
{
    return m_connection->isOpen();
}

bool Pop3Mailbox::isAlive()
{
    return isConnected()
           && m_connection->attempt("noop", [this] { m_connection->store()->noop(); });
}

QString Pop3Mailbox::lastError() const
{
    return m_connection->lastError();
}

QString Pop3Mailbox::lastErrorReport() const
{
    return m_connection->lastErrorReport();
}

MailFailure Pop3Mailbox::lastFailure() const
{
    return m_connection->lastFailure();
}

bool Pop3Mailbox::messageCount(int *count)
{
    return openInbox() && m_connection->attempt("message count", [&] {
        *count = static_cast<int>(m_inbox->getMessageCount());
    });
}

bool Pop3Mailbox::uidls(QStringList *uidls)
{
    uidls->clear();
    m_messages.clear();
    return openInbox() && m_connection->attempt("UIDL listing", [&] {
        const size_t count = m_inbox->getMessageCount();
        if (count == 0)
            return;
        auto messages = m_inbox->getMessages(vmime::net::messageSet::byNumber(1, count));
        m_inbox->fetchMessages(messages, vmime::net::fetchAttributes::UID);
        for (const Message &message : messages) {
            const QString uidl = QString::fromStdString(message->getUID());
            uidls->append(uidl);
            m_messages.insert(uidl, message);
        }
    });
}

bool Pop3Mailbox::fetchHeader(const QString &uidl, MailHeader *header)
{
    const Message message = findMessage(uidl);
    return message && m_connection->attempt("header fetch", [&] {
        std::vector<Message> messages{message};
        m_inbox->fetchMessages(messages, vmime::net::fetchAttributes::FULL_HEADER);
        *header = MimeHeaderReader::read(*message->getHeader());
    });
}

bool Pop3Mailbox::fetchMessage(const QString &uidl, QByteArray *bytes)
{
    const Message message = findMessage(uidl);
    return message && m_connection->attempt("message fetch", [&] {
        const auto store =
            std::dynamic_pointer_cast<vmime::net::pop3::POP3Store>(m_connection->store());
        *bytes = Pop3Retrieval::run(store, message->getNumber());
    });
}

bool Pop3Mailbox::openInbox()
{
    if (!isConnected()) {
        m_connection->setLastError(QStringLiteral("Not connected"), MailFailure::Connection);
        return false;
    }
    if (m_inbox && m_inbox->isOpen())
        return true;
    return m_connection->attempt("folder open", [this] {
        m_inbox = m_connection->store()->getDefaultFolder();
        m_inbox->open(vmime::net::folder::MODE_READ_ONLY);
    });
}

Pop3Mailbox::Message Pop3Mailbox::findMessage(const QString &uidl)
{
    if (m_messages.isEmpty()) {
        QStringList listed;
        if (!uidls(&listed))
            return nullptr;
    }
    const Message message = m_messages.value(uidl);
    if (!message)
        m_connection->setLastError(QStringLiteral("No message with the UIDL %1").arg(uidl));
    return message;
}
