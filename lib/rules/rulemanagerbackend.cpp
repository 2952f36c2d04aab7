#include "rules/rulemanagerbackend.h"

#include "foundation/checkedsavefile.h"
#include "rules/rulecapabilities.h"
#include "rules/ruledocument.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

RuleManagerBackend::RuleManagerBackend(QObject *parent)
    : RuleManagerBackend(QDir::homePath() + QStringLiteral("/xapt/rules.json"),
                         tr("XAPT Rule Manager - %1").arg(QStringLiteral("0.0.0.0")), parent)
{
}

RuleManagerBackend::RuleManagerBackend(const QString &filePath, const QString &title,
                                       QObject *parent)
    : QObject(parent)
    , m_defaultFilePath(QDir::fromNativeSeparators(filePath))
    , m_applicationTitle(title)
{
}

QString RuleManagerBackend::defaultFilePath() const
{
    return QDir::toNativeSeparators(m_defaultFilePath);
}

QString RuleManagerBackend::applicationTitle() const
{
    return m_applicationTitle;
}

QVariantMap RuleManagerBackend::loadRules(const QString &path)
{
    if (!QFileInfo::exists(path))
        return result(true, tr("File does not exist yet. Empty rules file is ready."),
                      {{QStringLiteral("rules"), QVariantList()}});
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return result(false, tr("Could not open %1: %2").arg(path, file.errorString()));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    // A well-formed root that is not an object reports the parser's text for
    // no error, as the parser gives it.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return result(false, tr("Invalid rules JSON: %1").arg(error.errorString()));
    const QJsonObject root = document.object();
    if (!root.value(QLatin1String("rules")).isArray())
        return result(false, tr("Invalid rules JSON: root property 'rules' must be an array"));
    if (!RuleDocument::versionSupported(root))
        return result(false, tr("Unsupported rules format version"));
    const QVariantList rules = root.value(QLatin1String("rules")).toArray().toVariantList();
    QString message;
    if (!RuleDocument::validateRuleList(rules, &message))
        return result(false, message);
    return result(true, tr("Loaded %1 rules").arg(rules.size()),
                  {{QStringLiteral("rules"), RuleDocument::normalizedRules(rules)}});
}

QVariantMap RuleManagerBackend::saveRules(const QString &path, const QVariantList &rules)
{
    QString message;
    if (!RuleDocument::validateRuleList(rules, &message))
        return result(false, message);
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        return result(false,
                      tr("Could not create folder %1").arg(QDir::fromNativeSeparators(folder)));
    CheckedSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return result(false, tr("Could not write %1: %2").arg(path, file.errorString()));
    const QByteArray bytes = documentBytes(rules);
    // Without a commit the save file removes its temporary file on the way
    // out and the target stays as it was.
    if (file.write(bytes) != bytes.size())
        return result(false,
                      tr("Could not write all data to %1: %2").arg(path, file.errorString()));
    if (!file.commit())
        return result(false, tr("Could not replace %1 safely: %2").arg(path, file.errorString()));
    emit rulesSaved(QDir::toNativeSeparators(path));
    return result(true, tr("Saved %1 rules to %2").arg(rules.size()).arg(path));
}

QVariantMap RuleManagerBackend::validateRules(const QVariantList &rules) const
{
    QString message;
    if (!RuleDocument::validateRuleList(rules, &message))
        return result(false, message);
    return result(true, tr("Rules file is valid"));
}

QString RuleManagerBackend::previewJson(const QVariantList &rules) const
{
    return QString::fromUtf8(documentBytes(rules));
}

QVariantMap RuleManagerBackend::defaultRule(const QVariantList &rules) const
{
    const QVariantMap log{{QStringLiteral("type"), QStringLiteral("Log")},
                          {QStringLiteral("level"), QStringLiteral("info")},
                          {QStringLiteral("cooldown_seconds"), 0}};
    return {{QStringLiteral("id"), nextRuleId(rules)},
            {QStringLiteral("name"), tr("New rule")},
            {QStringLiteral("enabled"), true},
            {QStringLiteral("priority"), 100},
            {QStringLiteral("scope"), QStringLiteral("Request")},
            {QStringLiteral("direction"), QStringLiteral("Outbound")},
            {QStringLiteral("domain"), QStringLiteral("*")},
            {QStringLiteral("url"), QStringLiteral("*")},
            {QStringLiteral("actions"), QVariantList{log}},
            {QStringLiteral("conditions"), QVariantMap()},
            {QStringLiteral("mapping"), QVariantList()},
            {QStringLiteral("event"), QVariantMap()},
            {QStringLiteral("transform"), QVariantMap()}};
}

QUrl RuleManagerBackend::folderUrlForPath(const QString &path) const
{
    QString folder;
    if (!path.isEmpty()) {
        const QFileInfo info(path);
        folder = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
    }
    if (!folder.isEmpty() && folder != QLatin1String("."))
        return QUrl::fromLocalFile(folder);
    return QUrl::fromLocalFile(QFileInfo(m_defaultFilePath).absolutePath());
}

QString RuleManagerBackend::pathFromUrl(const QUrl &url) const
{
    if (url.scheme().isEmpty() && url.host().isEmpty() && QDir::isAbsolutePath(url.path()))
        return QDir::toNativeSeparators(url.path());
    if (!url.isLocalFile())
        return {};
    return QDir::toNativeSeparators(url.toLocalFile());
}

QStringList RuleManagerBackend::scopeNames() const
{
    return RuleCapabilities::implementedScopeNames();
}

QStringList RuleManagerBackend::directionNames() const
{
    return {QStringLiteral("Inbound"), QStringLiteral("Outbound"), QStringLiteral("Both")};
}

QStringList RuleManagerBackend::actionNames() const
{
    return RuleCapabilities::actionNames();
}

QStringList RuleManagerBackend::actionNamesForScope(const QString &scope) const
{
    return RuleCapabilities::actionNamesForScope(scope);
}

QStringList RuleManagerBackend::actionNamesForConditionProperties(
    const QString &scope, const QVariantList &properties) const
{
    QStringList names;
    for (const QVariant &property : properties) {
        const QString name = property.toString().trimmed();
        if (!name.isEmpty() && !names.contains(name))
            names.append(name);
    }
    return RuleCapabilities::actionNamesForProperties(scope, names);
}

QString RuleManagerBackend::defaultDirectionForScope(const QString &scope) const
{
    return RuleDocument::defaultDirectionForScope(scope);
}

bool RuleManagerBackend::directionAllowedForScope(const QString &scope,
                                                  const QString &direction) const
{
    if (isOutboundScope(scope))
        return direction == QLatin1String("Outbound");
    if (isInboundScope(scope))
        return direction == QLatin1String("Inbound");
    return isBothOnlyScope(scope) && direction == QLatin1String("Both");
}

bool RuleManagerBackend::actionAllowedForScope(const QString &scope, const QString &action) const
{
    return RuleCapabilities::actionAllowedForScope(scope, action);
}

QVariantMap RuleManagerBackend::result(bool ok, const QString &message, const QVariantMap &payload)
{
    QVariantMap map = payload;
    map.insert(QStringLiteral("ok"), ok);
    map.insert(QStringLiteral("message"), message);
    return map;
}

QString RuleManagerBackend::nextRuleId(const QVariantList &rules)
{
    // Untrimmed on purpose: " rule-1 " leaves "rule-1" free.
    QSet<QString> taken;
    for (const QVariant &rule : rules)
        taken.insert(rule.toMap().value(QStringLiteral("id")).toString());
    qsizetype number = rules.size() + 1;
    while (taken.contains(QStringLiteral("rule-%1").arg(number)))
        ++number;
    return QStringLiteral("rule-%1").arg(number);
}

QByteArray RuleManagerBackend::documentBytes(const QVariantList &rules)
{
    return QJsonDocument(RuleDocument::documentFromRules(rules)).toJson(QJsonDocument::Indented);
}

// The document rules hold the one direction list; the backend names its
// parts after it.
bool RuleManagerBackend::isOutboundScope(const QString &scope)
{
    return RuleDocument::defaultDirectionForScope(scope) == QLatin1String("Outbound");
}

bool RuleManagerBackend::isInboundScope(const QString &scope)
{
    return RuleDocument::defaultDirectionForScope(scope) == QLatin1String("Inbound");
}

bool RuleManagerBackend::isBothOnlyScope(const QString &scope)
{
    return RuleCapabilities::implementedScopeNames().contains(scope)
           && RuleDocument::defaultDirectionForScope(scope) == QLatin1String("Both");
}
