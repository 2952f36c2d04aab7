#include "imapuidsearch.h"

#include <vmime/exception.hpp>
#include <vmime/net/imap/IMAPCommand.hpp>
#include <vmime/net/imap/IMAPConnection.hpp>
#include <vmime/net/imap/IMAPParser.hpp>
#include <vmime/net/imap/IMAPUtils.hpp>

#include <QLocale>

namespace {

using vmime::net::imap::IMAPParser;

QString imapDate(QDate day)
{
    return QLocale::c().toString(day, QStringLiteral("dd-MMM-yyyy"));
}

// Reads the command's answer; throws when it is not a tagged OK.
std::unique_ptr<IMAPParser::response> answer(
    const std::shared_ptr<vmime::net::imap::IMAPConnection> &connection,
    const std::string &command)
{
    std::unique_ptr<IMAPParser::response> response(connection->readResponse());
    const auto *done = response ? response->response_done() : nullptr;
    if (!done || !done->response_tagged()
        || done->response_tagged()->resp_cond_state()->status() != IMAPParser::resp_cond_state::OK)
        throw vmime::exceptions::command_error(command, response ? response->getErrorLog() : "");
    return response;
}

QList<quint32> searchedUids(const IMAPParser::response &response)
{
    QList<quint32> uids;
    for (const auto *item : response.continue_req_or_response_data()) {
        const auto *data = item->response_data();
        const auto *mailbox = data ? data->mailbox_data() : nullptr;
        if (!mailbox || mailbox->type() != IMAPParser::mailbox_data::SEARCH)
            continue;
        for (const auto *number : mailbox->search_nz_number_list())
            uids << static_cast<quint32>(number->value());
    }
    return uids;
}

} // namespace

QString ImapUidSearch::criteria(QDate firstDay, QDate lastDay)
{
    return QStringLiteral("SINCE %1 BEFORE %2")
        .arg(imapDate(firstDay), imapDate(lastDay.addDays(1)));
}

QList<quint32> ImapUidSearch::run(const std::shared_ptr<vmime::net::imap::IMAPStore> &store,
                                  const vmime::net::folder::path &folder, QDate firstDay,
                                  QDate lastDay)
{
    const auto connection = store->getConnection();
    examine(connection, folder);
    const std::string command = "UID SEARCH " + criteria(firstDay, lastDay).toStdString();
    connection->sendCommand(vmime::net::imap::IMAPCommand::createCommand(command));
    return searchedUids(*answer(connection, "UID SEARCH"));
}

void ImapUidSearch::examine(const std::shared_ptr<vmime::net::imap::IMAPConnection> &connection,
                            const vmime::net::folder::path &folder)
{
    const std::string name =
        vmime::net::imap::IMAPUtils::pathToString(connection->hierarchySeparator(), folder);
    connection->sendCommand(vmime::net::imap::IMAPCommand::SELECT(true, name, {}));
    answer(connection, "EXAMINE");
}
