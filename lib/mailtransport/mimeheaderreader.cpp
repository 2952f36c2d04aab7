#include "mimeheaderreader.h"

#include <vmime/addressList.hpp>
#include <vmime/charset.hpp>
#include <vmime/charsetConverter.hpp>
#include <vmime/dateTime.hpp>
#include <vmime/exception.hpp>
#include <vmime/mailbox.hpp>
#include <vmime/mailboxList.hpp>
#include <vmime/platform.hpp>
#include <vmime/text.hpp>
#include <vmime/utility/datetimeUtils.hpp>
#include <vmime/word.hpp>

#include <QStringDecoder>
#include <QStringList>

#include <algorithm>

namespace {

// A word outside an encoded-word that holds 8-bit bytes: VMime takes it for
// US-ASCII and turns each byte into a replacement character, while mail
// writes such headers in UTF-8 (RFC 6532).
bool isRawUtf8(const vmime::word &word)
{
    const std::string &bytes = word.getBuffer();
    if (word.getCharset() != vmime::charset(vmime::charsets::US_ASCII)
        || std::all_of(bytes.begin(), bytes.end(), [](char c) { return (c & 0x80) == 0; }))
        return false;
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString decoded = decoder(QByteArray::fromStdString(bytes));
    return !decoder.hasError() && !decoded.isEmpty();
}

// A word in a charset no converter knows, which VMime throws on, keeps its
// bytes read as UTF-8 rather than taking the whole field or message with it.
QString utf8(const vmime::word &word)
{
    if (isRawUtf8(word))
        return QString::fromStdString(word.getBuffer());
    try {
        return QString::fromStdString(word.getConvertedText(vmime::charsets::UTF_8));
    } catch (const vmime::exception &) {
        return QString::fromStdString(word.getBuffer());
    }
}

QString utf8(const vmime::text &text)
{
    QString result;
    for (size_t i = 0; i < text.getWordCount(); ++i)
        result += utf8(*text.getWordAt(i));
    return result;
}

bool isConvertible(const vmime::charset &charset)
{
    try {
        vmime::charsetConverter::create(charset, vmime::charset(vmime::charsets::UTF_8));
        return true;
    } catch (const vmime::exception &) {
        return false;
    }
}

// VMime gives an address written without a domain ("anna") this machine's
// host name as its domain, which would put the reading machine's name into
// the mail's fields. The parsed header keeps no raw text to look at, so a
// domain equal to the host name counts as made up.
bool hasMadeUpDomain(const vmime::emailAddress &email)
{
    return email.getDomainName().getBuffer() == vmime::platform::getHandler()->getHostName();
}

// VMime writes the address out again in its parts' charsets, which throws (and
// leaks a converter) for a charset no converter knows: such an address is put
// together from its parts' bytes instead.
QString address(const vmime::mailbox &mailbox)
{
    const vmime::emailAddress &email = mailbox.getEmail();
    if (hasMadeUpDomain(email))
        return utf8(email.getLocalName());
    if (isConvertible(email.getLocalName().getCharset())
        && isConvertible(email.getDomainName().getCharset()))
        return QString::fromStdString(email.toString());
    const QString domain = utf8(email.getDomainName());
    return domain.isEmpty() ? utf8(email.getLocalName())
                            : utf8(email.getLocalName()) + QLatin1Char('@') + domain;
}

// "Name <address>" when the mailbox has a name, else the address.
QString mailboxText(const vmime::mailbox &mailbox)
{
    const QString name = utf8(mailbox.getName()).trimmed();
    return name.isEmpty() ? address(mailbox)
                          : QStringLiteral("%1 <%2>").arg(name, address(mailbox));
}

} // namespace

MailHeader MimeHeaderReader::read(const vmime::header &header)
{
    return MailHeader{sender(header), receivers(header), subject(header), date(header)};
}

QString MimeHeaderReader::sender(const vmime::header &header)
{
    const auto field = header.findField(vmime::fields::FROM);
    if (!field)
        return QString();
    if (const auto mailbox = field->getValue<vmime::mailbox>())
        return address(*mailbox);
    return QString();
}

QString MimeHeaderReader::receivers(const vmime::header &header)
{
    const auto field = header.findField(vmime::fields::TO);
    const auto list = field ? field->getValue<vmime::addressList>() : nullptr;
    if (!list)
        return QString();
    QStringList texts;
    const auto mailboxes = list->toMailboxList();
    for (size_t i = 0; i < mailboxes->getMailboxCount(); ++i)
        texts << mailboxText(*mailboxes->getMailboxAt(i));
    return texts.join(QStringLiteral(", ")).trimmed();
}

QString MimeHeaderReader::subject(const vmime::header &header)
{
    const auto field = header.findField(vmime::fields::SUBJECT);
    const auto text = field ? field->getValue<vmime::text>() : nullptr;
    return text ? utf8(*text) : QString();
}

QDateTime MimeHeaderReader::date(const vmime::header &header)
{
    const auto field = header.findField(vmime::fields::DATE);
    const auto value = field ? field->getValue<vmime::datetime>() : nullptr;
    // VMime starts from 1970 and keeps what it cannot read, so a text without a
    // readable year comes back in 1970 (often on day 0): no date of a mail.
    if (!value || value->getYear() <= 1970
        || !QDate(value->getYear(), value->getMonth(), value->getDay()).isValid())
        return QDateTime();
    const vmime::datetime utc = vmime::utility::datetimeUtils::toUniversalTime(*value);
    const QDate day(utc.getYear(), utc.getMonth(), utc.getDay());
    const QTime time(utc.getHour(), utc.getMinute(), utc.getSecond());
    if (!day.isValid() || !time.isValid())
        return QDateTime();
    return QDateTime(day, time, Qt::UTC);
}
