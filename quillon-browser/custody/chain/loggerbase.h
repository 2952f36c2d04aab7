#pragma once

#include <QFile>
#include <QSharedPointer>
#include <QString>
#include <QStringList>

class Event;
class QTextStream;

// One user-activity log file. Not a QObject; used on the controller's thread only.
class LoggerBase
{
public:
    explicit LoggerBase(const QString &path);
    virtual ~LoggerBase();
    LoggerBase(const LoggerBase &) = delete;
    LoggerBase &operator=(const LoggerBase &) = delete;

    virtual void write(Event *event) = 0;

    // The six texts both logs show for an event: time stamp, type, description,
    // URL, relative file path and the file's SHA2-256 (the last two empty
    // without a file).
    static QStringList activityRecord(const Event *event);

protected:
    QFile m_file;
    QSharedPointer<QTextStream> m_stream;
};
