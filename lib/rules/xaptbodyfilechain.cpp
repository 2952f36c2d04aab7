#include "rules/xaptbodyfilechain.h"
#include "foundation/erroroutput.h"
#include "foundation/pathidentity.h"
#include "rules/xaptbodyfilestages.h"
#include "rules/xaptbodytransformer.h"

#include <QDir>
#include <QFileInfo>

namespace {

// The last stage replaces the output whole, so an output naming the input
// would lose the body; the workspace is deleted with everything in it.
bool checkOutput(const QString &workspace, const QString &inputPath, const QString &outputPath,
                 QString *error)
{
    if (isSameFile(inputPath, outputPath))
        return failWith(error, QStringLiteral("Transform output must not be the input file"));
    if (isPathInsideRoot(outputPath, workspace))
        return failWith(
            error, QStringLiteral("Transform output must not lie inside the transform workspace"));
    return true;
}

// Exact, case-sensitive transforms work on the bytes, whatever they are; the
// others need text.
bool runStage(const XAPTBodyTransformSpec &spec, const QString &inputPath,
              const QString &outputPath, const QString &contentType, qint64 *count, QString *error)
{
    if (spec.pattern.isEmpty())
        return failWith(error, QStringLiteral("Transform pattern must not be empty"));
    const bool regex = spec.mode == XAPTBodyTransformSpec::Regex;
    if (!regex && spec.caseSensitive)
        return XAPTBodyFileStages::transformBytesFile(inputPath, outputPath, spec, count, error);
    if (!XAPTBodyTransformer::isTextContentType(contentType))
        return failWith(error, QStringLiteral("%1 transform requires a UTF-8 text content type")
                                   .arg(regex ? QStringLiteral("Regex")
                                              : QStringLiteral("Case-insensitive")));
    return XAPTBodyFileStages::transformTextFile(inputPath, outputPath, spec, count, error);
}

} // namespace

void XAPTBodyFileChain::run(const QString &workspace, const QString &inputPath,
                            const QString &outputPath, const QString &contentType,
                            const QList<XAPTBodyTransformSpec> &specs,
                            XAPTBodyTransformResult *result)
{
    if (!checkOutput(workspace, inputPath, outputPath, &result->error))
        return;
    QString current = inputPath;
    for (qsizetype stage = 0; stage < specs.size(); ++stage) {
        const QString target =
            stage == specs.size() - 1
                ? outputPath
                : QDir(workspace).filePath(QStringLiteral("stage-%1.body").arg(stage));
        qint64 count = 0;
        if (!runStage(specs.at(stage), current, target, contentType, &count, &result->error))
            return;
        result->replacements += count;
        current = target;
    }
    result->outputBytes = QFileInfo(outputPath).size();
    result->changed = result->replacements > 0;
    result->ok = true;
}
