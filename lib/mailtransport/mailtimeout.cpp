#include "mailtimeout.h"

std::shared_ptr<vmime::net::timeoutHandler> MailTimeout::Factory::create()
{
    return std::make_shared<MailTimeout>();
}

MailTimeout::MailTimeout()
{
    m_sinceActivity.start();
}

bool MailTimeout::isTimeOut()
{
    return m_sinceActivity.hasExpired(SilenceMs);
}

void MailTimeout::resetTimeOut()
{
    m_sinceActivity.restart();
}

bool MailTimeout::handleTimeOut()
{
    // Not waiting longer: the operation fails with a time-out error.
    return false;
}
