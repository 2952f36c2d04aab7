#include "rulefiles.h"

#include "rules/rulemanagerbackend.h"
#include "rules/xaptruleengine.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QQmlEngine>

RuleFiles::RuleFiles(QObject *parent) : QObject(parent)
{
}

QString RuleFiles::path(const QString &name) const
{
    return QDir(m_folder.path()).filePath(name);
}

bool RuleFiles::write(const QString &name, const QString &text) const
{
    return putFile(path(name), text.toUtf8());
}

QString RuleFiles::read(const QString &name) const
{
    return QString::fromUtf8(readFile(path(name)));
}

bool RuleFiles::exists(const QString &name) const
{
    return QFileInfo::exists(path(name));
}

bool RuleFiles::remove(const QString &name) const
{
    return QFile::remove(path(name));
}

QObject *RuleFiles::backend(const QString &name, const QString &title)
{
    auto *backend = new RuleManagerBackend(name.isEmpty() ? QString() : path(name), title);
    QQmlEngine::setObjectOwnership(backend, QQmlEngine::JavaScriptOwnership);
    return backend;
}

QVariantMap RuleFiles::engineLoad(const QString &name) const
{
    XAPTRuleEngine engine(path(name));
    const bool ok = engine.load();
    QStringList ids;
    for (const QVariant &row : engine.ruleRows())
        ids.append(row.toMap().value(QStringLiteral("id")).toString());
    return {{QStringLiteral("ok"), ok},
            {QStringLiteral("error"), engine.lastLoadError()},
            {QStringLiteral("ids"), ids}};
}
