// The rule vocabulary of XAPTRuleEngine: its scopes, directions and action types
// as rules files, debug lines and matched-rule records write them.
#include "rules/xaptruleengine.h"

#include "rules/rulecapabilities.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>

#include <array>

namespace {

using Scope = XAPTRuleScope;
using Direction = XAPTRuleDirection;

struct ScopeEntry
{
    const char *form;
    // The one direction a rule of the scope may have; Unknown for none.
    Direction allowed;
};

// In enumeration order: the index is the scope's number.
constexpr std::array<ScopeEntry, 27> scopes = {{
    {"Unknown", Direction::Unknown},
    {"PageContext", Direction::Both},
    {"PageLoad", Direction::Both},
    {"Navigation", Direction::Both},
    {"Click", Direction::Both},
    {"FormSubmit", Direction::Outbound},
    {"Request", Direction::Outbound},
    {"Response", Direction::Inbound},
    {"RequestHeader", Direction::Outbound},
    {"ResponseHeader", Direction::Inbound},
    {"RequestBody", Direction::Outbound},
    {"ResponseBody", Direction::Inbound},
    {"DOMMutation", Direction::Both},
    {"JSExecution", Direction::Both},
    {"ScriptDownload", Direction::Outbound},
    {"LLMChat", Direction::Both},
    {"CookieAccess", Direction::Both},
    {"StorageAccess", Direction::Both},
    {"FileUpload", Direction::Outbound},
    {"FileDownload", Direction::Inbound},
    {"PermissionRequest", Direction::Outbound},
    {"PermissionResponse", Direction::Inbound},
    {"WebSocket", Direction::Both},
    {"XHR", Direction::Outbound},
    {"Fetch", Direction::Outbound},
    {"Console", Direction::Both},
    {"Error", Direction::Both},
}};
static_assert(scopes.size() == static_cast<std::size_t>(Scope::Error) + 1);

constexpr std::array<const char *, 4> directionForms = {"Unknown", "Inbound", "Outbound", "Both"};
static_assert(directionForms.size() == static_cast<std::size_t>(Direction::Both) + 1);

constexpr std::array<const char *, 9> actionTypeForms = {"Unknown",
                                                         "Block",
                                                         "Log",
                                                         "TakeScreenshot",
                                                         "Alert",
                                                         "CreateEvent",
                                                         "RedirectToUrl",
                                                         "TranslateBeforeUpload",
                                                         "TranslateOnReceive"};
static_assert(actionTypeForms.size()
              == static_cast<std::size_t>(XAPTRuleActionType::TranslateOnReceive) + 1);

// The number of a value, or 0, Unknown's, for one outside the enumeration.
template <std::size_t Count, typename Enum>
std::size_t indexOf(Enum value)
{
    const int number = static_cast<int>(value);
    return number >= 0 && static_cast<std::size_t>(number) < Count
               ? static_cast<std::size_t>(number)
               : 0;
}

// Key to number for every enumerator but Unknown. A form holds none of the
// characters that keys drop, so its key is its lower-case text.
template <std::size_t Count, typename FormAt>
QHash<QString, int> keysOf(FormAt formAt)
{
    QHash<QString, int> keys;
    for (std::size_t number = 1; number < Count; ++number)
        keys.insert(QString::fromLatin1(formAt(number)).toLower(), static_cast<int>(number));
    return keys;
}

Direction allowedDirection(Scope scope)
{
    return scopes[indexOf<scopes.size()>(scope)].allowed;
}

bool namesAField(const QJsonValue &var, const QStringList &fields)
{
    // An array's first element is the name; the rest is the default value.
    const QJsonValue name = var.isArray() ? var.toArray().at(0) : var;
    return name.isString() && fields.contains(name.toString(), Qt::CaseSensitive);
}

bool referencesAnyField(const QJsonValue &value, const QStringList &fields)
{
    if (value.isArray()) {
        const QJsonArray array = value.toArray();
        for (const QJsonValue &element : array) {
            if (referencesAnyField(element, fields))
                return true;
        }
        return false;
    }
    if (!value.isObject())
        return false;
    const QJsonObject object = value.toObject();
    const auto var = object.constFind(QLatin1String("var"));
    if (var != object.constEnd() && namesAField(var.value(), fields))
        return true;
    for (auto member = object.constBegin(); member != object.constEnd(); ++member) {
        if (referencesAnyField(member.value(), fields))
            return true;
    }
    return false;
}

} // namespace

QString XAPTRuleEngine::normalizedKey(const QString &text)
{
    QString key = text.trimmed().toLower();
    key.removeIf([](QChar c) {
        return c == u'_' || c == u'-' || c == u' ' || c == u'.' || c == u'/';
    });
    return key;
}

XAPTRuleScope XAPTRuleEngine::scopeFromString(const QString &text)
{
    static const QHash<QString, int> keys =
        keysOf<scopes.size()>([](std::size_t number) { return scopes[number].form; });
    return static_cast<Scope>(keys.value(normalizedKey(text)));
}

QString XAPTRuleEngine::scopeToString(XAPTRuleScope scope)
{
    return QString::fromLatin1(scopes[indexOf<scopes.size()>(scope)].form);
}

XAPTRuleDirection XAPTRuleEngine::directionFromString(const QString &text)
{
    static const QHash<QString, int> keys =
        keysOf<directionForms.size()>([](std::size_t number) { return directionForms[number]; });
    const QString key = normalizedKey(text);
    // A rule that leaves its direction out applies both ways.
    if (key.isEmpty())
        return Direction::Both;
    return static_cast<Direction>(keys.value(key));
}

QString XAPTRuleEngine::directionToString(XAPTRuleDirection direction)
{
    return QString::fromLatin1(directionForms[indexOf<directionForms.size()>(direction)]);
}

XAPTRuleActionType XAPTRuleEngine::actionTypeFromString(const QString &text)
{
    static const QHash<QString, int> keys =
        keysOf<actionTypeForms.size()>([](std::size_t number) { return actionTypeForms[number]; });
    return static_cast<XAPTRuleActionType>(keys.value(normalizedKey(text)));
}

QString XAPTRuleEngine::actionTypeToString(XAPTRuleActionType type)
{
    return QString::fromLatin1(actionTypeForms[indexOf<actionTypeForms.size()>(type)]);
}

bool XAPTRuleEngine::isInboundScope(XAPTRuleScope scope)
{
    return allowedDirection(scope) == Direction::Inbound;
}

bool XAPTRuleEngine::isOutboundScope(XAPTRuleScope scope)
{
    return allowedDirection(scope) == Direction::Outbound;
}

bool XAPTRuleEngine::isBothOnlyScope(XAPTRuleScope scope)
{
    return allowedDirection(scope) == Direction::Both;
}

bool XAPTRuleEngine::directionAllowedForScope(XAPTRuleScope scope, XAPTRuleDirection direction)
{
    return direction != Direction::Unknown && direction == allowedDirection(scope);
}

bool XAPTRuleEngine::directionMatches(XAPTRuleScope scope, XAPTRuleDirection ruleDirection,
                                      XAPTRuleDirection eventDirection)
{
    if (isBothOnlyScope(scope))
        return true;
    return eventDirection != Direction::Unknown && ruleDirection == eventDirection;
}

bool XAPTRuleEngine::conditionsReferenceAnyField(const QJsonValue &conditions,
                                                 const QStringList &fields)
{
    return fields.isEmpty() || referencesAnyField(conditions, fields);
}

bool XAPTRuleEngine::scopeImplemented(XAPTRuleScope scope)
{
    return RuleCapabilities::scopeImplemented(scopeToString(scope));
}

bool XAPTRuleEngine::actionAllowedForScope(XAPTRuleScope scope, XAPTRuleActionType type)
{
    return RuleCapabilities::actionAllowedForScope(scopeToString(scope), actionTypeToString(type));
}

bool XAPTRuleEngine::actionAllowedForConditions(XAPTRuleScope scope, XAPTRuleActionType type,
                                                const QJsonObject &conditions)
{
    return RuleCapabilities::actionAllowedForConditions(scopeToString(scope),
                                                        actionTypeToString(type), conditions);
}
