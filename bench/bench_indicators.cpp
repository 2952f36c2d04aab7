// Indicator extraction over texts at the analysis limit:
//   bench_indicators
// extractIndicators runs through SecurityAnalyzer::transform on texts of
// 1 MiB and of 256 KiB: a mixed text dense with indicators, one indicator
// repeated, and runs that the extraction's patterns would walk again and again
// (long runs of dots, digits, hexadecimal digits, colons, "@", blanks). grep -oP
// runs the extraction's six patterns, one after another, over the mixed 1 MiB
// file in the same run. Best of three. Exit code 0 when the mixed text takes at
// most 3x grep's time, every input stays under 1 s at 1 MiB and grows at most
// 6x from 256 KiB to 1 MiB (4x is linear).

#include "benchtools.h"

#include "security/securityanalyzer.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <tuple>

namespace {

constexpr qsizetype KiB = 1024;
constexpr qsizetype LargeBytes = 1024 * KiB;
constexpr qsizetype SmallBytes = 256 * KiB;
constexpr int Runs = 3;
constexpr double GrepGoal = 3.0;
constexpr double GrowthGoal = 6.0;
constexpr double SecondsGoal = 1.0;

struct Input
{
    QString name;
    // The text of the given size in UTF-8 bytes.
    std::function<QByteArray(qsizetype)> make;
};

QByteArray hexDigest(quint32 number, QCryptographicHash::Algorithm algorithm)
{
    return QCryptographicHash::hash(QByteArray::number(number), algorithm).toHex();
}

// One token of the mixed text: two in three are indicators, several defanged.
QByteArray mixedToken(QRandomGenerator &generator)
{
    static const QList<QByteArray> words = {"the",     "alert", "was", "raised", "for",
                                            "traffic", "to",    "and", "from",   "suspicious"};
    const QByteArray n = QByteArray::number(generator.bounded(20000));
    switch (generator.bounded(15)) {
    case 0:
        return "https://www.site" + n + ".example/path/" + n + "?q=" + n;
    case 1:
        return "hxxp://evil" + n + "[.]example/x";
    case 2:
        return "host" + n + ".example.org";
    case 3:
        return "10." + QByteArray::number(generator.bounded(256)) + '.'
               + QByteArray::number(generator.bounded(256)) + '.' + n.right(2);
    case 4:
        return "2001:db8::" + QByteArray::number(generator.bounded(65536), 16);
    case 5:
        return "user" + n + "@mail" + n + ".example";
    case 6:
        return hexDigest(generator.bounded(20000), QCryptographicHash::Md5);
    case 7:
        return hexDigest(generator.bounded(20000), QCryptographicHash::Sha256);
    case 8:
        return "(http://a" + n + ".example/)";
    case 9:
        return "report" + n + ".pdf";
    default:
        return words.at(generator.bounded(int(words.size())));
    }
}

QByteArray mixedText(qsizetype bytes)
{
    QRandomGenerator generator(38111);
    QByteArray text;
    while (text.size() < bytes)
        text += mixedToken(generator) + (generator.bounded(10) == 0 ? '\n' : ' ');
    text.truncate(bytes);
    return text;
}

// The unit repeated after the prefix, up to the tail that ends the text.
QByteArray filled(const QByteArray &prefix, const QByteArray &unit, qsizetype bytes,
                  const QByteArray &tail)
{
    const qsizetype room = bytes - prefix.size() - tail.size();
    return prefix + unit.repeated(room / unit.size() + 1).left(room) + tail;
}

QList<Input> inputs()
{
    QList<Input> list = {
        {QStringLiteral("mixed"), mixedText},
        {QStringLiteral("one web address repeated"),
         [](qsizetype bytes) {
             return filled({}, "https://www.example.com/login?next=1 ", bytes, {});
         }},
    };
    // Each with the indicators that must still be found after it.
    const QByteArray tail = " tail.example 10.0.0.1 x@y.example http://after.example/p";
    const QList<std::tuple<QString, QByteArray, QByteArray>> runs = {
        {QStringLiteral("\"1.\" repeated"), {}, "1."},
        {QStringLiteral("\"a.\" repeated"), {}, "a."},
        {QStringLiteral("\"x@\", then \"1.\" repeated"), "x@", "1."},
        {QStringLiteral("digits"), {}, "1234567890"},
        {QStringLiteral("hexadecimal digits"), {}, "0123456789abcdef"},
        {QStringLiteral("\"a:\" repeated"), {}, "a:"},
        {QStringLiteral("\"a@\" repeated"), {}, "a@"},
        {QStringLiteral("blanks"), {}, " \t\r\n"},
        {QStringLiteral("bracketed dots"), {}, "[.](.){.}"},
        {QStringLiteral("\")\" after a web address"), "http://a.example", ")"},
    };
    for (const auto &[name, prefix, unit] : runs) {
        list.append({name, [prefix, unit, tail](qsizetype bytes) {
                         return filled(prefix, unit, bytes, tail);
                     }});
    }
    return list;
}

// Best of the runs, in seconds; the indicators found go to count.
double timeExtraction(const QString &text, qint64 *count)
{
    double best = 0;
    for (int run = 0; run < Runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        const QVariantMap result = SecurityAnalyzer::transform(text, 0);
        const double seconds = timer.nsecsElapsed() / 1e9;
        *count = result.value(QStringLiteral("count")).toLongLong();
        best = run == 0 ? seconds : std::min(best, seconds);
    }
    return best;
}

// The six patterns of the extraction as grep -oP takes them, with their options.
const QList<QStringList> GrepPatterns = {
    {QStringLiteral("-i"), QStringLiteral(R"(\bhttps?://[^\s<>"']+)")},
    {QStringLiteral("(?<![A-Za-z0-9.!#$%&'*+/=?^_`{|}~-])([A-Za-z0-9.!#$%&'*+/=?^_`{|}~-]+@"
                    "(?:[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?\\.)+"
                    "[A-Za-z](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?)(?![A-Za-z0-9-])")},
    {QStringLiteral(R"((?<![0-9.])(?:[0-9]{1,3}\.){3}[0-9]{1,3}(?![0-9.]))")},
    {QStringLiteral("(?<![0-9A-Fa-f:])[0-9A-Fa-f:]{2,45}(?![0-9A-Fa-f:])")},
    {QStringLiteral("(?<![A-Za-z0-9-])((?:[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?\\.)+"
                    "[A-Za-z](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?)(?![A-Za-z0-9-])")},
    {QStringLiteral("(?<![0-9A-Fa-f])([0-9A-Fa-f]{128}|[0-9A-Fa-f]{64}|[0-9A-Fa-f]{40}"
                    "|[0-9A-Fa-f]{32})(?![0-9A-Fa-f])")},
};

// Seconds that the six greps took one after another, best of the runs;
// negative when one failed. Their matches go to a file: writing to /dev/null,
// grep stops at the first match.
double timeGrep(const QString &file, const QString &matches)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    double best = 0;
    for (int run = 0; run < Runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        for (const QStringList &pattern : GrepPatterns) {
            QProcess grep;
            grep.setProcessEnvironment(environment);
            grep.setStandardOutputFile(matches);
            grep.start(QStringLiteral("grep"), QStringList{QStringLiteral("-oP")} + pattern
                                                   + QStringList{QStringLiteral("--"), file});
            if (!grep.waitForFinished(-1) || grep.exitStatus() != QProcess::NormalExit
                || grep.exitCode() != 0)
                return -1;
        }
        const double seconds = timer.nsecsElapsed() / 1e9;
        best = run == 0 ? seconds : std::min(best, seconds);
    }
    return best;
}

QString milliseconds(double seconds)
{
    return QString::number(seconds * 1000, 'f', 1) + QStringLiteral(" ms");
}

QString times(double value)
{
    return QString::number(value, 'f', 2) + u'x';
}

// Prints the input's figures; false when it misses the size goals.
bool measure(const Input &input, double *largeSeconds)
{
    qint64 largeCount = 0;
    qint64 smallCount = 0;
    *largeSeconds = timeExtraction(QString::fromUtf8(input.make(LargeBytes)), &largeCount);
    const double smallSeconds =
        timeExtraction(QString::fromUtf8(input.make(SmallBytes)), &smallCount);
    const double growth = *largeSeconds / smallSeconds;
    out() << input.name << ": 1 MiB " << milliseconds(*largeSeconds) << " (" << largeCount
          << " indicators), 256 KiB " << milliseconds(smallSeconds) << " (" << smallCount
          << "): " << times(growth) << Qt::endl;
    return *largeSeconds < SecondsGoal && growth <= GrowthGoal;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QTemporaryDir folder;
    const QString mixedFile = folder.filePath(QStringLiteral("mixed.txt"));
    QFile file(mixedFile);
    if (!folder.isValid() || !file.open(QIODevice::WriteOnly)
        || file.write(mixedText(LargeBytes)) != LargeBytes) {
        out() << "could not write the mixed text in " << folder.path() << '\n';
        return 1;
    }
    file.close();

    bool goalsMet = true;
    double mixedSeconds = 0;
    for (const Input &input : inputs()) {
        double seconds = 0;
        goalsMet = measure(input, &seconds) && goalsMet;
        if (input.name == QStringLiteral("mixed"))
            mixedSeconds = seconds;
    }
    const double grepSeconds = timeGrep(mixedFile, folder.filePath(QStringLiteral("matches.txt")));
    if (grepSeconds < 0) {
        out() << "grep -oP failed\n";
        return 1;
    }
    const double ratio = mixedSeconds / grepSeconds;
    out() << "grep -oP, the six patterns one after another over the mixed 1 MiB: "
          << milliseconds(grepSeconds) << "; extraction " << times(ratio) << " grep's time\n"
          << "goals: mixed at most " << times(GrepGoal) << " grep, every input under "
          << SecondsGoal << " s at 1 MiB and at most " << times(GrowthGoal)
          << " from 256 KiB to 1 MiB\n";
    return goalsMet && ratio <= GrepGoal ? 0 : 1;
}
