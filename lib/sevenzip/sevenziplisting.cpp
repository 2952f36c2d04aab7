#include "sevenziplisting.h"

namespace {

const QString separatorLine = QStringLiteral("----------");
const QString keyValueSeparator = QStringLiteral(" = ");

void applyProperty(const QString &line, SevenZipListing::Entry *entry)
{
    const qsizetype at = line.indexOf(keyValueSeparator);
    if (at < 0)
        return;
    const QString key = line.left(at);
    const QString value = line.mid(at + keyValueSeparator.size());
    if (key == QLatin1String("Path"))
        entry->path = value;
    else if (key == QLatin1String("Folder"))
        entry->isDirectory = value == QLatin1String("+");
    else if (key == QLatin1String("Size"))
        entry->size = value.toLongLong();
}

} // namespace

QList<SevenZipListing::Entry> SevenZipListing::parse(const QStringList &lines)
{
    QList<Entry> entries;
    const qsizetype first = lines.indexOf(separatorLine);
    if (first < 0)
        return entries;
    Entry current;
    bool open = false;
    for (qsizetype i = first + 1; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        if (line.isEmpty()) {
            if (open)
                entries.append(current);
            current = Entry();
            open = false;
            continue;
        }
        if (!open)
            current.index = static_cast<quint32>(entries.size());
        open = true;
        applyProperty(line, &current);
    }
    if (open)
        entries.append(current);
    return entries;
}
