/*
 * Parses 7-Zip's technical listing into entries and interprets the attribute texts found in them.
 * Everything up to the first dashed line is skipped, the rest is cut into blocks at blank lines,
 * and each block that begins with a path becomes one entry. The link flag is derived only after a
 * block's properties are all applied, since it depends on the attributes. The two attribute
 * readers keep no state and can be used on their own.
 */
#include "sevenziplisting.h"

#include <QRegularExpression>

namespace {

const QString separatorLine = QStringLiteral("----------");
const QString keyValueSeparator = QStringLiteral(" = ");

void applyFlag(const QString &key, bool value, SevenZipListing::Entry *entry)
{
    if (key == QLatin1String("Folder"))
        entry->isDirectory = value;
    else if (key == QLatin1String("Encrypted"))
        entry->isEncrypted = value;
}

void applyProperty(const QString &line, SevenZipListing::Entry *entry)
{
    // Split at the first separator, so a value may contain it too: "Path = a = b" gives the path
    // "a = b". Lines without a separator are ignored.
    const qsizetype at = line.indexOf(keyValueSeparator);
    if (at < 0)
        return;
    const QString key = line.left(at);
    const QString value = line.mid(at + keyValueSeparator.size());
    if (key == QLatin1String("Path"))
        entry->path = value;
    else if (key == QLatin1String("Folder") || key == QLatin1String("Encrypted"))
        applyFlag(key, value == QLatin1String("+"), entry);
    else if (key == QLatin1String("Size"))
        entry->size = value.toLongLong();
    else if (key == QLatin1String("Packed Size"))
        entry->packedSize = value.toLongLong();
    else if (key == QLatin1String("Attributes"))
        entry->attributes = value.trimmed();
    else if (key == QLatin1String("Mode"))
        entry->mode = value.trimmed();
    else if (key == QLatin1String("Hard Link"))
        entry->hardLink = value;
    else if (key == QLatin1String("CRC"))
        entry->crc = value;
    else if (key == QLatin1String("Method"))
        entry->method = value;
}

// The path line starts every block; the key may be followed by an empty value.
bool hasPath(const QStringList &block)
{
    return !block.isEmpty() && block.first().startsWith(QLatin1String("Path = "));
}

} // namespace

QList<SevenZipListing::Entry> SevenZipListing::parse(const QStringList &lines)
{
    QList<Entry> entries;
    const qsizetype first = lines.indexOf(separatorLine);
    if (first < 0)
        return entries;
    // Starts with one open block for the lines to go into. Repeated blank lines leave empty
    // blocks, which hasPath rejects.
    QList<QStringList> blocks{{}};
    for (qsizetype i = first + 1; i < lines.size(); ++i) {
        if (lines.at(i).isEmpty())
            blocks.append(QStringList());
        else
            blocks.last().append(lines.at(i));
    }
    for (const QStringList &block : blocks) {
        if (!hasPath(block))
            continue;
        Entry entry;
        // Counts accepted entries only, from 0; rejected blocks leave no gap.
        entry.index = static_cast<quint32>(entries.size());
        for (const QString &line : block)
            applyProperty(line, &entry);
        entry.isSymLink = attributesDescribeLink(entry.attributes);
        entries.append(entry);
    }
    return entries;
}

bool SevenZipListing::attributesDescribeLink(const QString &attributes)
{
    static const QRegularExpression windowsLetters(
        QRegularExpression::anchoredPattern(QStringLiteral("[RHS8DAdNTsLCOIEV]+")));
    static const QRegularExpression hexMode(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9A-Fa-f]{8}")));
    static const QRegularExpression unixMode(
        QRegularExpression::anchoredPattern(QStringLiteral("[-dlbcps0-9?][-rwxsStT]{9}")));
    const QStringList tokens = attributes.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Each word is tested against every form, as Windows letters and a Unix mode can stand side by
    // side.
    for (const QString &token : tokens) {
        if (windowsLetters.match(token).hasMatch() && token.contains(QLatin1Char('L')))
            return true;
        // Raw external attributes: the Unix mode sits in the upper 16 bits.
        const quint32 mode = token.toUInt(nullptr, 16) >> 16;
        // "A1FF0000" has the upper half A1FF, whose top digit A is the type of a symbolic link.
        if (hexMode.match(token).hasMatch() && (mode & 0xF000) == 0xA000)
            return true;
        if (unixMode.match(token).hasMatch() && token.startsWith(QLatin1Char('l')))
            return true;
    }
    return false;
}

quint32 SevenZipListing::unixMode(const QString &text)
{
    // 7-Zip writes the file type as one letter of this table, by its value.
    static const QString typeLetters = QStringLiteral("0pc3d5b7-9lBsDEF");
    static const QRegularExpression modeText(
        QRegularExpression::anchoredPattern(QStringLiteral("[0pc3d5b7\\-9lBsDEF][-rwxsStT]{9}")));
    static const QRegularExpression hexMode(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9A-Fa-f]{8}")));
    const QStringList tokens = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // A mode in letters is preferred to hexadecimal attributes wherever it stands, hence two
    // passes over the words.
    for (const QString &token : tokens) {
        if (!modeText.match(token).hasMatch())
            continue;
        // The letter's position is the type's value: "-" is at 8 and gives 0100000, "d" is at 4
        // and gives 040000. The pattern admits only letters of the table, so the lookup cannot
        // fail.
        quint32 mode = quint32(typeLetters.indexOf(token.at(0))) << 12;
        for (int i = 0; i < 9; ++i) {
            const QChar c = token.at(1 + i);
            // Capital S and T mean that the special bit is set without the execute bit.
            if (c != QLatin1Char('-') && c != QLatin1Char('S') && c != QLatin1Char('T'))
                mode |= 0400u >> i;
            // The group of three selects the bit: 04000 for the owner, 02000 for the group, 01000
            // for others. "-rwsr-xr-x" thus gives 0104755.
            if (c.toLower() == QLatin1Char('s') || c.toLower() == QLatin1Char('t'))
                mode |= 04000u >> (i / 3);
        }
        return mode;
    }
    // "81A40000" gives 0x81A4, which is 0100644.
    for (const QString &token : tokens) {
        if (hexMode.match(token).hasMatch())
            return token.toUInt(nullptr, 16) >> 16;
    }
    return 0;
}
