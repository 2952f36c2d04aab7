#include "mimedocument.h"

#include "bytearrayoutputstream.h"
#include "mimeheaderreader.h"

#include <vmime/charset.hpp>
#include <vmime/contentHandler.hpp>
#include <vmime/htmlTextPart.hpp>
#include <vmime/message.hpp>
#include <vmime/messageParser.hpp>
#include <vmime/utility/inputStreamByteBufferAdapter.hpp>

#include <QDebug>
#include <QRegularExpression>

namespace {

QByteArray decoded(const vmime::contentHandler &content)
{
    QByteArray bytes;
    ByteArrayOutputStream out(bytes);
    content.extract(out);
    return bytes;
}

// The object's media type when it is a plain type/subtype, so a hostile
// Content-Type cannot leave the attribute the URI is written into.
QString safeMediaType(const vmime::mediaType &type)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9.+-]+/[A-Za-z0-9.+-]+$"));
    const QString text = QString::fromStdString(type.getType() + "/" + type.getSubType());
    return plain.match(text).hasMatch() ? text.toLower()
                                        : QStringLiteral("application/octet-stream");
}

QString dataUri(const vmime::htmlTextPart::embeddedObject &object)
{
    return QStringLiteral("data:%1;base64,%2")
        .arg(safeMediaType(object.getType()),
             QString::fromLatin1(decoded(*object.getData()).toBase64()));
}

QString utf8Text(const vmime::htmlTextPart &part)
{
    const QByteArray raw = decoded(*part.getText());
    std::string converted;
    vmime::charset::convert(raw.toStdString(), converted, part.getCharset(),
                            vmime::charset(vmime::charsets::UTF_8));
    return QString::fromStdString(converted);
}

// The whole references to the object only: "cid:a" is no part of "cid:ab",
// which names another object (or none) and must not get this one's bytes.
void replaceReferences(QString &html, const std::string &reference, const QString &uri)
{
    const QRegularExpression whole(QRegularExpression::escape(QString::fromStdString(reference))
                                   + QStringLiteral("(?=[\\s\"'<>(),;]|$)"));
    html.replace(whole, uri);
}

QString inlined(const vmime::htmlTextPart &part)
{
    QString html = utf8Text(part);
    for (size_t i = 0; i < part.getObjectCount(); ++i) {
        const auto object = part.getObjectAt(i);
        if (object->getReferenceType() != vmime::htmlTextPart::embeddedObject::REFERENCED_BY_ID)
            continue;
        replaceReferences(html, object->getReferenceId(), dataUri(*object));
    }
    return html;
}

} // namespace

MimeDocument::MimeDocument(const QByteArray &bytes)
    : m_bytes(bytes), m_message(std::make_shared<vmime::message>())
{
    // Parsed from a stream over the kept bytes, VMime's parts refer to their
    // range of them; parsed from a string, it copies each part's contents, and
    // a 20 MiB attachment took four times its size.
    const auto stream = std::make_shared<vmime::utility::inputStreamByteBufferAdapter>(
        reinterpret_cast<const vmime::byte_t *>(m_bytes.constData()), size_t(m_bytes.size()));
    // VMime gives up on some malformed encoded words by throwing out of the
    // parse, which would end the program; such a message reads as one without
    // fields or body, not as whatever half of it was parsed.
    try {
        m_message->parse(stream, size_t(m_bytes.size()));
    } catch (const std::exception &error) {
        qWarning().noquote() << "A mail could not be parsed:" << error.what();
        m_message = std::make_shared<vmime::message>();
    }
}

MimeDocument::~MimeDocument() = default;

MailHeader MimeDocument::header() const
{
    return MimeHeaderReader::read(*m_message->getHeader());
}

QString MimeDocument::htmlBody() const
{
    try {
        const vmime::messageParser parser(m_message);
        for (const auto &part : parser.getTextPartList()) {
            if (const auto html = std::dynamic_pointer_cast<const vmime::htmlTextPart>(part))
                return inlined(*html);
        }
    } catch (const std::exception &error) {
        qWarning().noquote() << "The HTML body of a mail could not be read:" << error.what();
    }
    return QString();
}
