/*
 * Passes each event to both loggers: the text line is written at once, while the HTML row waits in
 * memory for the page.
 */
#include "custody/chain/useractivitylog.h"

#include "custody/chain/loggerhtml.h"
#include "custody/chain/loggertext.h"

#include "session/storage.h"

// Without a storage both loggers are still created, so log() needs no null checks.
UserActivityLog::UserActivityLog(QSharedPointer<Storage> storage)
    : m_storage(storage)
    , m_text(new LoggerText(storage ? storage->ActivityFile() : QString()))
    , m_html(new LoggerHtml(storage ? storage->ActivityHtmlFile() : QString()))
{
}

UserActivityLog::~UserActivityLog() = default;

void UserActivityLog::log(Event *event)
{
    m_text->write(event);
    m_html->write(event);
}

void UserActivityLog::releaseHtml()
{
    m_html->writePage();
}
