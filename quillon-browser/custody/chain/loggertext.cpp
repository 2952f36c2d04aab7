/*
 * Writes each record as one line of six fields separated by bars. The constructor opens the file;
 * the header and the later records both go through writeLine, which does nothing when the file
 * could not be opened.
 */
#include "custody/chain/loggertext.h"

#include "custody/chain/custodylog.h"

#include <QCoreApplication>
#include <QTextStream>

LoggerText::LoggerText(const QString &path)
    : LoggerBase(path)
{
    // Appending keeps the lines of an earlier run in the same acquisition.
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
        qCWarning(lcCustody).noquote()
            << "User activity log cannot be opened:" << path << m_file.errorString();
        return;
    }
    // Set only after a successful open, so a null stream marks a log that cannot be written.
    m_stream.reset(new QTextStream(&m_file));
    if (m_file.size() == 0) {
        writeLine({QCoreApplication::translate("Logger", "TimeStamp"),
                   QCoreApplication::translate("Logger", "Event Type"),
                   QCoreApplication::translate("Logger", "Event Description"),
                   QCoreApplication::translate("Logger", "URL"),
                   QCoreApplication::translate("Logger", "File Name"),
                   QCoreApplication::translate("Logger", "SHA2_256 File Hash")});
    }
}

void LoggerText::write(Event *event)
{
    writeLine(activityRecord(event));
}

// The list must hold at least six texts, since at() requires a valid index.
void LoggerText::writeLine(const QStringList &fields)
{
    if (!m_stream)
        return;
    // One pass, so a field holding "%1" is written as it is.
    *m_stream << QStringLiteral("%1 | %2 | %3 | %4 | %5 | %6 |")
                     .arg(fields.at(0), fields.at(1), fields.at(2), fields.at(3), fields.at(4),
                          fields.at(5))
              << Qt::endl;
}
