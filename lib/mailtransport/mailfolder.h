#pragma once

#include <QString>

// One IMAP folder as the server lists it.
struct MailFolder
{
    // The full name in UTF-8, its levels joined by the server's separator.
    QString name;
    // False for a folder that only holds other folders (it cannot be opened).
    bool selectable = false;
    // Messages in it; 0 for a folder that is not selectable, -1 for one the
    // server would not count.
    int messageCount = 0;
    // Why the server would not count it; empty when it did.
    QString countError;
};
