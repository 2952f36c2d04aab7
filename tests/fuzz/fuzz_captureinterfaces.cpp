// The interface list dumpcap prints, read against a kernel folder of the
// harness's own: "eth0" and "lo" are up, "wlan0" is down, and flags that say
// up lie in the folder itself, its parent and a sibling, where only a name
// that climbs out of the folder ("..", ".", "../x") could reach them. Kept
// interfaces are real ones, every line is kept or skipped once, and how the
// lines end changes nothing.
#include "fuzzinput.h"

#include "acquisitions/networkdump/captureinterfaces.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

const QStringList UpInterfaces{QStringLiteral("eth0"), QStringLiteral("lo")};

void writeFlags(const QString &folder, const QByteArray &flags)
{
    QDir().mkpath(folder);
    QFile file(folder + QStringLiteral("/flags"));
    check(file.open(QIODevice::WriteOnly) && file.write(flags) == flags.size());
}

// <temporary>/class/net as the kernel folder; the traps beside it.
QString kernelFolder()
{
    static QTemporaryDir root;
    static const QString net = [] {
        check(root.isValid());
        const QString net = root.filePath(QStringLiteral("class/net"));
        writeFlags(net + QStringLiteral("/eth0"), "0x1003\n");
        writeFlags(net + QStringLiteral("/lo"), "0x9\n");
        writeFlags(net + QStringLiteral("/wlan0"), "0x1002\n");
        writeFlags(net, "0x1\n");
        writeFlags(root.filePath(QStringLiteral("class")), "0x1\n");
        writeFlags(root.filePath(QStringLiteral("class/x")), "0x1\n");
        return net;
    }();
    return net;
}

bool sameKept(const QList<CaptureInterfaces::Interface> &a,
              const QList<CaptureInterfaces::Interface> &b)
{
    return std::equal(a.cbegin(), a.cend(), b.cbegin(), b.cend(),
                      [](const auto &x, const auto &y) {
                          return x.number == y.number && x.name == y.name;
                      });
}

void checkListing(const CaptureInterfaces &interfaces)
{
    static const QRegularExpression number(QStringLiteral("\\A\\d+\\z"));
    const QList<CaptureInterfaces::Interface> kept = interfaces.kept();
    for (const CaptureInterfaces::Interface &interface : kept)
        check(UpInterfaces.contains(interface.name) && number.match(interface.number).hasMatch());
    for (const QString &line : interfaces.lines())
        check(!line.isEmpty() && !line.contains(QLatin1Char('\r')) && !line.contains(QLatin1Char('\n')));
    check(kept.size() + interfaces.skipped().size() == interfaces.lines().size());
    const QStringList arguments = interfaces.captureArguments();
    check(arguments.size() == 2 * kept.size());
    for (qsizetype i = 0; i < kept.size(); ++i)
        check(arguments.at(2 * i) == QLatin1String("-ni") && arguments.at(2 * i + 1) == kept.at(i).number);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzInput::silenceLogs();
    kernelFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray listing = FuzzInput::bytes(data, size);
    const CaptureInterfaces interfaces(listing, kernelFolder());
    checkListing(interfaces);
    // The same listing with LF line ends only, as Linux writes it.
    QByteArray unixListing = listing;
    unixListing.replace("\r\n", "\n").replace('\r', '\n');
    const CaptureInterfaces lfOnly(unixListing + '\n', kernelFolder());
    check(sameKept(lfOnly.kept(), interfaces.kept()) && lfOnly.skipped() == interfaces.skipped());
    return 0;
}
