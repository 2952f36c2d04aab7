#pragma once

#include <vmime/net/folder.hpp>

#include <QString>

// The UTF-8 name of an IMAP folder from its path, whose levels VMime decoded
// from the modified UTF-7 of the wire. Any thread.
class ImapFolderName
{
public:
    // The levels joined by the server's separator; "" for a name holding a
    // carriage return, a line feed or a NUL, which no command could carry back.
    static QString fromPath(const vmime::net::folder::path &path, char separator);
};
