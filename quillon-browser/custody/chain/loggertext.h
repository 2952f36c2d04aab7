#pragma once

#include "custody/chain/loggerbase.h"

// The plain-text activity log: one flushed line per stored event. An existing
// log is appended to, so a later run in the same acquisition keeps the earlier
// lines; the header line is written only into a new or empty file.
class LoggerText : public LoggerBase
{
public:
    explicit LoggerText(const QString &path);

    void write(Event *event) override;

private:
    void writeLine(const QStringList &fields);
};
