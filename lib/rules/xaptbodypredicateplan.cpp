#include "rules/xaptbodypredicateplan.h"

#include "rules/xaptregexguard.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLatin1StringView>

#include <algorithm>

namespace {

// The operations whose operands the rewrite may answer one by one: their
// outcome follows from the answers alone.
bool isLogical(const QString &name)
{
    return name == QLatin1StringView("and") || name == QLatin1StringView("or")
           || name == QLatin1StringView("!") || name == QLatin1StringView("if");
}

// The operator and operands of a single-member object holding a list of two.
struct BinaryOperation
{
    QString name;
    QJsonValue first;
    QJsonValue second;
};

std::optional<BinaryOperation> binaryOperation(const QJsonValue &value)
{
    const QJsonObject object = value.toObject();
    if (object.size() != 1)
        return std::nullopt;
    const QJsonArray operands = object.begin().value().toArray();
    if (!object.begin().value().isArray() || operands.size() != 2)
        return std::nullopt;
    return BinaryOperation{object.begin().key(), operands.at(0), operands.at(1)};
}

QList<qint64> failureTable(const QByteArray &bytes)
{
    QList<qint64> failure(bytes.size(), 0);
    qint64 length = 0;
    for (qsizetype i = 1; i < bytes.size(); ++i) {
        while (length > 0 && bytes.at(i) != bytes.at(length))
            length = failure.at(length - 1);
        if (bytes.at(i) == bytes.at(length))
            ++length;
        failure[i] = length;
    }
    return failure;
}

// What a match starting in new text may look back on: as long as the longest
// pattern compiled.
const qsizetype LookBehindCharacters = XAPTBodyPredicatePlan::MaxPatternCharacters;

// Drops the front of the text down to at most limit characters, without
// leaving half of a surrogate pair at its start.
void keepLast(QString &text, qsizetype limit)
{
    if (text.size() <= limit)
        return;
    qsizetype cut = text.size() - limit;
    if (text.at(cut).isLowSurrogate())
        ++cut;
    text.remove(0, cut);
}

} // namespace

void XAPTBodyPredicatePlan::build(const QJsonValue &conditions, const QString &field)
{
    if (conditions.isArray()) {
        for (const QJsonValue &element : conditions.toArray())
            build(element, field);
        return;
    }
    if (!conditions.isObject())
        return;
    if (const auto predicate = predicateOn(conditions, field)) {
        addPredicate(*predicate);
        return;
    }
    const QJsonObject object = conditions.toObject();
    for (auto member = object.begin(); member != object.end(); ++member)
        build(member.value(), field);
}

std::optional<XAPTBodyPredicatePlan::Predicate> XAPTBodyPredicatePlan::predicateOn(
    const QJsonValue &value, const QString &field)
{
    const auto operation = binaryOperation(value);
    if (!operation)
        return std::nullopt;
    const QString &name = operation->name;
    const bool equality = name == QLatin1StringView("==") || name == QLatin1StringView("!=");
    const Test equalityTest = name == QLatin1StringView("==") ? Test::Equals : Test::Differs;
    if (operation->first.isString() && isReference(operation->second, field)) {
        const QString literal = operation->first.toString();
        if (name == QLatin1StringView("in"))
            return Predicate{Test::Contains, literal};
        if (equality)
            return Predicate{equalityTest, literal};
        return std::nullopt;
    }
    if (!isReference(operation->first, field) || !operation->second.isString())
        return std::nullopt;
    const QString literal = operation->second.toString();
    if (equality)
        return Predicate{equalityTest, literal};
    if (name == QLatin1StringView("starts_with"))
        return Predicate{Test::StartsWith, literal};
    if (name == QLatin1StringView("ends_with"))
        return Predicate{Test::EndsWith, literal};
    if (name == QLatin1StringView("regex"))
        return Predicate{Test::Regex, literal};
    return std::nullopt;
}

bool XAPTBodyPredicatePlan::isReference(const QJsonValue &value, const QString &field)
{
    const QJsonObject object = value.toObject();
    return object.size() == 1 && object.begin().key() == QLatin1StringView("var")
           && object.begin().value().isString() && object.begin().value().toString() == field;
}

bool XAPTBodyPredicatePlan::referencesField(const QJsonValue &value, const QString &field)
{
    if (isReference(value, field))
        return true;
    if (value.isArray()) {
        const QJsonArray array = value.toArray();
        return std::any_of(array.begin(), array.end(), [&field](const QJsonValue &element) {
            return referencesField(element, field);
        });
    }
    const QJsonObject object = value.toObject();
    return std::any_of(object.begin(), object.end(), [&field](const QJsonValue &member) {
        return referencesField(member, field);
    });
}

void XAPTBodyPredicatePlan::addPredicate(const Predicate &predicate)
{
    const qint64 length = predicate.literal.toUtf8().size();
    switch (predicate.test) {
    case Test::Contains:
        addContainsLiteral(predicate.literal.toUtf8());
        break;
    case Test::StartsWith:
    case Test::Equals:
    case Test::Differs:
        m_prefixLimit = std::max(m_prefixLimit, length);
        break;
    case Test::EndsWith:
        m_suffixLimit = std::max(m_suffixLimit, length);
        break;
    case Test::Regex:
        addExpression(predicate.literal);
        break;
    }
}

void XAPTBodyPredicatePlan::addContainsLiteral(const QByteArray &bytes)
{
    if (m_literals.contains(bytes))
        return;
    ContainsLiteral literal;
    literal.bytes = bytes;
    literal.failure = failureTable(bytes);
    // The empty text is in every body, the empty one too.
    literal.found = bytes.isEmpty();
    m_literals.insert(bytes, literal);
}

void XAPTBodyPredicatePlan::addExpression(const QString &pattern)
{
    if (m_expressions.contains(pattern))
        return;
    Expression expression;
    // Patterns are outside input: compiled only behind the length and shape guards.
    if (pattern.size() <= MaxPatternCharacters && !XAPTRegexGuard::hasNestedRepetition(pattern)) {
        expression.compiled = XAPTRegexGuard::compiled(pattern);
        expression.valid = expression.compiled.isValid();
    }
    m_expressions.insert(pattern, expression);
}

void XAPTBodyPredicatePlan::feed(QByteArrayView chunk)
{
    if (chunk.isEmpty())
        return;
    if (m_prefix.size() < m_prefixLimit)
        m_prefix.append(chunk.first(std::min<qint64>(m_prefixLimit - m_prefix.size(),
                                                     chunk.size())));
    if (m_suffixLimit > 0) {
        if (chunk.size() >= m_suffixLimit) {
            m_suffix = chunk.last(m_suffixLimit).toByteArray();
        } else {
            m_suffix.append(chunk);
            if (m_suffix.size() > m_suffixLimit)
                m_suffix.remove(0, m_suffix.size() - m_suffixLimit);
        }
    }
    feedLiterals(chunk);
    if (!m_expressions.isEmpty())
        feedExpressions(chunk);
    m_total += chunk.size();
}

void XAPTBodyPredicatePlan::feedLiterals(QByteArrayView chunk)
{
    for (ContainsLiteral &literal : m_literals) {
        if (literal.found)
            continue;
        const char *bytes = literal.bytes.constData();
        const qint64 size = literal.bytes.size();
        qint64 matched = literal.matched;
        for (const char byte : chunk) {
            while (matched > 0 && byte != bytes[matched])
                matched = literal.failure.at(matched - 1);
            if (byte == bytes[matched] && ++matched == size) {
                literal.found = true;
                break;
            }
        }
        literal.matched = matched;
    }
}

void XAPTBodyPredicatePlan::feedExpressions(QByteArrayView chunk)
{
    const QString text = m_decoder.decode(chunk);
    for (Expression &expression : m_expressions) {
        if (expression.valid && !expression.matched && !expression.overflowed)
            advance(expression, text);
    }
}

void XAPTBodyPredicatePlan::advance(Expression &expression, const QString &text)
{
    expression.window.append(text);
    // A match that reaches the end of the text fed so far stays pending: "$",
    // "\b" or a lookahead there may fail once the next chunk comes, so only a
    // match that needs nothing further is final.
    const QRegularExpressionMatch match = expression.compiled.match(
        expression.window, expression.scanned, QRegularExpression::PartialPreferFirstMatch);
    if (match.hasMatch()) {
        expression.matched = true;
        expression.window = QString();
        return;
    }
    if (match.hasPartialMatch()) {
        // The pending match keeps what it may look back on, as new text does.
        qsizetype cut = std::max<qsizetype>(0, match.capturedStart() - LookBehindCharacters);
        if (cut > 0 && expression.window.at(cut).isLowSurrogate())
            --cut;
        expression.window.remove(0, cut);
        expression.scanned = match.capturedStart() - cut;
    } else {
        // No match can start in the text seen: keeping all of it would rescan
        // up to the whole window on every chunk.
        keepLast(expression.window, LookBehindCharacters);
        expression.scanned = expression.window.size();
    }
    // A match pending over more text than the window holds counts as found:
    // the bound on memory wins over an exact answer.
    if (expression.window.size() > MaxWindowCharacters) {
        expression.window = QString();
        expression.overflowed = true;
    }
}

bool XAPTBodyPredicatePlan::answer(const Predicate &predicate) const
{
    const QByteArray bytes = predicate.literal.toUtf8();
    switch (predicate.test) {
    case Test::Contains:
        return m_literals.value(bytes).found;
    case Test::StartsWith:
        return m_prefix.startsWith(bytes);
    case Test::EndsWith:
        return m_suffix.endsWith(bytes);
    case Test::Regex: {
        const auto expression = m_expressions.constFind(predicate.literal);
        return expression != m_expressions.cend() && expression->valid
               && (expression->matched || expression->overflowed || matchesAtTheEnd(*expression));
    }
    case Test::Equals:
        return bodyEquals(bytes);
    case Test::Differs:
        return !bodyEquals(bytes);
    }
    return false;
}

bool XAPTBodyPredicatePlan::matchesAtTheEnd(const Expression &expression)
{
    // The window is the body's last text: a match pending there is decided as
    // the body ends, as over the whole body.
    return expression.compiled.match(expression.window, expression.scanned).hasMatch();
}

bool XAPTBodyPredicatePlan::bodyEquals(const QByteArray &bytes) const
{
    return bytes.size() == m_total && m_prefix == bytes;
}

QJsonValue XAPTBodyPredicatePlan::rewritten(const QJsonValue &conditions, const QString &field,
                                            bool *ok) const
{
    bool unused = true;
    return rewrittenValue(conditions, field, ok ? ok : &unused);
}

XAPTConditionsRewriter XAPTBodyPredicatePlan::rewriter(const QString &field) const
{
    return [this, field](const QJsonValue &conditions, bool *ok) {
        return rewritten(conditions, field, ok);
    };
}

QJsonValue XAPTBodyPredicatePlan::rewrittenValue(const QJsonValue &value, const QString &field,
                                                 bool *ok) const
{
    if (!*ok)
        return false;
    if (isReference(value, field))
        return m_total > 0;
    if (value.isArray()) {
        QJsonArray elements;
        for (const QJsonValue &element : value.toArray())
            elements.append(rewrittenValue(element, field, ok));
        return elements;
    }
    if (!value.isObject())
        return value;
    if (const auto predicate = predicateOn(value, field))
        return answer(*predicate);
    if (!referencesField(value, field))
        return value;
    const QJsonObject object = value.toObject();
    if (object.size() == 1 && isLogical(object.begin().key()))
        return QJsonObject{
            {object.begin().key(), rewrittenValue(object.begin().value(), field, ok)}};
    *ok = false;
    return false;
}

qint64 XAPTBodyPredicatePlan::heldBodyBytes() const
{
    qint64 bytes = m_prefix.capacity() + m_suffix.capacity();
    for (const Expression &expression : m_expressions)
        bytes += expression.window.capacity() * qint64(sizeof(QChar));
    return bytes;
}
