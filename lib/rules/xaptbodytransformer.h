#pragma once

#include "norvalib_global.h"
#include "rules/xaptbodytransformresult.h"
#include "rules/xaptbodytransformspec.h"
#include "rules/xaptruleaction.h"
#include "rules/xaptrulematch.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QVariantList>

// The native side of the two body-rewriting actions. Without state: every
// member is static and may be called from any thread.
class NORVALIB_EXPORT XAPTBodyTransformer
{
public:
    XAPTBodyTransformer() = delete;

    // Whether a translate action's options ("mode", "pattern", "replacement",
    // "case_sensitive") describe a usable replacement; on false the first
    // failed check's message goes to error when given. Other keys are ignored.
    static bool validateOptions(const QJsonObject &options, QString *error);
    // The same checks with their messages translated, as the rule manager shows them.
    static bool validateOptionsTranslated(const QJsonObject &options, QString *error);

    // The rewrite a matched rule's translate action asks for.
    static bool parseSpec(const XAPTRuleMatch &match, const XAPTRuleAction &action,
                          XAPTBodyTransformSpec *spec, QString *error);
    // The specifications as the page scripts read them, one map each, in order.
    static QVariantList toVariantList(const QList<XAPTBodyTransformSpec> &specs);
    // Applies the specifications in order to a text in memory; output is
    // written only when the whole chain ran.
    static XAPTBodyTransformResult transformText(const QString &input,
                                                 const QList<XAPTBodyTransformSpec> &specs,
                                                 QString *output);
    // Applies the specifications in order to a body file, streaming it through
    // stage files in a private temporary workspace, removed on return. The
    // output must be another file than the input; it keeps its former content
    // (or stays absent) when the chain fails.
    static XAPTBodyTransformResult transformFile(const QString &inputPath,
                                                 const QString &outputPath,
                                                 const QString &contentType,
                                                 const QList<XAPTBodyTransformSpec> &specs);
    // Whether a body of this content type may be decoded as UTF-8 text.
    static bool isTextContentType(const QString &contentType);
};
