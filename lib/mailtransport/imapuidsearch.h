#pragma once

#include <vmime/net/imap/IMAPStore.hpp>

#include <QDate>
#include <QList>
#include <QString>

#include <memory>

// A UID search by received date in one IMAP folder. VMime's folders have no
// search, and each opened folder has a connection of its own, so the search
// runs on the store's connection: EXAMINE (never SELECT, which could clear
// \Recent) and then UID SEARCH, read through VMime's parser.
// Used by the thread that uses the store.
class ImapUidSearch
{
public:
    // "SINCE <firstDay> BEFORE <the day after lastDay>", dates as IMAP writes
    // them (English months): the messages received on firstDay through lastDay.
    static QString criteria(QDate firstDay, QDate lastDay);

    // The UIDs in the server's order; throws VMime's exceptions, and
    // vmime::exceptions::command_error when the server refuses a command.
    static QList<quint32> run(const std::shared_ptr<vmime::net::imap::IMAPStore> &store,
                              const vmime::net::folder::path &folder, QDate firstDay,
                              QDate lastDay);

private:
    static void examine(const std::shared_ptr<vmime::net::imap::IMAPConnection> &connection,
                        const vmime::net::folder::path &folder);
};
