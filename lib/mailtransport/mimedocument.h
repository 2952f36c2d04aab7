#pragma once

#include "mailheader.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace vmime {
class message;
}

// One whole message in MIME form, parsed; it shares the bytes it was given
// rather than copying them. Any one thread at a time.
class MimeDocument
{
public:
    explicit MimeDocument(const QByteArray &bytes);
    ~MimeDocument();

    MailHeader header() const;
    // The HTML body in UTF-8, its "cid:" images and objects put inline as
    // "data:" URIs; "" when the message has no HTML body.
    QString htmlBody() const;

private:
    // The parsed parts read their contents from these bytes.
    QByteArray m_bytes;
    std::shared_ptr<vmime::message> m_message;
};
