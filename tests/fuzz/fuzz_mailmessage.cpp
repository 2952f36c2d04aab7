// What a mail server sends, each input read three ways: as a whole message
// (its list fields and its HTML body with the cid: objects put inline), as the
// modified UTF-7 folder names of an IMAP LIST, and as a POP3 message that goes
// over the wire dot-stuffed and must come back as it was.
#include "fuzzinput.h"

#include "mailtransport/imapfoldername.h"
#include "mailtransport/mimedocument.h"
#include "mailtransport/pop3retrieval.h"

#include <vmime/net/imap/IMAPUtils.hpp>
#include <vmime/platform.hpp>

#include <QRegularExpression>
#include <QStringDecoder>

#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// Text that survives a round trip through UTF-8 unchanged: no lone surrogate.
bool isCleanText(const QString &text)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString back = decoder(text.toUtf8());
    return !decoder.hasError() && back == text;
}

bool isBase64(QStringView payload)
{
    static const QRegularExpression form(
        QStringLiteral("^(?:[A-Za-z0-9+/]{4})*(?:[A-Za-z0-9+/]{2}==|[A-Za-z0-9+/]{3}=)?$"));
    return form.match(payload).hasMatch();
}

// Every data: URI the body holds that the message did not already hold word
// for word, that is one put inline, carries well-formed base64 up to the next
// character that cannot be base64.
void checkInlined(const QString &html, const QByteArray &input)
{
    static const QRegularExpression uri(
        QStringLiteral("data:[A-Za-z0-9.+/-]*;base64,([A-Za-z0-9+/=]*)"));
    for (auto it = uri.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        if (input.contains(match.captured(0).toUtf8()))
            continue;
        check(isBase64(match.capturedView(1)));
    }
}

// An address reads with this machine's host name as its domain only where
// the message names that host (encoded words aside, which can spell it).
void checkNoMadeUpDomain(const MailHeader &header, const QByteArray &input)
{
    const QByteArray host = QByteArray::fromStdString(vmime::platform::getHandler()->getHostName());
    if (host.isEmpty() || input.contains(host) || input.contains("=?"))
        return;
    const QString domain = QLatin1Char('@') + QString::fromUtf8(host);
    check(!header.sender.contains(domain) && !header.receivers.contains(domain));
}

void checkMessage(const QByteArray &input)
{
    const MimeDocument document(input);
    const MailHeader header = document.header();
    check(isCleanText(header.sender) && isCleanText(header.receivers)
          && isCleanText(header.subject));
    checkNoMadeUpDomain(header, input);
    check(header.date.isNull() || (header.date.isValid() && header.date.timeSpec() == Qt::UTC));
    const QString html = document.htmlBody();
    check(isCleanText(html));
    checkInlined(html, input);
}

// Each NUL-free part is one LIST answer's name, its first byte the server's
// separator of levels, which the server chooses as well.
void checkFolderNames(const uint8_t *data, size_t size)
{
    for (const QByteArray &wire : FuzzInput::parts(data, size)) {
        if (wire.isEmpty())
            continue;
        const char separator = wire.front();
        const QString name = ImapFolderName::fromPath(
            vmime::net::imap::IMAPUtils::stringToPath(separator, wire.mid(1).toStdString()),
            separator);
        check(isCleanText(name) && !name.contains(QLatin1Char('\r'))
              && !name.contains(QLatin1Char('\n')) && !name.contains(QChar(0)));
    }
}

// The RETR answer a server writes for the message: every line that starts
// with a dot gets one more, and a line with a dot only ends it.
QByteArray retrAnswer(const QByteArray &message)
{
    QByteArray answer("+OK message follows\r\n");
    bool lineStart = true;
    for (const char c : message) {
        if (lineStart && c == '.')
            answer.append('.');
        answer.append(c);
        lineStart = c == '\n';
    }
    return answer + ".\r\n";
}

void checkPop3(const QByteArray &input)
{
    // The server ends the last line before the terminating dot.
    const QByteArray message = input.isEmpty() || input.endsWith("\r\n") ? input : input + "\r\n";
    check(Pop3Retrieval::unstuffed(retrAnswer(message)) == message);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzInput::silenceLogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = FuzzInput::bytes(data, size);
    checkMessage(input);
    checkFolderNames(data, size);
    checkPop3(input);
    return 0;
}
