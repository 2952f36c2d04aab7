// A rule package's ZIP archive as its central directory is read before 7-Zip
// sees it, under both package kinds' policies. An accepted directory holds
// only entries that the entry flags, held against the same policy, find
// plain, and whose display names are safe to print.
#include "fuzzinput.h"

#include "rulepackage/zipcentraldirectory.h"
#include "rulepackage/zipentryflags.h"

#include <QRegularExpression>
#include <QSet>

#include <cstdlib>

namespace {

// What 7-Zip would list of a plain file of that name and size.
SevenZipListing::Entry plainEntry(const QString &name, quint32 size)
{
    SevenZipListing::Entry entry;
    entry.path = name;
    entry.size = size;
    return entry;
}

void check(const QByteArray &archive, const ZipExtractionPolicy &policy)
{
    static const QRegularExpression safeName(QStringLiteral("^[A-Za-z0-9._/?-]*$"));
    QMap<QString, quint32> entries{{QStringLiteral("left over"), 1}};
    if (!readZipCentralDirectory(archive, policy, &entries)) {
        if (!entries.isEmpty())
            std::abort();
        return;
    }
    if (entries.isEmpty() || entries.size() > policy.maxEntries)
        std::abort();
    QSet<QString> accepted;
    qint64 total = 0;
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        const SevenZipListing::Entry entry = plainEntry(it.key(), it.value());
        if (!ZipEntryFlags::flagsOf(entry, policy.isAllowedPath, accepted).isEmpty()
            || it.value() > policy.maxEntryBytes(it.key()))
            std::abort();
        const QString shown = ZipEntryFlags::displayName(it.key());
        if (shown.size() > 6 + 128 || !safeName.match(shown).hasMatch())
            std::abort();
        accepted.insert(ZipEntryFlags::pathOf(entry).toCaseFolded());
        total += it.value();
    }
    if (accepted.size() != entries.size() || total > policy.maxTotalBytes)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzInput::silenceLogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray archive = FuzzInput::bytes(data, size);
    check(archive, ZipExtractionPolicy::consent());
    check(archive, ZipExtractionPolicy::socialMetadata());
    return 0;
}
