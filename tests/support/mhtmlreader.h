#pragma once

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>

// The HTML part of an MHTML file as python3's email module reads it, so that
// tests check a saved page with a reader other than the engine that wrote it:
// "type" (the message's content type), "location" (the part's
// Content-Location) and "html" (its text, UTF-8 unless the part names its
// charset). Empty when the file holds no HTML part or cannot be read.
inline QJsonObject mhtmlHtmlPart(const QString &path)
{
    const char *const reader = R"(
import email, json, sys
from email import policy
with open(sys.argv[1], 'rb') as f:
    message = email.message_from_binary_file(f, policy=policy.default)
for part in message.walk():
    if part.get_content_type() == 'text/html':
        html = part.get_payload(decode=True).decode(part.get_content_charset() or 'utf-8')
        json.dump({'type': message.get_content_type(), 'location': part['Content-Location'],
                   'html': html}, sys.stdout)
        break
)";
    QProcess python;
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"), QString::fromLatin1(reader), path});
    if (!python.waitForFinished(30000) || python.exitStatus() != QProcess::NormalExit
        || python.exitCode() != 0)
        return {};
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}
