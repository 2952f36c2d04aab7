#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QString>

// HAR documents for the tests of the review side, written as JSON text so that
// a test can also write what no recorder would.
namespace HarFixture {

// {"log":{"version":"1.2","entries":[...]}} with the entries given.
QByteArray document(const QByteArrayList &entries);
// count empty entry objects.
QByteArray emptyEntries(qint64 count);
// An entry of a GET whose response content holds the members given (JSON
// text without braces, e.g. "\"text\":\"abc\"").
QByteArray entryWithContent(const QByteArray &contentMembers);
// The JSON string literal of the bytes (quotes, backslashes and control
// characters escaped).
QByteArray jsonString(const QByteArray &bytes);

// Whether a text is one of the errors the reader may give for a file it could
// read: the structure, entry limit and JSON messages, nothing else.
bool isReaderError(const QString &error);

} // namespace HarFixture
