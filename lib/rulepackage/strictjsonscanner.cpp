/*
 * Walks JSON bytes by recursive descent with one shared cursor, m_position. scanDocument starts at
 * the outer object, scanValue dispatches on the first byte, and containers come back to it through
 * scanMember with a greater depth. Every scan function leaves the cursor just after what it read,
 * and a false ends the whole walk.
 */
#include "strictjsonscanner.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

bool isWhitespace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool endsScalar(char c)
{
    return c == ',' || c == ']' || c == '}' || isWhitespace(c);
}

// A key as the parser sees it, so that "a" and "\u0061" are the same key.
bool decodeKey(const QByteArray &token, QString *key)
{
    // Qt's own parser resolves the escapes; the brackets make the lone string a document it
    // accepts.
    const QJsonDocument document = QJsonDocument::fromJson('[' + token + ']');
    if (!document.isArray() || document.array().size() != 1 || !document.array().at(0).isString())
        return false;
    *key = document.array().at(0).toString();
    return true;
}

} // namespace

// Keeps a reference, so the bytes must outlive the scanner.
StrictJsonScanner::StrictJsonScanner(const QByteArray &bytes)
    : m_bytes(bytes)
{
}

bool StrictJsonScanner::scanDocument()
{
    m_position = 0;
    skipWhitespace();
    if (atEnd() || current() != '{' || !scanValue(0))
        return false;
    skipWhitespace();
    return atEnd();
}

bool StrictJsonScanner::scanValue(int depth)
{
    // The outer object has depth 0 and its values depth 1; depth 128 passes and 129 is refused,
    // which also bounds the recursion.
    if (depth > MaximumDepth || atEnd())
        return false;
    switch (current()) {
    case '"': {
        QByteArray token;
        return scanString(&token);
    }
    case '{':
        return scanContainer('}', depth);
    case '[':
        return scanContainer(']', depth);
    default:
        return scanScalar();
    }
}

bool StrictJsonScanner::scanContainer(char closing, int depth)
{
    const bool inObject = closing == '}';
    ++m_position;
    skipWhitespace();
    // An empty container is settled here, since scanMember demands a member. For the same reason
    // "[1,]" fails: after the comma no value follows.
    if (!atEnd() && current() == closing) {
        ++m_position;
        return true;
    }
    // One set per container, so the same key may appear again in a nested or sibling object.
    QSet<QString> keys;
    while (scanMember(inObject, depth, &keys)) {
        skipWhitespace();
        if (atEnd())
            return false;
        const char next = m_bytes.at(m_position++);
        if (next == closing)
            return true;
        if (next != ',')
            return false;
    }
    return false;
}

bool StrictJsonScanner::scanMember(bool inObject, int depth, QSet<QString> *keys)
{
    skipWhitespace();
    if (inObject) {
        QByteArray token;
        QString key;
        if (atEnd() || current() != '"' || !scanString(&token) || !decodeKey(token, &key)
            || keys->contains(key))
            return false;
        keys->insert(key);
        skipWhitespace();
        if (atEnd() || current() != ':')
            return false;
        ++m_position;
        skipWhitespace();
    }
    return scanValue(depth + 1);
}

// Expects the cursor on the opening quote; the token keeps both quotes, as decodeKey needs them.
bool StrictJsonScanner::scanString(QByteArray *token)
{
    const qsizetype start = m_position++;
    while (!atEnd()) {
        const char c = m_bytes.at(m_position++);
        if (c == '\\') {
            // Steps over the escaped character, so \" does not end the string. This can move the
            // cursor past the end, which is why atEnd() tests with >=.
            ++m_position;
        } else if (c == '"') {
            *token = m_bytes.mid(start, m_position - start);
            return true;
        }
    }
    return false;
}

bool StrictJsonScanner::scanScalar()
{
    const qsizetype start = m_position;
    while (!atEnd() && !endsScalar(current()))
        ++m_position;
    // Only the extent is found, not whether it is a valid number or literal; an empty scalar is
    // refused.
    return m_position > start;
}

void StrictJsonScanner::skipWhitespace()
{
    while (!atEnd() && isWhitespace(current()))
        ++m_position;
}

bool StrictJsonScanner::atEnd() const
{
    return m_position >= m_bytes.size();
}

char StrictJsonScanner::current() const
{
    return m_bytes.at(m_position);
}
