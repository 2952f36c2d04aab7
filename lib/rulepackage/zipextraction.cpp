/*
 * Extracts an archive in two independent readings: the raw central directory first, then the
 * listing of the 7-Zip program, which must agree with it. Only after checkItems has accepted the
 * complete listing does extractItems load data into memory. The helpers report failure as a text
 * and success as an empty string, so the refusal text decides the outcome in extractZipPackage.
 */
#include "zipextraction.h"

#include "rulepackage/zipcentraldirectory.h"
#include "rulepackage/zipentryflags.h"
#include "sevenzip/sevenzipreader.h"

#include <QDebug>
#include <QDir>
#include <QSet>
#include <QTemporaryFile>

namespace {

using Entries = QList<SevenZipListing::Entry>;
using Directory = QMap<QString, quint32>;

// The texts are the cookie-consent kind's, adapted to the policy's by forKind.
QString forKind(const QString &text, const ZipExtractionPolicy &policy)
{
    // With the label "social-metadata", "Cookie-consent" becomes "Social-metadata" and
    // "cookie-consent" becomes "social-metadata". An empty text stays empty, which keeps success
    // recognisable.
    QString label = policy.kindLabel;
    if (!label.isEmpty())
        label[0] = label.at(0).toUpper();
    QString adapted = text;
    adapted.replace(QLatin1String("Cookie-consent"), label);
    return adapted.replace(QLatin1String("cookie-consent"), policy.kindLabel);
}

QString disagreement(const QString &what)
{
    return QStringLiteral("Cookie-consent ZIP metadata disagreement: %1").arg(what);
}

const QString boundsExceeded = QStringLiteral("Cookie-consent extraction bounds exceeded");

// The path is shortened and cleaned by displayName before it enters the message; the mode is
// printed in octal, so 0x81ED reads 0100755.
QString unsafeEntry(const QString &path, const QStringList &flags, quint32 mode)
{
    return QStringLiteral("Unsafe cookie-consent archive entry '%1': flags=%2 mode=0%3")
        .arg(ZipEntryFlags::displayName(path), flags.join(QLatin1Char(',')),
             QString::number(mode, 8));
}

QString cannotRead(const QString &why)
{
    return QStringLiteral("Cannot read cookie-consent ZIP: %1").arg(why);
}

// True only when no file entry is readable without a password. A mix of encrypted and plain
// entries returns false here and is caught by the "encrypted" flag in checkItems.
bool isEncrypted(const Entries &items)
{
    if (items.isEmpty())
        return false;
    for (const SevenZipListing::Entry &item : items) {
        if (!item.isDirectory && !item.isEncrypted)
            return false;
    }
    return true;
}

// The archive's bytes in a file of our own that 7-Zip can open (0600, removed
// with the object), since the program cannot read from memory.
bool writePrivateCopy(const QByteArray &archive, QTemporaryFile *file, QString *why)
{
    file->setFileTemplate(QDir::tempPath() + QStringLiteral("/rule-package-XXXXXX.zip"));
    // The flush matters because another process opens the file by name and would not see bytes
    // still in our buffer. A short write counts as a failure.
    if (file->open() && file->write(archive) == archive.size() && file->flush())
        return true;
    *why = QStringLiteral("Cannot write a temporary copy: %1").arg(file->errorString());
    return false;
}

// Held against the central directory: the count, every entry's flags, name,
// size and bounds, and that together they cover the directory.
QString checkItems(const Entries &items, const Directory &directory,
                   const ZipExtractionPolicy &policy)
{
    // These cheap refusals come before the loop over the entries.
    if (isEncrypted(items) || items.size() > policy.maxEntries)
        return QStringLiteral("Encrypted or oversized cookie-consent archive");
    if (items.size() != directory.size())
        return disagreement(QStringLiteral("entry count differs from central directory"));
    QSet<QString> accepted;
    qint64 total = 0;
    for (const SevenZipListing::Entry &item : items) {
        const QString path = ZipEntryFlags::pathOf(item);
        // Passing the accepted set lets flagsOf report a path that repeats an earlier one, also in
        // different case.
        const QStringList flags = ZipEntryFlags::flagsOf(item, policy.isAllowedPath, accepted);
        if (!flags.isEmpty())
            return unsafeEntry(path, flags, ZipEntryFlags::modeOf(item));
        // contains() comes first, since value() gives 0 for an unknown name and an empty entry
        // would then seem to match.
        if (!directory.contains(path) || qint64(directory.value(path)) != item.size)
            return disagreement(QStringLiteral("entry name or size differs from central directory"));
        // The policy's bounds are applied again to the sizes 7-Zip reports, with the running total
        // tested before the entry is added.
        if (item.size > policy.maxEntryBytes(path) || total + item.size > policy.maxTotalBytes)
            return boundsExceeded;
        total += item.size;
        accepted.insert(path.toCaseFolded());
    }
    // Holds when each directory name was matched by exactly one accepted entry.
    if (accepted.size() != directory.size())
        return disagreement(QStringLiteral("entry set differs from central directory"));
    return {};
}

QString extractItems(const SevenZipReader &reader, QMap<QString, QByteArray> *files)
{
    for (const SevenZipListing::Entry &item : reader.items()) {
        QByteArray data;
        SevenZipError error;
        // The first failure stops the loop and leaves earlier entries in files; extractZipPackage
        // clears them.
        if (!reader.extractToMemory(item.index, &data, &error))
            return cannotRead(error.message);
        files->insert(ZipEntryFlags::pathOf(item), data);
    }
    return {};
}

QString readArchive(const QByteArray &archive, const Directory &directory,
                    const ZipExtractionPolicy &policy, QMap<QString, QByteArray> *files)
{
    QString why;
    const QString program = SevenZipProcess::locate(&why);
    // Declared before the reader, so it is destroyed after it: the temporary file exists as long
    // as the reader may open it.
    QTemporaryFile copy;
    if (program.isEmpty() || !writePrivateCopy(archive, &copy, &why))
        return cannotRead(why);
    SevenZipReader reader(program, copy.fileName(), SevenZipReader::Format::Zip, QString());
    SevenZipError error;
    if (!reader.open(&error))
        return cannotRead(error.message);
    // Nothing is extracted unless this comes back empty.
    const QString refusal = checkItems(reader.items(), directory, policy);
    return refusal.isEmpty() ? extractItems(reader, files) : refusal;
}

} // namespace

ZipExtractionResult extractZipPackage(const QByteArray &archive,
                                      const QString &sevenZipLibraryPath,
                                      const ZipExtractionPolicy &policy, QString *message)
{
    ZipExtractionResult result;
    Directory directory;
    QString refusal;
    // The size is tested first, so an oversized archive is not parsed at all. directoryError is
    // already worded for its kind and needs no forKind.
    if (archive.size() > policy.maxArchiveBytes)
        refusal = forKind(boundsExceeded, policy);
    else if (!readZipCentralDirectory(archive, policy, &directory))
        refusal = policy.directoryError;
    if (refusal.isEmpty()) {
        qDebug().noquote() << "Rule package archive read by the 7-Zip program; library path:"
                           << sevenZipLibraryPath;
        refusal = forKind(readArchive(archive, directory, policy, &result.files), policy);
    }
    result.ok = refusal.isEmpty();
    if (!result.ok)
        result.files.clear();
    // Written on success too, which empties any earlier text in the caller's string.
    if (message)
        *message = refusal;
    return result;
}

QString sevenZipLibraryPath(const QString &directory)
{
    return directory + QStringLiteral("/7z.dll");
}
