// The public suffix list as its file is read, and names looked up in it.
// Input: the list, then names, each after a NUL byte. A registrable domain
// is the name's own last labels and is its own registrable domain.
#include "fuzzinput.h"

#include "osint/publicsuffixlist.h"

#include <cstdlib>

namespace {

bool endsWithLabels(const QString &name, const QString &tail)
{
    return name == tail || name.endsWith(QLatin1Char('.') + tail);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzInput::silenceLogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QList<QByteArray> parts = FuzzInput::parts(data, size);
    const PublicSuffixList list = PublicSuffixList::fromText(parts.first());
    for (qsizetype i = 1; i < parts.size(); ++i) {
        QString name = QString::fromUtf8(parts.at(i));
        const QString domain = list.registrableDomain(name);
        if (name.endsWith(QLatin1Char('.')))
            name.chop(1);
        else if (list.registrableDomain(name + QLatin1Char('.')) != domain)
            std::abort();
        if (domain.isEmpty())
            continue;
        if (!endsWithLabels(name, domain) || list.registrableDomain(domain) != domain)
            std::abort();
    }
    return 0;
}
