#pragma once

#include "norvalib_global.h"

#include "rules/xaptconditionsrewriter.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QJsonValue>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringDecoder>

#include <optional>

// What rule conditions ask of a body ("in", "starts_with", "ends_with",
// "regex", "==", "!=" on a "var" of the body's field, or the bare "var"),
// answered from one pass over the body in bounded memory: the body is fed in
// chunks and never held whole. Not thread-safe: callers serialise feeding and
// answering.
class NORVALIB_EXPORT XAPTBodyPredicatePlan
{
public:
    // Longest text a regular expression may keep while its match is pending.
    static constexpr qsizetype MaxWindowCharacters = 1048576;
    // Longer patterns are never compiled.
    static constexpr qsizetype MaxPatternCharacters = 1024;

    // Adds what the predicates on field inside the conditions need. One plan
    // may be built for several fields naming the same bytes.
    void build(const QJsonValue &conditions, const QString &field);
    // The next bytes of the body; an empty chunk changes nothing.
    void feed(QByteArrayView chunk);
    // Bytes fed so far.
    qint64 total() const { return m_total; }

    // The conditions with each predicate on field replaced by its answer and a
    // bare reference to field by whether any byte was fed. A reference the
    // plan cannot answer outside "and", "or", "!" and "if" sets *ok to false
    // (ok may be null).
    QJsonValue rewritten(const QJsonValue &conditions, const QString &field, bool *ok) const;
    // rewritten for one field; the plan must outlive the function.
    XAPTConditionsRewriter rewriter(const QString &field) const;

    // Bytes allocated for what the plan keeps of the body: prefix, suffix and
    // the expressions' text windows.
    qint64 heldBodyBytes() const;

private:
    enum class Test { Contains, StartsWith, EndsWith, Regex, Equals, Differs };
    struct Predicate
    {
        Test test;
        QString literal;
    };
    struct ContainsLiteral
    {
        QByteArray bytes;
        // Knuth-Morris-Pratt prefix function: entry i is the longest proper
        // prefix of bytes[0..i] that also ends there.
        QList<qint64> failure;
        qint64 matched = 0;
        bool found = false;
    };
    struct Expression
    {
        QRegularExpression compiled;
        QString window;
        // Leading characters of the window where no match can start: kept only
        // for what looks behind, and for "^" not to match there.
        qsizetype scanned = 0;
        bool valid = false;
        bool matched = false;
        bool overflowed = false;
    };

    static std::optional<Predicate> predicateOn(const QJsonValue &value, const QString &field);
    static bool isReference(const QJsonValue &value, const QString &field);
    static bool referencesField(const QJsonValue &value, const QString &field);
    void addPredicate(const Predicate &predicate);
    void addContainsLiteral(const QByteArray &bytes);
    void addExpression(const QString &pattern);
    void feedLiterals(QByteArrayView chunk);
    void feedExpressions(QByteArrayView chunk);
    static void advance(Expression &expression, const QString &text);
    bool answer(const Predicate &predicate) const;
    static bool matchesAtTheEnd(const Expression &expression);
    bool bodyEquals(const QByteArray &bytes) const;
    QJsonValue rewrittenValue(const QJsonValue &value, const QString &field, bool *ok) const;

    QHash<QByteArray, ContainsLiteral> m_literals;
    QHash<QString, Expression> m_expressions;
    QByteArray m_prefix;
    qint64 m_prefixLimit = 0;
    QByteArray m_suffix;
    qint64 m_suffixLimit = 0;
    qint64 m_total = 0;
    // Shared by the expressions, so a character split between chunks reaches
    // them whole.
    QStringDecoder m_decoder{QStringDecoder::Utf8};
};
