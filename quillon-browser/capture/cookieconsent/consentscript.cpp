/*
 * Builds the JavaScript texts that install a consent reactor in a page and later drive it. body
 * joins the modules, the reactor source and the rules; injection wraps that text in a function
 * that declares config, which the body needs. The reactor is stored on globalThis under
 * config.key, and the other commands reach it there, so they must be given the same key.
 */
#include "consentscript.h"

#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QStringList>

namespace {

QString readResource(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

QString compactJson(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Attempt keys are "__zkqConsent_" + hex digits; anything else could break
// out of the quoted property name, so such a key yields no command at all.
bool isPlainKey(const QString &key)
{
    // The pattern is anchored, so the whole key has to match, and an empty key fails.
    static const QRegularExpression plain(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9_$]+")));
    return plain.match(key).hasMatch();
}

QString onReactor(const QString &key, const QString &call)
{
    if (!isPlainKey(key))
        return {};
    // The "?." makes the command yield undefined instead of throwing when the page has no reactor,
    // for example after a reload.
    return QStringLiteral("globalThis['%1']?.%2").arg(key, call);
}

} // namespace

QString ConsentScript::loadUpstreamScript(const QString &name)
{
    const QString text = readResource(QStringLiteral(":/consent/upstream/") + name);
    if (text.isEmpty())
        return {};
    // The text ends up inside a function body, where import and export are syntax errors. Import
    // lines are emptied rather than removed, which keeps the line count. "export default " (15
    // characters) is tested before "export " (7), which would match it too and leave "default"
    // behind.
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString &line : lines) {
        if (line.startsWith(QLatin1String("import ")))
            line.clear();
        else if (line.startsWith(QLatin1String("export default ")))
            line.remove(0, 15);
        else if (line.startsWith(QLatin1String("export ")))
            line.remove(0, 7);
    }
    return lines.join(QLatin1Char('\n'));
}

QString ConsentScript::body(const QJsonObject &rules, const QJsonObject &overrides)
{
    QString script = QStringLiteral(
        "const chrome = {}; const ConsentEngine = {debugValues:{},topFrameUrl:config.host};\n");
    for (const char *module : {"Tools.js", "Matcher.js", "Detector.js"})
        script += loadUpstreamScript(QString::fromLatin1(module)) + QLatin1Char('\n');
    script += readResource(QStringLiteral(":/consent/Reactor.js")) + QLatin1Char('\n');
    script += QStringLiteral("globalThis[config.key] = createConsentReactor(config,")
        + compactJson(rules) + QLatin1Char(',') + compactJson(overrides)
        + QStringLiteral("); return globalThis[config.key].status();");
    return script;
}

QString ConsentScript::injection(const QJsonObject &config, const QString &body)
{
    // Without a document body nothing is installed and the caller gets the phase 'not-ready'.
    // Otherwise a reactor left under the same key is stopped before the new one replaces it.
    return QStringLiteral("(() => {if (!document.body) return {phase:'not-ready'}; const config=")
        + compactJson(config)
        + QStringLiteral("; globalThis[config.key]?.stop('frame-reinitialized');") + body
        + QStringLiteral("})()");
}

QString ConsentScript::statusQuery(const QString &key)
{
    return onReactor(key, QStringLiteral("status()"));
}

QString ConsentScript::run(const QString &key)
{
    return onReactor(key, QStringLiteral("run()"));
}

QString ConsentScript::stopOtherFrame(const QString &key)
{
    return onReactor(key, QStringLiteral("stop('another-frame-selected')"));
}

QString ConsentScript::cleanup(const QString &key)
{
    // Stops first, since after the delete the reactor can no longer be reached by its key. An
    // unfit key drops both statements.
    return onReactor(key,
                     QStringLiteral("stop('native-cleanup'); delete globalThis['%1'];").arg(key));
}
