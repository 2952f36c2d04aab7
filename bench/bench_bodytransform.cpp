// The body transformer's file stages over a 1 GiB text body:
//   bench_bodytransform [folder]
// The body (lower-case words and line breaks, a token to replace about every
// KiB) is written to a temporary folder inside the folder (default: the
// temporary folder) and deleted afterwards. transformFile rewrites it once with
// one exact, case-sensitive specification and once with one regex
// specification; sed (LC_ALL=C, the same pattern) writes the same output from
// the same file in the same run, and the outputs are compared. Best of three,
// page cache warm. Exit code 0 when the exact stage reaches half sed's
// throughput, both outputs equal sed's and no transform grows the peak
// resident size by 16 MiB or more.

#include "benchtools.h"

#include "bodytransformspecs.h"
#include "peakresident.h"
#include "rules/xaptbodytransformer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>

namespace {

constexpr qint64 MiB = 1024 * 1024;
constexpr qint64 BodyBytes = 1024 * MiB;
constexpr qint64 BlockBytes = 4 * MiB;
constexpr int Runs = 3;
constexpr qint64 GrowthGoalMiB = 16;
constexpr double ExactGoal = 0.5;

const QString Replacement = QStringLiteral("[redacted]");

struct Variant
{
    QString name;
    XAPTBodyTransformSpec spec;
    // The same replacement as a sed script, and sed's options before it.
    QStringList sedArguments;
};

// Words of lower-case letters, blanks and line breaks, with "secret-token" or
// "tok" and eight digits in about one place in a KiB.
QByteArray textBlock()
{
    QRandomGenerator generator(11);
    QByteArray block;
    block.reserve(BlockBytes);
    while (block.size() < BlockBytes) {
        const quint32 draw = generator.bounded(1024);
        if (draw == 0)
            block += "secret-token";
        else if (draw == 1)
            block += "tok" + QByteArray::number(10000000 + generator.bounded(90000000));
        else if (draw < 960)
            block += char('a' + draw % 26);
        else
            block += draw < 1016 ? ' ' : '\n';
    }
    block.truncate(BlockBytes);
    return block;
}

bool writeBody(const QString &path)
{
    const QByteArray block = textBlock();
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    for (qint64 at = 0; at < BodyBytes; at += BlockBytes) {
        if (file.write(block) != block.size())
            return false;
    }
    return true;
}

// Seconds that sed took to write its output; negative when it failed.
double runSed(const QStringList &arguments, const QString &input, const QString &output)
{
    QProcess sed;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    sed.setProcessEnvironment(environment);
    sed.setStandardOutputFile(output);
    QElapsedTimer timer;
    timer.start();
    sed.start(QStringLiteral("sed"), arguments + QStringList{input});
    const bool ran = sed.waitForFinished(-1) && sed.exitStatus() == QProcess::NormalExit
                     && sed.exitCode() == 0;
    return ran ? timer.nsecsElapsed() / 1e9 : -1;
}

double mbPerSecond(double seconds)
{
    return double(BodyBytes) / 1e6 / seconds;
}

QString figure(double value)
{
    return QString::number(value, 'f', 2);
}

// Prints the variant's figures; false when it failed or its output differs from sed's.
bool measure(const Variant &variant, const QString &folder, double *ratio, qint64 *growthMiB)
{
    const QString input = folder + QStringLiteral("/body.txt");
    const QString output = folder + QStringLiteral("/transformed.txt");
    const QString sedOutput = folder + QStringLiteral("/sed.txt");
    double best = 0;
    double sedBest = 0;
    qint64 growth = 0;
    qint64 replacements = 0;
    bool ok = true;
    for (int run = 0; run < Runs; ++run) {
        QFile::remove(output);
        const PeakMeasure transform = measureWithPeak(
            [&] {
                const XAPTBodyTransformResult result = XAPTBodyTransformer::transformFile(
                    input, output, QStringLiteral("text/plain"), {variant.spec});
                replacements = result.replacements;
                if (!result.ok)
                    out() << variant.name << ": " << result.error << '\n';
                return result.ok;
            },
            &ok);
        growth = std::max(growth, transform.growthMiB);
        best = run == 0 ? transform.seconds : std::min(best, transform.seconds);
        const double sedSeconds = runSed(variant.sedArguments, input, sedOutput);
        ok = ok && sedSeconds > 0;
        sedBest = run == 0 ? sedSeconds : std::min(sedBest, sedSeconds);
    }
    const bool same = ok
                      && runTool(QStringLiteral("cmp"), {QStringLiteral("-s"), output, sedOutput});
    QFile::remove(output);
    QFile::remove(sedOutput);
    *ratio = sedBest / best;
    *growthMiB = std::max(*growthMiB, growth);
    out() << variant.name << ": " << qRound(mbPerSecond(best)) << " MB/s (" << figure(best)
          << " s, " << replacements << " replacements); sed " << qRound(mbPerSecond(sedBest))
          << " MB/s (" << figure(sedBest) << " s): " << figure(*ratio)
          << "x sed's throughput; output " << (same ? "equal to" : "NOT equal to")
          << " sed's; peak resident growth " << growth << " MiB\n";
    return same;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QString parent = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath();
    if (!hasRoom(parent, 3 * BodyBytes / MiB + 256))
        return 1;
    const QTemporaryDir folder(parent + QStringLiteral("/bench_bodytransform-XXXXXX"));
    if (!folder.isValid() || !writeBody(folder.filePath(QStringLiteral("body.txt")))) {
        out() << "could not write the body in " << parent << '\n';
        return 1;
    }
    warmPageCache({folder.filePath(QStringLiteral("body.txt"))});
    const Variant exact{QStringLiteral("exact, case-sensitive"),
                        exactSpec(QStringLiteral("secret-token"), Replacement),
                        {QStringLiteral("s/secret-token/[redacted]/g")}};
    const Variant regex{QStringLiteral("regex"),
                        regexSpec(QStringLiteral("tok[0-9]{8}"), Replacement),
                        {QStringLiteral("-E"), QStringLiteral("s/tok[0-9]{8}/[redacted]/g")}};
    double exactRatio = 0;
    double regexRatio = 0;
    qint64 growthMiB = 0;
    const bool exactSame = measure(exact, folder.path(), &exactRatio, &growthMiB);
    const bool regexSame = measure(regex, folder.path(), &regexRatio, &growthMiB);
    out() << "goals: exact at least " << figure(ExactGoal) << "x sed's throughput ("
          << figure(exactRatio) << "x), growth under " << GrowthGoalMiB << " MiB (" << growthMiB
          << " MiB)\n";
    return exactSame && regexSame && exactRatio >= ExactGoal && growthMiB < GrowthGoalMiB ? 0 : 1;
}
