// What the tool runtime reads from the publishers: a sums file with the asset
// name looked up in it, a GitHub release document and Tor's download page.
// Input: the asset name, the sums, the document and the page, cut at NUL
// bytes. A refusal is a std::runtime_error; whatever is accepted must be
// what the text says.
#include "fuzzinput.h"

#include "toolruntime/unixtoolruntime.h"

#include <QRegularExpression>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <stdexcept>

namespace {

bool refused(const std::function<void()> &read)
{
    try {
        read();
    } catch (const std::runtime_error &) {
        return true;
    }
    return false;
}

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\r')
           || c == QLatin1Char('\f') || c == QLatin1Char('\v');
}

// One line of the sums: the hash, blanks, an optional "*", the name itself
// (which may begin with a blank too).
bool lineNames(QString line, const QString &hash, const QString &name)
{
    if (line.endsWith(QLatin1Char('\r')))
        line.chop(1);
    if (line.left(64).toLower() != hash)
        return false;
    for (qsizetype at = 65; at <= line.size() && isBlank(line.at(at - 1)); ++at) {
        if (line.mid(at) == name || line.mid(at) == QLatin1Char('*') + name)
            return true;
    }
    return false;
}

void checkChecksum(const QByteArray &nameBytes, const QByteArray &sums)
{
    static const QRegularExpression lowerHex(QStringLiteral("\\A[0-9a-f]{64}\\z"));
    const QString name = QString::fromUtf8(nameBytes);
    QString hash;
    if (refused([&] { hash = UnixToolRuntime::checksum(sums, name); }))
        return;
    if (!lowerHex.match(hash).hasMatch())
        std::abort();
    const QStringList lines = QString::fromUtf8(sums).split(QLatin1Char('\n'));
    if (std::none_of(lines.cbegin(), lines.cend(),
                     [&](const QString &line) { return lineNames(line, hash, name); }))
        std::abort();
}

void checkReleaseTag(const QByteArray &document)
{
    static const QRegularExpression versionText(QStringLiteral("\\Av?[0-9]+(?:\\.[0-9]+)+\\z"));
    for (const QString &pattern : {QStringLiteral("\\d{4}\\.\\d{2}\\.\\d{2}(?:\\.\\d+)?"),
                                   QStringLiteral("v\\d+\\.\\d+\\.\\d+")}) {
        QString tag;
        if (!refused([&] { tag = UnixToolRuntime::releaseTag(document, pattern); })
            && !versionText.match(tag).hasMatch())
            std::abort();
    }
}

void checkTorHeading(const QByteArray &page)
{
    static const QRegularExpression bundle(QStringLiteral("\\A[0-9]+(?:\\.[0-9]+)+\\z"));
    static const QRegularExpression tor(QStringLiteral("\\A[0-9]+(?:\\.[0-9]+){3}\\z"));
    UnixToolRuntime::TorHeading heading;
    if (refused([&] { heading = UnixToolRuntime::stableTorHeading(QString::fromUtf8(page)); }))
        return;
    if (!bundle.match(heading.bundleVersion).hasMatch()
        || !tor.match(heading.torVersion).hasMatch())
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
    QList<QByteArray> parts = FuzzInput::parts(data, size);
    while (parts.size() < 4)
        parts.append(QByteArray());
    checkChecksum(parts.at(0), parts.at(1));
    checkReleaseTag(parts.at(2));
    checkTorHeading(parts.at(3));
    return 0;
}
