#pragma once

#include <QSharedPointer>

class Event;
class LoggerHtml;
class LoggerText;
class Storage;

// The two user-activity logs of an acquisition ("User-Activity" and
// "User-Activity.html" in its chain-of-custody folder).
class UserActivityLog
{
public:
    explicit UserActivityLog(QSharedPointer<Storage> storage);
    ~UserActivityLog();

    void log(Event *event);
    // Writes the HTML page now; later events are added when the log ends.
    void releaseHtml();

private:
    // First, so that the storage outlives the loggers.
    QSharedPointer<Storage> m_storage;
    QSharedPointer<LoggerText> m_text;
    QSharedPointer<LoggerHtml> m_html;
};
