#pragma once

#include <vmime/net/pop3/POP3Store.hpp>

#include <QByteArray>

#include <memory>

// One RETR read off the store's connection. VMime's own reading drops the
// message's last line break and undoes the dot-stuffing of the first stuffed
// line only (a line "..x" of the message comes back as "...x"), so the bytes
// would not be the server's. Used by the thread that uses the store.
class Pop3Retrieval
{
public:
    // The message as the server holds it; throws VMime's exceptions.
    static QByteArray run(const std::shared_ptr<vmime::net::pop3::POP3Store> &store,
                          size_t number);
    // The message of a whole "+OK" answer, its terminating line ending it.
    static QByteArray unstuffed(const QByteArray &answer);

private:
    static QByteArray readAnswer(vmime::net::socket &socket,
                                 const std::shared_ptr<vmime::net::timeoutHandler> &timeout);
    static bool isComplete(const QByteArray &answer);
};
