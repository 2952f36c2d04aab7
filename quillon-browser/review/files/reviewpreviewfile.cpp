/*
 * Chooses which file a review view loads and answers with its encoded URL. The public function
 * reduces its input to a local path, checks where the file lies, and then branches on the suffix
 * to a capture summary, a text copy or the file itself. Refusals go through one helper that stores
 * the translated reason and returns an empty text, so the empty result is the signal of failure
 * and the message is optional.
 */
#include "review/files/reviewpreviewfile.h"

#include "review/files/reviewlocalpath.h"
#include "review/files/streamedcopy.h"

#include "foundation/pathidentity.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

namespace {

// Sets the translated text; always an empty URL.
QString failed(QString *error, const char *text)
{
    // The text is no literal here, so each caller marks its own with QT_TRANSLATE_NOOP in the same
    // "Quillon" context; an unmarked message would not be extracted and would appear untranslated.
    if (error)
        *error = QCoreApplication::translate("Quillon", text);
    return {};
}

bool endsWith(const QString &path, const char *suffix)
{
    return path.endsWith(QLatin1String(suffix), Qt::CaseInsensitive);
}

QString networkSummaryUrl(const QString &networkSummaryPath, QString *error)
{
    const QString summary = reviewLocalPath(networkSummaryPath);
    if (summary.isEmpty() || !QFileInfo(summary).isFile())
        return failed(error,
                      QT_TRANSLATE_NOOP("Quillon", "The network capture summary is unavailable."));
    return reviewLocalFileUrl(summary);
}

// Named by the source's absolute path, so that previewing a file again
// rewrites its copy instead of adding one.
QString textCopyUrl(const QString &source, const QString &temporaryFolder, QString *error)
{
    const QString folder = reviewLocalPath(temporaryFolder);
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return failed(error, QT_TRANSLATE_NOOP(
                                 "Quillon", "The review preview directory could not be created."));
    // The digest gives a name of 64 hex digits whatever the source is called, so "a/log.csv" and
    // "b/log.csv" get separate copies. The path is hashed, not the content, so an edited file
    // keeps its copy's name.
    const QByteArray digest = QCryptographicHash::hash(
        QFileInfo(source).absoluteFilePath().toUtf8(), QCryptographicHash::Sha256);
    const QString copy =
        QDir(folder).filePath(QString::fromLatin1(digest.toHex()) + QStringLiteral(".txt"));
    StreamedCopy writer(source, copy);
    switch (writer.run()) {
    case StreamedCopy::Outcome::Copied:
        return reviewLocalFileUrl(copy);
    case StreamedCopy::Outcome::SourceUnopened:
        return failed(error,
                      QT_TRANSLATE_NOOP("Quillon", "The review source file could not be opened."));
    case StreamedCopy::Outcome::TargetUnopened:
        return failed(error, QT_TRANSLATE_NOOP("Quillon",
                                               "The review text preview could not be opened."));
    case StreamedCopy::Outcome::ReadFailed:
        return failed(error,
                      QT_TRANSLATE_NOOP("Quillon", "The review source file could not be read."));
    case StreamedCopy::Outcome::WriteFailed:
        return failed(error, QT_TRANSLATE_NOOP("Quillon",
                                               "The review text preview could not be written."));
    // Leaves the switch for the message below, which also gives the function a return value after
    // the last case.
    case StreamedCopy::Outcome::CommitFailed:
        break;
    }
    return failed(error,
                  QT_TRANSLATE_NOOP("Quillon", "The review text preview could not be saved."));
}

} // namespace

QString reviewFileUrlForWebEngine(const QString &file, const QString &acquisitionFolder,
                                  const QString &temporaryFolder,
                                  const QString &networkSummaryPath, QString *error)
{
    // Cleared first, so that a message left from an earlier call does not survive a success.
    if (error)
        error->clear();
    const QString local = reviewLocalPath(file);
    if (local.isEmpty())
        return failed(error, QT_TRANSLATE_NOOP("Quillon", "The review file path is unavailable."));
    // The window passes any path it is given: a copy would carry a file from
    // elsewhere into the temporary folder, where the views may show it.
    if (!isPathInsideRoot(local, acquisitionFolder))
        return failed(error, QT_TRANSLATE_NOOP("Quillon",
                                               "The review file lies outside the acquisition."));
    // Tested after the folder check, so a capture from elsewhere is refused and does not lead to
    // the summary.
    if (endsWith(local, ".pcapng"))
        return networkSummaryUrl(networkSummaryPath, error);
    if (!endsWith(local, ".csv") && !endsWith(local, ".json"))
        return reviewLocalFileUrl(local);
    return textCopyUrl(local, temporaryFolder, error);
}
