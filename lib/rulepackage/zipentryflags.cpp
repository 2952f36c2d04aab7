/*
 * Turns a listed archive entry into a list of objections and into a name fit for messages. flagsOf
 * works on the normalised path from pathOf and the mode from modeOf; the caller keeps the set of
 * accepted paths and adds to it after each entry that passes.
 */
#include "zipentryflags.h"

namespace {

constexpr int MaximumDisplayName = 128;
constexpr quint32 TypeMask = 0xF000;
constexpr quint32 RegularFile = 0x8000;
constexpr quint32 SymbolicLink = 0xA000;
constexpr quint32 ExecuteBits = 0111;

bool isSafeDisplayCharacter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9')
           || u == '.' || u == '_' || u == '/' || u == '-';
}

} // namespace

namespace ZipEntryFlags {

// Works on a copy, so the entry keeps its own spelling: "rules\a.json" is returned as
// "rules/a.json".
QString pathOf(const SevenZipListing::Entry &entry)
{
    QString path = entry.path;
    return path.replace(QLatin1Char('\\'), QLatin1Char('/'));
}

quint32 modeOf(const SevenZipListing::Entry &entry)
{
    return SevenZipListing::unixMode(entry.mode.isEmpty() ? entry.attributes : entry.mode);
}

QStringList flagsOf(const SevenZipListing::Entry &entry,
                    const std::function<bool(const QString &)> &isAllowedPath,
                    const QSet<QString> &acceptedFolded)
{
    const QString path = pathOf(entry);
    const quint32 mode = modeOf(entry);
    // Mode 0 means none recorded and is allowed; otherwise only a regular file without execute
    // bits passes.
    const bool invalidMode = mode != 0
                             && ((mode & TypeMask) != RegularFile || (mode & ExecuteBits) != 0);
    // Every condition is evaluated, so one entry can carry several flags: mode 0xA1FF gives both
    // "symbolic-link" and "invalid-mode".
    const QList<std::pair<bool, const char *>> conditions{
        {!isAllowedPath(path), "unlisted-path"},
        {entry.isDirectory, "directory"},
        {entry.isSymLink || (mode & TypeMask) == SymbolicLink, "symbolic-link"},
        {entry.isEncrypted, "encrypted"},
        {!entry.hardLink.isEmpty(), "hard-link"},
        {acceptedFolded.contains(path.toCaseFolded()), "duplicate"},
        {invalidMode, "invalid-mode"}};
    QStringList flags;
    for (const auto &[set, name] : conditions) {
        if (set)
            flags.append(QLatin1String(name));
    }
    return flags;
}

QString displayName(const QString &path)
{
    const QString prefix = path.startsWith(QLatin1String("rules/")) ? QStringLiteral("rules/")
                                                                     : QString();
    // Middle folders are dropped: "rules/x/a b.json" becomes "rules/a?b.json". The limit applies
    // to the last component alone, before the prefix is added.
    QString name = prefix + path.section(QLatin1Char('/'), -1).left(MaximumDisplayName);
    for (QChar &c : name) {
        if (!isSafeDisplayCharacter(c))
            c = QLatin1Char('?');
    }
    return name;
}

} // namespace ZipEntryFlags
