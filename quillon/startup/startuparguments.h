#pragma once

#include <QString>
#include <QStringList>

// What the command line asks of the start-up. Every argument is examined,
// the program path included; the prefixes are case-sensitive.
struct StartupArguments
{
    // An argument starting with "SKIP_HDD_CHECK": the hardware gate sees 4
    // threads and 8000 MiB.
    bool skipHardwareCheck = false;
    // The rest of the last argument starting with "AUTOMATE=".
    QString automate;

    static StartupArguments parse(const QStringList &arguments);
};
