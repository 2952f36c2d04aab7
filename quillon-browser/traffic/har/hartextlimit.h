#pragma once

#include <QByteArray>
#include <QString>

// The bounds the HAR review puts on every text it keeps and shows.
namespace HarTextLimit {

// The headers text of one side of an entry holds at most this many characters.
constexpr qsizetype kHeadersTextCharacters = 262144;

// Decodes bytes collected up to a byte cap; a cut that split a UTF-8 sequence
// drops the partial sequence instead of showing a replacement character.
QString decodeUtf8(const QByteArray &bytes, bool cut);

// Shortens a text longer than limit to limit - 1 characters and "…" (setting
// *cut), then replaces every control character with U+FFFD.
QString limited(const QString &text, qsizetype limit, bool *cut);

// "name: value" with line breaks written as "\r" and "\n", each part limited;
// empty when both are empty.
QString headerLine(const QString &name, const QString &value, bool *cut);

// Appends a non-empty line to a headers text after a line feed while the text
// stays within its bound; what does not fit is shortened or dropped (*cut).
void appendHeaderLine(QString *text, const QString &line, bool *cut);

} // namespace HarTextLimit
