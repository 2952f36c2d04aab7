#pragma once

#include "norvalib_global.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>

// The object behind the rule manager view: loads, checks, previews and saves
// rules files for it and answers its questions on scopes, directions and
// actions with the catalogue's exact names. It keeps no rules; the view
// passes its list whole on every call. Results are maps with "ok" and
// "message" ("rules" too after a load). Lives on the view's thread; all file
// work is synchronous and nothing throws.
class NORVALIB_EXPORT RuleManagerBackend : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString defaultFilePath READ defaultFilePath CONSTANT)
    Q_PROPERTY(QString applicationTitle READ applicationTitle CONSTANT)

public:
    // The file "xapt/rules.json" in the home folder and the default title.
    explicit RuleManagerBackend(QObject *parent = nullptr);
    RuleManagerBackend(const QString &filePath, const QString &title, QObject *parent = nullptr);

    // The held path with native separators.
    QString defaultFilePath() const;
    QString applicationTitle() const;

    Q_INVOKABLE QVariantMap loadRules(const QString &path);
    // Writes the checked, normalised list through a save file: a refused list
    // creates nothing, a failed write leaves the previous file as it was.
    Q_INVOKABLE QVariantMap saveRules(const QString &path, const QVariantList &rules);
    Q_INVOKABLE QVariantMap validateRules(const QVariantList &rules) const;
    // What a save would write now, also for a list that a save refuses.
    Q_INVOKABLE QString previewJson(const QVariantList &rules) const;
    // A new Log rule for Request; the given rules decide only its id.
    Q_INVOKABLE QVariantMap defaultRule(const QVariantList &rules) const;
    // The folder to open a file dialog in: the path's own when it is a
    // folder, else the one that would hold it, else the default file's.
    Q_INVOKABLE QUrl folderUrlForPath(const QString &path) const;
    // Empty for a URL that is not a local file. An absolute path without a
    // scheme counts as one: Qt 6.4's own save dialog gives its typed name so.
    Q_INVOKABLE QString pathFromUrl(const QUrl &url) const;
    Q_INVOKABLE QStringList scopeNames() const;
    Q_INVOKABLE QStringList directionNames() const;
    Q_INVOKABLE QStringList actionNames() const;
    Q_INVOKABLE QStringList actionNamesForScope(const QString &scope) const;
    // The scope's actions that every named field keeps allowed; names are
    // trimmed, blanks and repeats dropped.
    Q_INVOKABLE QStringList actionNamesForConditionProperties(
        const QString &scope, const QVariantList &properties) const;
    // "Both" for any text that is not an outbound or inbound scope.
    Q_INVOKABLE QString defaultDirectionForScope(const QString &scope) const;
    // Exact names: false for every direction of an unknown scope.
    Q_INVOKABLE bool directionAllowedForScope(const QString &scope,
                                              const QString &direction) const;
    Q_INVOKABLE bool actionAllowedForScope(const QString &scope, const QString &action) const;

signals:
    // After the file was replaced, with its path in native separators.
    void rulesSaved(const QString &path);

private:
    static QVariantMap result(bool ok, const QString &message, const QVariantMap &payload = {});
    static QString nextRuleId(const QVariantList &rules);
    static QByteArray documentBytes(const QVariantList &rules);
    static bool isOutboundScope(const QString &scope);
    static bool isInboundScope(const QString &scope);
    static bool isBothOnlyScope(const QString &scope);

    // Both set at construction; the path with forward slashes.
    const QString m_defaultFilePath;
    const QString m_applicationTitle;
};
