// The content checks of the cookie-consent package's files: detector files,
// overrides with their selectors and text fallbacks, and the licence.
#include "consentrulepackage.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>

namespace ConsentRulePackage {

namespace {

// The outermost selector has depth 0, so depths 0 to 16 pass, which is 17 nested levels.
constexpr int maxSelectorDepth = 16;
constexpr int maxPhrases = 256;
constexpr int maxPhraseCodePoints = 256;

bool isRuleName(const QString &name)
{
    return !name.trimmed().isEmpty();
}

// Only the type is checked; other members of a matcher pass unseen. On a value that is no object,
// toObject gives an empty one, so the lookup before the isObject test does no harm.
bool isMatcher(const QJsonValue &value)
{
    static const QSet<QString> types{QStringLiteral("css"), QStringLiteral("checkbox"),
                                     QStringLiteral("url"), QStringLiteral("onoff")};
    const QJsonValue type = value.toObject().value(QLatin1String("type"));
    return value.isObject() && type.isString() && types.contains(type.toString());
}

// A slot may be absent, null, one matcher or an array of matchers and nulls. An empty array passes
// too, because all_of holds for an empty range.
bool isMatcherSlot(const QJsonValue &value)
{
    if (value.isUndefined() || value.isNull())
        return true;
    if (!value.isArray())
        return isMatcher(value);
    const QJsonArray elements = value.toArray();
    return std::all_of(elements.cbegin(), elements.cend(), [](const QJsonValue &element) {
        return element.isNull() || isMatcher(element);
    });
}

bool isDetector(const QJsonValue &value)
{
    const QJsonObject detector = value.toObject();
    return value.isObject() && !detector.isEmpty()
        && isMatcherSlot(detector.value(QLatin1String("presentMatcher")))
        && isMatcherSlot(detector.value(QLatin1String("showingMatcher")));
}

bool isRule(const QJsonValue &value)
{
    const QJsonValue detectors = value.toObject().value(QLatin1String("detectors"));
    const QJsonArray list = detectors.toArray();
    // The explicit isEmpty test is needed because all_of would accept a rule without detectors.
    return value.isObject() && detectors.isArray() && !list.isEmpty()
        && std::all_of(list.cbegin(), list.cend(), isDetector);
}

bool isOptionalBool(const QJsonObject &object, QLatin1String key)
{
    // A key that is present with null is refused, since null is not a bool.
    return !object.contains(key) || object.value(key).isBool();
}

// Calls back into isValidSelectorObject for target and parent, each one level deeper. That
// function's depth limit is what ends the recursion, so the + 1 must stay in both calls.
bool isChildFilter(const QJsonValue &value, int depth)
{
    const QJsonObject filter = value.toObject();
    for (auto key = filter.constBegin(); key != filter.constEnd(); ++key) {
        if (key.key() != QLatin1String("target") && key.key() != QLatin1String("parent"))
            return false;
    }
    const bool parentOk = !filter.contains(QLatin1String("parent"))
        || isValidSelectorObject(filter.value(QLatin1String("parent")), depth + 1);
    return value.isObject() && filter.contains(QLatin1String("target"))
        && isValidSelectorObject(filter.value(QLatin1String("target")), depth + 1) && parentOk;
}

bool isOverrideMember(const QString &name, const QJsonValue &value)
{
    if (name == QLatin1String("accept") || name == QLatin1String("reject"))
        return isSafeCssSelector(value);
    if (name == QLatin1String("scope"))
        return isValidSelectorObject(value, 0);
    if (name == QLatin1String("textFallback"))
        return isValidTextFallback(value);
    // An unknown member is refused, not ignored. The false passes up through isOverrideRule and
    // isValidOverrides, so one misspelt name refuses the whole package.
    return false;
}

bool isOverrideRule(const QJsonValue &value)
{
    const QJsonObject rule = value.toObject();
    if (!value.isObject())
        return false;
    for (auto member = rule.constBegin(); member != rule.constEnd(); ++member) {
        if (!isOverrideMember(member.key(), member.value()))
            return false;
    }
    return true;
}

// Unicode form C, every run of white space (also no-break and ideographic
// spaces) as one space, trimmed.
QString normalizedPhrase(const QString &phrase)
{
    static const QRegularExpression spaces(QStringLiteral(
        "[\\x{0009}-\\x{000D}\\x{0020}\\x{0085}\\x{00A0}\\x{1680}\\x{2000}-\\x{200A}"
        "\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}\\x{FEFF}]+"));
    QString normalized = phrase.normalized(QString::NormalizationForm_C);
    // With runs already reduced, at most one space is left at each end for the loops below. A
    // phrase of two spaces, "Accept", a no-break space, a tab and "all" becomes "Accept all".
    normalized.replace(spaces, QStringLiteral(" "));
    while (normalized.startsWith(QLatin1Char(' ')))
        normalized.remove(0, 1);
    while (normalized.endsWith(QLatin1Char(' ')))
        normalized.chop(1);
    return normalized;
}

// The normalised phrases of one list; false when the list or a phrase is refused.
bool collectPhrases(const QJsonValue &value, QSet<QString> *phrases)
{
    const QJsonArray list = value.toArray();
    if (!value.isArray() || list.isEmpty() || list.size() > maxPhrases)
        return false;
    for (const QJsonValue &element : list) {
        const QString phrase = normalizedPhrase(element.toString());
        // Duplicates are found after normalising, so phrases that differ only in their spacing
        // count as the same, while a difference in case keeps them apart. Length is counted in
        // code points, so a character stored as a surrogate pair counts once.
        if (!element.isString() || phrase.isEmpty()
            || phrase.toUcs4().size() > maxPhraseCodePoints || phrases->contains(phrase))
            return false;
        phrases->insert(phrase);
    }
    return true;
}

} // namespace

bool isValidDetectorFile(const QJsonObject &file)
{
    bool hasRule = false;
    for (auto rule = file.constBegin(); rule != file.constEnd(); ++rule) {
        if (rule.key() == QLatin1String("$schema"))
            continue;
        if (!isRuleName(rule.key()) || !isRule(rule.value()))
            return false;
        hasRule = true;
    }
    // A file that holds nothing but $schema has no rule and is refused.
    return hasRule;
}

bool isValidOverrides(const QJsonObject &overrides)
{
    const QJsonValue rules = overrides.value(QLatin1String("rules"));
    // rules must be the sole member, though it may be an empty object, which means no overrides.
    if (overrides.size() != 1 || !rules.isObject())
        return false;
    const QJsonObject byName = rules.toObject();
    for (auto rule = byName.constBegin(); rule != byName.constEnd(); ++rule) {
        if (!isRuleName(rule.key()) || !isOverrideRule(rule.value()))
            return false;
    }
    return true;
}

bool isValidSelectorObject(const QJsonValue &value, int depth)
{
    const QJsonObject object = value.toObject();
    // The depth is tested before any child is visited, so overly nested input stops here and not
    // by exhausting the stack.
    if (depth > maxSelectorDepth || !value.isObject()
        || !isSafeCssSelector(object.value(QLatin1String("selector"))))
        return false;
    for (auto key = object.constBegin(); key != object.constEnd(); ++key) {
        const QString &name = key.key();
        const bool known = name == QLatin1String("selector")
            || name == QLatin1String("displayFilter") || name == QLatin1String("iframeFilter")
            || name == QLatin1String("childFilterNegated")
            || name == QLatin1String("childFilter");
        if (!known)
            return false;
    }
    return isOptionalBool(object, QLatin1String("displayFilter"))
        && isOptionalBool(object, QLatin1String("iframeFilter"))
        && isOptionalBool(object, QLatin1String("childFilterNegated"))
        && (!object.contains(QLatin1String("childFilter"))
            || isChildFilter(object.value(QLatin1String("childFilter")), depth));
}

bool isSafeCssSelector(const QJsonValue &value)
{
    // Selectors that match by text, position or labelling attributes would let a
    // rule click by what the page says rather than by its structure.
    static const QRegularExpression refused(
        QStringLiteral(":(?:contains|has-text|text(?:-is|-matches)?|nth-child|nth-last-child"
                       "|nth-of-type|nth-last-of-type|first-child|last-child|first-of-type"
                       "|last-of-type)\\b"
                       "|\\[\\s*(?:aria-label(?:ledby)?|title|alt|value"
                       "|data-(?:label|text|title))\\b"
                       "|^\\s*(?:text|xpath)\\s*="),
        QRegularExpression::CaseInsensitiveOption);
    const QString selector = value.toString();
    if (!value.isString() || selector.trimmed().isEmpty()
        || selector.contains(QLatin1Char('\\')) || selector.contains(QLatin1String("/*")))
        return false;
    const bool control = std::any_of(selector.cbegin(), selector.cend(), [](QChar c) {
        return c.unicode() <= 31 || c.unicode() == 127;
    });
    // For example, li:nth-child(2) and [title="x"] are refused, while button.accept and
    // [data-id="title"] pass, because an attribute name is matched only right after its bracket.
    return !control && !refused.match(selector).hasMatch();
}

bool isValidTextFallback(const QJsonValue &value)
{
    const QJsonObject fallback = value.toObject();
    if (!value.isObject() || fallback.isEmpty())
        return false;
    // Slot 0 holds the accept phrases and slot 1 the reject phrases, following the key order of
    // the loop. An absent key leaves its set empty, which intersects nothing.
    QSet<QString> lists[2];
    int index = 0;
    for (const QLatin1String key : {QLatin1String("accept"), QLatin1String("reject")}) {
        if (fallback.contains(key) && !collectPhrases(fallback.value(key), &lists[index]))
            return false;
        ++index;
    }
    const int known = int(fallback.contains(QLatin1String("accept")))
        + int(fallback.contains(QLatin1String("reject")));
    // The count refuses any member besides the two keys. The sets hold normalised phrases, so "OK"
    // under accept and "OK " under reject clash and the fallback is refused.
    return known == fallback.size() && !lists[0].intersects(lists[1]);
}

bool isValidLicense(const QByteArray &bytes)
{
    // Stateless makes a sequence cut off at the end of the bytes an error instead of keeping it
    // for a later call. Decoding happens on conversion to QString, so hasError has to be asked
    // after text is made.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    return !decoder.hasError() && !text.trimmed().isEmpty();
}

} // namespace ConsentRulePackage
