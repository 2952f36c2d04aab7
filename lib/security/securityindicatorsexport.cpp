#include "security/securityindicatorsexport.h"

#include "foundation/checkedsavefile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace SecurityIndicatorsExport {

namespace {

QVariantMap failure(const QString &error)
{
    return {
        {QStringLiteral("valid"), false},
        {QStringLiteral("result"), QString()},
        {QStringLiteral("error"), error},
    };
}

// The message of a failed save step, with the save file's own error text.
QVariantMap fileFailure(const char *message, const QString &fileError)
{
    return failure(
        QCoreApplication::translate("SecurityIndicatorsExport", message).arg(fileError));
}

// An absolute path to a new or regular file in an existing folder. A folder, a
// device or a pipe at the path is refused: the save would put a file in its place.
bool acceptedLocation(const QString &path)
{
    if (path.isEmpty() || QDir::isRelativePath(path))
        return false;
    const QFileInfo target(path);
    if (target.fileName().isEmpty() || (target.exists() && !target.isFile()))
        return false;
    return QFileInfo(target.absolutePath()).isDir();
}

} // namespace

QString csvField(const QString &text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString spreadsheetSafeValue(const QString &text)
{
    static const QString FormulaStarts = QStringLiteral("=+-@\t\n\r");
    if (text.isEmpty() || !FormulaStarts.contains(text.front()))
        return text;
    return QLatin1Char('\'') + text;
}

QVariantMap saveUtf8Csv(const QString &csv, const QString &path)
{
    if (!acceptedLocation(path)) {
        return failure(QCoreApplication::translate("SecurityIndicatorsExport",
                                                   "Choose a valid CSV file location."));
    }
    CheckedSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fileFailure(QT_TRANSLATE_NOOP("SecurityIndicatorsExport",
                                             "Unable to open the CSV file: %1"),
                           file.errorString());
    const QByteArray content = QByteArrayLiteral("\xEF\xBB\xBF") + csv.toUtf8();
    const qint64 written = file.write(content);
    if (written != content.size()) {
        const QString fileError = file.errorString();
        // The cancelled commit removes the temporary file; the target stays as it was.
        file.cancelWriting();
        file.commit();
        return fileFailure(QT_TRANSLATE_NOOP("SecurityIndicatorsExport",
                                             "Unable to write the CSV file: %1"),
                           fileError);
    }
    if (!file.commit())
        return fileFailure(QT_TRANSLATE_NOOP("SecurityIndicatorsExport",
                                             "Unable to save the CSV file: %1"),
                           file.errorString());
    return {
        {QStringLiteral("valid"), true},
        {QStringLiteral("result"), QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath())},
        {QStringLiteral("error"), QString()},
        {QStringLiteral("bytes"), written},
    };
}

} // namespace SecurityIndicatorsExport
