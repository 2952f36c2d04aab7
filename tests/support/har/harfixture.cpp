/*
 * Assembles HAR text by joining strings, without a JSON writer or any check, so malformed members
 * reach the document just as the test wrote them. The error check at the end holds the full list
 * of accepted messages.
 */
#include "harfixture.h"

#include <QRegularExpression>

namespace HarFixture {

QByteArray document(const QByteArrayList &entries)
{
    return "{\"log\":{\"version\":\"1.2\",\"entries\":[" + entries.join(',') + "]}}";
}

// Three bytes each cover "{}" and a comma; a count of 3 gives "{},{},{}", 8 bytes of the 9
// reserved.
QByteArray emptyEntries(qint64 count)
{
    QByteArray entries;
    entries.reserve(count * 3);
    for (qint64 i = 0; i < count; ++i)
        entries.append(i ? ",{}" : "{}");
    return "{\"log\":{\"entries\":[" + entries + "]}}";
}

QByteArray entryWithContent(const QByteArray &contentMembers)
{
    return "{\"request\":{\"method\":\"GET\",\"url\":\"https://example.test/\"},"
           "\"response\":{\"status\":200,\"content\":{"
           + contentMembers + "}}}";
}

QByteArray jsonString(const QByteArray &bytes)
{
    QByteArray literal = "\"";
    for (const char c : bytes) {
        if (c == '"' || c == '\\')
            literal.append('\\').append(c);
        else if (static_cast<unsigned char>(c) < 0x20)
            literal.append(QByteArray("\\u00") + QByteArray::number(c >> 4, 16)
                           + QByteArray::number(c & 0xF, 16));
        else
            literal.append(c);
    }
    return literal + '"';
}

bool isReaderError(const QString &error)
{
    // Anchored at both ends, so extra text around a known message fails. Wording and the 100,000
    // limit are literal: a message changed in the reader must change here too.
    static const QRegularExpression known(QStringLiteral(
        "^(Invalid HAR JSON at byte \\d+: .+"
        "|Invalid HAR JSON: incomplete document\\."
        "|Invalid HAR: (the root value is not an object|log object is missing"
        "|log\\.entries array is missing|log object is duplicated|log\\.entries is duplicated"
        "|response content\\.text is duplicated|entry \\d+ is not an object)\\."
        "|HAR contains more than 100,000 entries and cannot be reviewed safely\\.)$"));
    return known.match(error).hasMatch();
}

} // namespace HarFixture
