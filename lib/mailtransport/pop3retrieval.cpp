#include "pop3retrieval.h"

#include <vmime/exception.hpp>
#include <vmime/net/pop3/POP3Command.hpp>
#include <vmime/net/pop3/POP3Connection.hpp>

namespace {

constexpr int WaitMs = 1000;

int bodyStart(const QByteArray &answer)
{
    const int end = answer.indexOf("\r\n");
    return end < 0 ? -1 : end + 2;
}

} // namespace

QByteArray Pop3Retrieval::run(const std::shared_ptr<vmime::net::pop3::POP3Store> &store,
                              size_t number)
{
    const auto connection = store->getConnection();
    vmime::net::pop3::POP3Command::RETR(static_cast<unsigned long>(number))->send(connection);
    const QByteArray answer =
        readAnswer(*connection->getSocket(), connection->getTimeoutHandler());
    if (!answer.startsWith("+OK"))
        throw vmime::exceptions::command_error("RETR",
                                               answer.left(bodyStart(answer)).toStdString());
    return unstuffed(answer);
}

QByteArray Pop3Retrieval::readAnswer(vmime::net::socket &socket,
                                     const std::shared_ptr<vmime::net::timeoutHandler> &timeout)
{
    QByteArray answer;
    if (timeout)
        timeout->resetTimeOut();
    while (!isComplete(answer)) {
        if (!socket.waitForRead(WaitMs)) {
            if (timeout && timeout->isTimeOut() && !timeout->handleTimeOut())
                throw vmime::exceptions::operation_timed_out();
            continue;
        }
        std::string chunk;
        socket.receive(chunk);
        if (!chunk.empty() && timeout)
            timeout->resetTimeOut();
        answer.append(chunk.data(), static_cast<qsizetype>(chunk.size()));
    }
    return answer;
}

// An error answer is one line; a message ends with a line holding a dot only.
bool Pop3Retrieval::isComplete(const QByteArray &answer)
{
    const int start = bodyStart(answer);
    if (start < 0)
        return false;
    if (!answer.startsWith("+OK"))
        return true;
    return answer.mid(start) == ".\r\n" || answer.endsWith("\r\n.\r\n");
}

QByteArray Pop3Retrieval::unstuffed(const QByteArray &answer)
{
    const QByteArray body = answer.mid(bodyStart(answer));
    const QByteArray lines = body.left(body.size() - 3); // the terminating ".\r\n"
    QByteArray message;
    message.reserve(lines.size());
    bool lineStart = true;
    for (const char c : lines) {
        if (!(lineStart && c == '.'))
            message.append(c);
        lineStart = c == '\n';
    }
    return message;
}
