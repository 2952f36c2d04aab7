#pragma once

#include <vmime/net/timeoutHandler.hpp>

#include <QElapsedTimer>

#include <memory>

// Gives up a mail connection whose server has sent nothing for a minute, so a
// stalled server ends an operation with an error instead of blocking its
// thread for good. Used by the thread of the connection it belongs to.
class MailTimeout : public vmime::net::timeoutHandler
{
public:
    static constexpr qint64 SilenceMs = 60000;

    class Factory : public vmime::net::timeoutHandlerFactory
    {
    public:
        std::shared_ptr<vmime::net::timeoutHandler> create() override;
    };

    MailTimeout();

    bool isTimeOut() override;
    void resetTimeOut() override;
    bool handleTimeOut() override;

private:
    QElapsedTimer m_sinceActivity;
};
