#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>

// A second walk over JSON bytes that Qt's parser has already accepted, for
// what that parser lets through: duplicate keys (it keeps the last one),
// nesting deeper than a package needs and text after the document.
class StrictJsonScanner
{
public:
    static constexpr int MaximumDepth = 128;

    explicit StrictJsonScanner(const QByteArray &bytes);

    // True when the bytes are one object without duplicate keys, no value
    // deeper than MaximumDepth and nothing but whitespace after it.
    bool scanDocument();

private:
    bool scanValue(int depth);
    bool scanContainer(char closing, int depth);
    bool scanMember(bool inObject, int depth, QSet<QString> *keys);
    bool scanString(QByteArray *token);
    bool scanScalar();
    void skipWhitespace();
    bool atEnd() const;
    char current() const;

    const QByteArray &m_bytes;
    qsizetype m_position = 0;
};
