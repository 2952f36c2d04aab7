#pragma once

#include "mailheader.h"

#include <vmime/header.hpp>

// Reads the fields a mail list shows from a parsed MIME header. Any thread.
class MimeHeaderReader
{
public:
    static MailHeader read(const vmime::header &header);

private:
    static QString sender(const vmime::header &header);
    static QString receivers(const vmime::header &header);
    static QString subject(const vmime::header &header);
    static QDateTime date(const vmime::header &header);
};
