#include "rules/rulecapabilities.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QSet>

namespace {

using NameSet = QSet<QString>;

const QStringList &scopeList()
{
    static const QStringList names{QStringLiteral("PageContext"),
                                   QStringLiteral("PageLoad"),
                                   QStringLiteral("Navigation"),
                                   QStringLiteral("Click"),
                                   QStringLiteral("FormSubmit"),
                                   QStringLiteral("Request"),
                                   QStringLiteral("RequestHeader"),
                                   QStringLiteral("RequestBody"),
                                   QStringLiteral("Response"),
                                   QStringLiteral("ResponseHeader"),
                                   QStringLiteral("ResponseBody"),
                                   QStringLiteral("DOMMutation"),
                                   QStringLiteral("ScriptDownload"),
                                   QStringLiteral("CookieAccess"),
                                   QStringLiteral("StorageAccess"),
                                   QStringLiteral("FileUpload"),
                                   QStringLiteral("FileDownload"),
                                   QStringLiteral("PermissionRequest"),
                                   QStringLiteral("PermissionResponse"),
                                   QStringLiteral("XHR"),
                                   QStringLiteral("Fetch"),
                                   QStringLiteral("Console"),
                                   QStringLiteral("Error")};
    return names;
}

const QStringList &actionList()
{
    static const QStringList names{QStringLiteral("Block"),
                                   QStringLiteral("RedirectToUrl"),
                                   QStringLiteral("CreateEvent"),
                                   QStringLiteral("TakeScreenshot"),
                                   QStringLiteral("Alert"),
                                   QStringLiteral("TranslateBeforeUpload"),
                                   QStringLiteral("TranslateOnReceive"),
                                   QStringLiteral("Log")};
    return names;
}

const QString &block()
{
    static const QString name = QStringLiteral("Block");
    return name;
}

const QString &redirect()
{
    static const QString name = QStringLiteral("RedirectToUrl");
    return name;
}

const QString &beforeUpload()
{
    static const QString name = QStringLiteral("TranslateBeforeUpload");
    return name;
}

const QString &onReceive()
{
    static const QString name = QStringLiteral("TranslateOnReceive");
    return name;
}

QString canonicalName(const QString &text, const NameSet &names)
{
    const QString trimmed = text.trimmed();
    return names.contains(trimmed) ? trimmed : QString();
}

QString canonicalScopeName(const QString &scope)
{
    static const NameSet names(scopeList().cbegin(), scopeList().cend());
    return canonicalName(scope, names);
}

QString canonicalActionName(const QString &action)
{
    static const NameSet names(actionList().cbegin(), actionList().cend());
    return canonicalName(action, names);
}

const NameSet &alwaysAllowedActionNames()
{
    static const NameSet names{QStringLiteral("CreateEvent"), QStringLiteral("TakeScreenshot"),
                               QStringLiteral("Alert"), QStringLiteral("Log")};
    return names;
}

// The action names of the list's order that are in the set.
QStringList inActionOrder(const NameSet &set)
{
    QStringList names;
    for (const QString &name : actionList()) {
        if (set.contains(name))
            names.append(name);
    }
    return names;
}

NameSet scopeActionSet(const QString &canonicalScope)
{
    static const NameSet redirectScopes{QStringLiteral("PageLoad"), QStringLiteral("Navigation"),
                                        QStringLiteral("FormSubmit"), QStringLiteral("Request")};
    static const NameSet uploadScopes{
        QStringLiteral("FormSubmit"),    QStringLiteral("Request"),
        QStringLiteral("RequestHeader"), QStringLiteral("RequestBody"),
        QStringLiteral("FileUpload"),    QStringLiteral("XHR"),
        QStringLiteral("Fetch")};
    static const NameSet receiveScopes{QStringLiteral("Response"),
                                       QStringLiteral("ResponseHeader"),
                                       QStringLiteral("ResponseBody"), QStringLiteral("Fetch")};
    static const NameSet blockingScopes{
        QStringLiteral("PageLoad"),      QStringLiteral("Navigation"),
        QStringLiteral("FormSubmit"),    QStringLiteral("Request"),
        QStringLiteral("RequestHeader"), QStringLiteral("RequestBody"),
        QStringLiteral("Response"),      QStringLiteral("ResponseHeader"),
        QStringLiteral("ResponseBody"),  QStringLiteral("ScriptDownload"),
        QStringLiteral("FileDownload"),  QStringLiteral("PermissionRequest"),
        QStringLiteral("Fetch")};
    if (canonicalScope.isEmpty())
        return {};
    NameSet names = alwaysAllowedActionNames();
    if (redirectScopes.contains(canonicalScope))
        names.insert(redirect());
    if (uploadScopes.contains(canonicalScope))
        names.insert(beforeUpload());
    if (receiveScopes.contains(canonicalScope))
        names.insert(onReceive());
    if (blockingScopes.contains(canonicalScope))
        names.insert(block());
    return names;
}

const NameSet &requestRedirectFields()
{
    static const NameSet fields{
        QStringLiteral("request_url"),     QStringLiteral("remote_hostname"),
        QStringLiteral("remote_ip"),       QStringLiteral("request.url"),
        QStringLiteral("remote.hostname"), QStringLiteral("remote.ip")};
    return fields;
}

// The request-side fields that XHR and Fetch hooks both report.
QStringList sharedRequestFields()
{
    return {QStringLiteral("request_url"),
            QStringLiteral("request_method"),
            QStringLiteral("request_headers"),
            QStringLiteral("request_body"),
            QStringLiteral("request_content_type"),
            QStringLiteral("request_user_agent"),
            QStringLiteral("request_referer"),
            QStringLiteral("request_authorization"),
            QStringLiteral("request_cookie"),
            QStringLiteral("request_cache_control"),
            QStringLiteral("request_x_request_id"),
            QStringLiteral("remote_hostname"),
            QStringLiteral("has_body")};
}

const NameSet &xhrRequestFields()
{
    static const NameSet fields = [] {
        const QStringList shared = sharedRequestFields();
        NameSet set(shared.cbegin(), shared.cend());
        set.insert(QStringLiteral("xhr_phase"));
        return set;
    }();
    return fields;
}

const NameSet &fetchRequestFields()
{
    static const NameSet fields = [] {
        const QStringList shared = sharedRequestFields();
        NameSet set(shared.cbegin(), shared.cend());
        set.unite({QStringLiteral("fetch_phase"), QStringLiteral("request.url"),
                   QStringLiteral("request.method"), QStringLiteral("request.headers"),
                   QStringLiteral("request.body"), QStringLiteral("remote.hostname")});
        return set;
    }();
    return fields;
}

// The actions that one field read by the conditions keeps allowed in a scope.
NameSet actionNamesForProperty(const QString &scope, const QString &property)
{
    const QString name = canonicalScopeName(scope);
    const bool narrowed = name == QLatin1String("Request") || name == QLatin1String("XHR")
                          || name == QLatin1String("Fetch");
    // Fields narrow the actions of these three scopes only.
    if (!narrowed)
        return scopeActionSet(name);
    const QString field = property.trimmed().toLower();
    NameSet names = alwaysAllowedActionNames();
    if (name == QLatin1String("Request")) {
        names.unite({block(), beforeUpload()});
        if (requestRedirectFields().contains(field))
            names.insert(redirect());
    } else if (name == QLatin1String("XHR")) {
        if (field.isEmpty() || xhrRequestFields().contains(field))
            names.insert(beforeUpload());
    } else if (field.isEmpty() || fetchRequestFields().contains(field)) {
        names.unite({block(), beforeUpload(), onReceive()});
    } else if (field.startsWith(QLatin1String("response_"))) {
        names.insert(onReceive());
    }
    return names;
}

void collectConditionProperties(const QJsonValue &value, NameSet *properties)
{
    if (value.isArray()) {
        for (const QJsonValue element : value.toArray())
            collectConditionProperties(element, properties);
        return;
    }
    if (!value.isObject())
        return;
    const QJsonObject object = value.toObject();
    QJsonValue path = object.value(QLatin1String("var"));
    if (path.isArray())
        path = path.toArray().isEmpty() ? QJsonValue() : path.toArray().at(0);
    if (path.isString()) {
        const QString property = path.toString().trimmed().toLower();
        if (!property.isEmpty())
            properties->insert(property);
    }
    for (auto it = object.constBegin(); it != object.constEnd(); ++it)
        collectConditionProperties(it.value(), properties);
}

} // namespace

QStringList RuleCapabilities::implementedScopeNames()
{
    return scopeList();
}

bool RuleCapabilities::scopeImplemented(const QString &scope)
{
    return !canonicalScopeName(scope).isEmpty();
}

QStringList RuleCapabilities::actionNames()
{
    return actionList();
}

QStringList RuleCapabilities::actionNamesForScope(const QString &scope)
{
    return inActionOrder(scopeActionSet(canonicalScopeName(scope)));
}

QStringList RuleCapabilities::actionNamesForProperties(const QString &scope,
                                                       const QStringList &properties)
{
    NameSet names = scopeActionSet(canonicalScopeName(scope));
    for (const QString &property : properties)
        names.intersect(actionNamesForProperty(scope, property));
    return inActionOrder(names);
}

bool RuleCapabilities::actionAllowedForScope(const QString &scope, const QString &action)
{
    const QString name = canonicalActionName(action);
    return !name.isEmpty() && actionNamesForScope(scope).contains(name);
}

bool RuleCapabilities::actionAllowedForProperties(const QString &scope, const QString &action,
                                                  const QStringList &properties)
{
    const QString name = canonicalActionName(action);
    return !name.isEmpty() && actionNamesForProperties(scope, properties).contains(name);
}

bool RuleCapabilities::actionAllowedForConditions(const QString &scope, const QString &action,
                                                  const QJsonObject &conditions)
{
    return actionAllowedForProperties(scope, action, conditionProperties(conditions));
}

QStringList RuleCapabilities::conditionProperties(const QJsonObject &conditions)
{
    NameSet properties;
    collectConditionProperties(conditions, &properties);
    QStringList names(properties.cbegin(), properties.cend());
    names.sort(Qt::CaseInsensitive);
    return names;
}
