#include "rules/xaptbodytransformer.h"
#include "foundation/erroroutput.h"
#include "rules/xaptbodyfilechain.h"
#include "rules/xaptbodyreplacer.h"
#include "rules/xaptruleengine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

// The engine reports the checks' texts as written; the rule manager shows them
// translated, in the general context.
class Messages
{
public:
    explicit Messages(bool translated)
        : m_translated(translated)
    {
    }

    QString text(const char *source) const
    {
        return m_translated ? QCoreApplication::translate("QObject", source)
                            : QString::fromLatin1(source);
    }

private:
    const bool m_translated;
};

// A regex that matches the empty string would insert its replacement between
// every pair of characters, so such patterns are refused with the invalid ones.
bool checkRegex(const QString &pattern, bool caseSensitive, const Messages &messages,
                QString *error)
{
    const QRegularExpression expression(pattern, caseSensitive
                                                     ? QRegularExpression::NoPatternOption
                                                     : QRegularExpression::CaseInsensitiveOption);
    if (!expression.isValid())
        return failWith(error, messages.text(QT_TRANSLATE_NOOP("QObject", "regex is invalid: %1"))
                                   .arg(expression.errorString()));
    if (expression.match(QString()).hasMatch())
        return failWith(
            error, messages.text(QT_TRANSLATE_NOOP(
                       "QObject", "regex patterns that match an empty string are not supported")));
    return true;
}

bool checkOptions(const QJsonObject &options, const Messages &messages, QString *error)
{
    const QJsonValue mode = options.value(QLatin1String("mode"));
    if (!mode.isUndefined() && !mode.isString())
        return failWith(error,
                        messages.text(QT_TRANSLATE_NOOP("QObject", "mode must be a string")));
    const QString modeName = mode.toString(QStringLiteral("exact")).trimmed().toLower();
    if (modeName != QLatin1String("exact") && modeName != QLatin1String("regex"))
        return failWith(error, messages.text(QT_TRANSLATE_NOOP("QObject",
                                                               "mode must be exact or regex")));
    const QJsonValue pattern = options.value(QLatin1String("pattern"));
    if (!pattern.isString())
        return failWith(error,
                        messages.text(QT_TRANSLATE_NOOP("QObject", "pattern must be a string")));
    if (pattern.toString().isEmpty())
        return failWith(error,
                        messages.text(QT_TRANSLATE_NOOP("QObject", "pattern must not be empty")));
    const QJsonValue replacement = options.value(QLatin1String("replacement"));
    if (!replacement.isUndefined() && !replacement.isString())
        return failWith(error, messages.text(QT_TRANSLATE_NOOP("QObject",
                                                               "replacement must be a string")));
    const QJsonValue caseSensitive = options.value(QLatin1String("case_sensitive"));
    if (!caseSensitive.isUndefined() && !caseSensitive.isBool())
        return failWith(error, messages.text(QT_TRANSLATE_NOOP(
                                   "QObject", "case_sensitive must be a boolean")));
    if (modeName == QLatin1String("regex"))
        return checkRegex(pattern.toString(), caseSensitive.toBool(true), messages, error);
    return true;
}

} // namespace

bool XAPTBodyTransformer::validateOptions(const QJsonObject &options, QString *error)
{
    return checkOptions(options, Messages(false), error);
}

bool XAPTBodyTransformer::validateOptionsTranslated(const QJsonObject &options, QString *error)
{
    return checkOptions(options, Messages(true), error);
}

bool XAPTBodyTransformer::parseSpec(const XAPTRuleMatch &match, const XAPTRuleAction &action,
                                    XAPTBodyTransformSpec *spec, QString *error)
{
    if (!spec)
        return failWith(error, QStringLiteral("Transform output is unavailable"));
    if (!validateOptions(action.options, error))
        return false;
    const QJsonObject &options = action.options;
    spec->ruleId = match.ruleId;
    spec->ruleName = match.ruleName;
    spec->priority = match.priority;
    spec->action = XAPTRuleEngine::actionTypeToString(action.type);
    const QString mode = options.value(QLatin1String("mode")).toString(QStringLiteral("exact"));
    spec->mode = mode.trimmed().toLower() == QLatin1String("regex") ? XAPTBodyTransformSpec::Regex
                                                                    : XAPTBodyTransformSpec::Exact;
    spec->pattern = options.value(QLatin1String("pattern")).toString();
    spec->replacement = options.value(QLatin1String("replacement")).toString();
    spec->caseSensitive = options.value(QLatin1String("case_sensitive")).toBool(true);
    return true;
}

QVariantList XAPTBodyTransformer::toVariantList(const QList<XAPTBodyTransformSpec> &specs)
{
    QVariantList maps;
    maps.reserve(specs.size());
    for (const XAPTBodyTransformSpec &spec : specs) {
        maps.append(QVariantMap{{QStringLiteral("ruleId"), spec.ruleId},
                                {QStringLiteral("ruleName"), spec.ruleName},
                                {QStringLiteral("action"), spec.action},
                                {QStringLiteral("priority"), spec.priority},
                                {QStringLiteral("mode"), spec.mode == XAPTBodyTransformSpec::Regex
                                                             ? QStringLiteral("regex")
                                                             : QStringLiteral("exact")},
                                {QStringLiteral("pattern"), spec.pattern},
                                {QStringLiteral("replacement"), spec.replacement},
                                {QStringLiteral("caseSensitive"), spec.caseSensitive}});
    }
    return maps;
}

XAPTBodyTransformResult XAPTBodyTransformer::transformText(
    const QString &input, const QList<XAPTBodyTransformSpec> &specs, QString *output)
{
    XAPTBodyTransformResult result;
    result.inputBytes = input.toUtf8().size();
    if (!output) {
        result.error = QStringLiteral("Transform output is unavailable");
        return result;
    }
    QString current = input;
    for (const XAPTBodyTransformSpec &spec : specs) {
        if (spec.pattern.isEmpty()) {
            result.error = QStringLiteral("Transform pattern must not be empty");
            return result;
        }
        const auto replacer = XAPTBodyReplacer::create(spec);
        replacer->append(current);
        QString next;
        if (!replacer->run(true, [&next](QStringView fragment) {
                next.append(fragment);
                return true;
            })) {
            result.error = replacer->error();
            return result;
        }
        result.replacements += replacer->count();
        current = next;
    }
    *output = current;
    result.outputBytes = current.toUtf8().size();
    result.changed = current != input;
    result.ok = true;
    return result;
}

XAPTBodyTransformResult XAPTBodyTransformer::transformFile(
    const QString &inputPath, const QString &outputPath, const QString &contentType,
    const QList<XAPTBodyTransformSpec> &specs)
{
    XAPTBodyTransformResult result;
    result.inputBytes = QFileInfo(inputPath).size();
    if (specs.isEmpty()) {
        result.error = QStringLiteral("No body transforms were provided");
        return result;
    }
    const QTemporaryDir workspace(QDir::tempPath()
                                  + QStringLiteral("/xapt-body-transform-XXXXXX"));
    if (!workspace.isValid()) {
        result.error = QStringLiteral("Could not create transform workspace");
        return result;
    }
    XAPTBodyFileChain::run(workspace.path(), inputPath, outputPath, contentType, specs, &result);
    return result;
}

bool XAPTBodyTransformer::isTextContentType(const QString &contentType)
{
    const QString type = contentType.section(QLatin1Char(';'), 0, 0).trimmed().toLower();
    return type.startsWith(QLatin1String("text/")) || type.contains(QLatin1String("json"))
           || type.contains(QLatin1String("xml")) || type.contains(QLatin1String("javascript"))
           || type == QLatin1String("application/x-www-form-urlencoded")
           || type == QLatin1String("application/graphql");
}
