/*
 * Merges a domain's expander settings with the user's override into the values the getters return.
 * A custom expander keeps just its script and stops there; otherwise readGeneric() takes the
 * flags, tag and selectors, and assemblePatterns() then joins the patterns into groups. The order
 * matters, because assemblePatterns() corrects the preload and on/off flags that readGeneric() has
 * set. User patterns are added to the domain's own, whereas a user tag or selector list replaces
 * them.
 */
#include "capture/expandersettings.h"

#include "foundation/scriptliteral.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

// Appends the array's patterns to field as alternatives ("|" between them,
// counted across calls through count). Only non-empty strings count: an empty
// alternative would match every control on the page.
void appendAlternatives(QString &field, int &count, const QJsonValue &array,
                        QStringList *also = nullptr)
{
    for (const QJsonValue &element : array.toArray()) {
        // An element that is not a string reads as empty and is skipped with the empty ones, so it
        // adds no separator either.
        const QString text = element.toString();
        if (text.isEmpty())
            continue;
        // The count carries over from the domain's array to the user's. With "more" and "reply"
        // from the domain and "mehr" from the user, the field grows from "(" to "(more|reply" and
        // then to "(more|reply|mehr".
        if (count++ > 0)
            field.append(QLatin1Char('|'));
        field.append(text);
        if (also)
            also->append(text);
    }
}

} // namespace

ExpanderSettings::ExpanderSettings(const QJsonObject &expander, const QJsonObject &override,
                                   QObject *parent)
    : QObject(parent)
{
    _isCustom = expander.value(QStringLiteral("custom")).toBool(false);
    // A custom expander ignores the override and leaves the generic flags false and the patterns
    // empty.
    if (_isCustom) {
        _script = expander.value(QStringLiteral("script")).toString();
        return;
    }
    const QJsonObject generic = expander.value(QStringLiteral("generic")).toObject();
    const QJsonObject userGeneric = override.value(QStringLiteral("generic")).toObject();
    readGeneric(generic, userGeneric);
    const QJsonValue enabled = generic.value(QStringLiteral("enabled"));
    // A missing "enabled" counts as on, so patterns alone are enough to switch the generic
    // expander on. A value of false, or one that is not a boolean, leaves the pattern strings
    // empty and isGenericOn() false.
    if (!generic.contains(QStringLiteral("enabled")) || enabled.toBool(false))
        assemblePatterns(generic, userGeneric);
}

void ExpanderSettings::readGeneric(const QJsonObject &generic, const QJsonObject &userGeneric)
{
    _doPreload = generic.value(QStringLiteral("preload")).toBool(false);
    _isGenericOn = generic.value(QStringLiteral("enabled")).toBool(false);
    _tag = generic.value(QStringLiteral("tag")).toString();
    // Tested by presence, so a user can also clear the domain's tag with an empty string.
    if (userGeneric.contains(QStringLiteral("tag")))
        _tag = userGeneric.value(QStringLiteral("tag")).toString();
    QJsonArray selectors = generic.value(QStringLiteral("selectors")).toArray();
    if (userGeneric.contains(QStringLiteral("selectors")))
        selectors = userGeneric.value(QStringLiteral("selectors")).toArray();
    // The tag stands in when the list in force is empty, even one emptied by the user: selectors
    // [] with the tag "button" become ["button"]. This must follow the tag override above to use
    // the right tag.
    if (selectors.isEmpty() && !_tag.isEmpty())
        selectors.append(_tag);
    // Kept as compact JSON text; without selectors or a tag it is "[]", not an empty string.
    _selectors = QString::fromUtf8(QJsonDocument(selectors).toJson(QJsonDocument::Compact));
}

void ExpanderSettings::assemblePatterns(const QJsonObject &generic,
                                        const QJsonObject &userGeneric)
{
    const QString open = QStringLiteral("(");
    _regex = open;
    _preBeginRegex = open;
    _preEndRegex = open;
    int regexCount = 0;
    int preBeginCount = 0;
    int preEndCount = 0;
    appendAlternatives(_regex, regexCount, generic.value(QStringLiteral("regex")));
    appendAlternatives(_preBeginRegex, preBeginCount, generic.value(QStringLiteral("pre.regex")));
    appendAlternatives(_preEndRegex, preEndCount, generic.value(QStringLiteral("post.regex")));
    appendAlternatives(_regex, regexCount, userGeneric.value(QStringLiteral("regex")),
                       &_userRegex);
    appendAlternatives(_preBeginRegex, preBeginCount,
                       userGeneric.value(QStringLiteral("pre.regex")));
    appendAlternatives(_preEndRegex, preEndCount,
                       userGeneric.value(QStringLiteral("post.regex")));

    // Replaces the flag read from "enabled": with no usable pattern from either source the
    // expander is off even if the entry says true.
    _isGenericOn = regexCount > 0;
    if (regexCount > 0) {
        // Without a "pre.regex" pattern preload is forced off. With one, an explicit "preload" of
        // the domain stands, and a missing one means on. A single user "pre.regex" pattern is
        // therefore enough to turn preload on where the domain is silent.
        if (preBeginCount == 0)
            _doPreload = false;
        else if (!generic.contains(QStringLiteral("preload")))
            _doPreload = true;
    }
    const QString close = QStringLiteral(")");
    _regex.append(close);
    _preBeginRegex.append(close);
    _preEndRegex.append(close);
}

QString ExpanderSettings::literal(const QString &source)
{
    // The check keeps an unassembled pattern empty instead of turning it into "//gi", which a
    // script would read as a comment.
    return source.isEmpty() ? QString() : QLatin1Char('/') + source + QLatin1String("/gi");
}

QString ExpanderSettings::expression(const QString &source)
{
    return ScriptLiteral::regExp(source, QStringLiteral("gi"));
}

QStringList ExpanderSettings::userRegex() const { return _userRegex; }
QString ExpanderSettings::script() const { return _script; }
QString ExpanderSettings::regex() const { return literal(_regex); }
QString ExpanderSettings::tag() const { return _tag; }
QString ExpanderSettings::selectors() const { return _selectors; }
QString ExpanderSettings::preEndRegex() const { return literal(_preEndRegex); }
QString ExpanderSettings::preBeginRegex() const { return literal(_preBeginRegex); }
QString ExpanderSettings::regexExpression() const { return expression(_regex); }
QString ExpanderSettings::preBeginExpression() const { return expression(_preBeginRegex); }
QString ExpanderSettings::preEndExpression() const { return expression(_preEndRegex); }
bool ExpanderSettings::doPreload() const { return _doPreload; }
bool ExpanderSettings::isCustom() const { return _isCustom; }
bool ExpanderSettings::isGenericOn() const { return _isGenericOn; }
