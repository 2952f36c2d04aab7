// One evidence finalisation of a screen capture whose evidence folder holds
// 1 GiB (one large file among 500 small ones), real-time timestamping off,
// beside the same work done by the stock programs on the same files:
// `7zz a` of the folder, `7zz t`, `sha256sum` of every file, `7zz a` of that
// archive with five report-sized files, `7zz t` (the archives stored, level
// 0, as the evidence archives are). Each side starts with the files in the
// page cache and nothing waiting to be written. Also the longest gap between two ticks of a
// 10 ms timer on the controller's thread while it finalised.
//   bench_evidencefinalization [folder]   without a folder, a temporary one
//                                         is made and removed.
// Exit code 0 when the finalisation takes at most 1.2 times as long as the
// stock programs and the longest gap is under 100 ms.

#include "benchtools.h"

#include "evidence/recorder/acquisitionevidence.h"

#include "controller/quillon.h"

#include "session/storage.h"
#include "process/startup/configuration.h"

#include "evidencecapture.h"
#include "finalizationservices.h"
#include "quillonfixture.h"
#include "tickgapwatch.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QLoggingCategory>
#include <QPair>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>

namespace {

using EvidenceCapture::Kind;

constexpr qint64 TotalBytes = 1024LL * 1024 * 1024;
constexpr int SmallFileCount = 500;
constexpr qint64 SmallFileBytes = 64 * 1024;
constexpr double TargetRatio = 1.2;
constexpr qint64 TargetGapMs = 100;
const QString EvidenceId = QStringLiteral("E-20261217-120000000UTC");


// Fills the evidence folder up to 1 GiB: the capture is already there.
bool fillEvidenceFolder(const QString &folder)
{
    QRandomGenerator generator(20261217);
    qint64 present = 0;
    QDirIterator files(folder, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext())
        present += QFileInfo(files.next()).size();
    const QString small = folder + QStringLiteral("/small");
    if (!QDir().mkpath(small))
        return false;
    for (int i = 0; i < SmallFileCount; ++i) {
        const QString name = QStringLiteral("/part%1.bin").arg(i, 3, 10, QLatin1Char('0'));
        if (!writeRandomFile(small + name, SmallFileBytes, generator))
            return false;
    }
    const qint64 large = TotalBytes - present - SmallFileCount * SmallFileBytes;
    return writeRandomFile(folder + QStringLiteral("/large.bin"), large, generator);
}

// A stored ZIP, as the evidence archives are.
bool sevenZipAdd(const QString &zip, const QStringList &inputs, const QString &folder)
{
    return runTool(QStringLiteral("7zz"),
               QStringList{QStringLiteral("a"), QStringLiteral("-tzip"), QStringLiteral("-snl"),
                           QStringLiteral("-mx0"), QStringLiteral("-bso0"),
                           QStringLiteral("-bsp0"), QStringLiteral("--"), zip}
                   + inputs,
               folder);
}

bool sevenZipTest(const QString &zip)
{
    return runTool(QStringLiteral("7zz"), {QStringLiteral("t"), QStringLiteral("-bso0"),
                                       QStringLiteral("-bsp0"), zip});
}

// Every file read once, so that both sides start from the page cache, and
// nothing written before still waiting for the disk: each side pays for its
// own writes only.
void warmPageCacheAndSync(const QStringList &files)
{
    runTool(QStringLiteral("cat"), files);
    runTool(QStringLiteral("sync"), {});
}

struct Stock
{
    bool ok = false;
    qint64 folderMs = 0; // 7zz a, 7zz t, sha256sum of the evidence folder
    qint64 packageMs = 0; // 7zz a, 7zz t of the six members
};

Stock stockFolderWork(const QString &folder, const QString &scratch)
{
    Stock stock;
    QElapsedTimer clock;
    clock.start();
    const QString zip = scratch + QStringLiteral("/folder.zip");
    stock.ok = sevenZipAdd(zip, {QStringLiteral(".")}, folder) && sevenZipTest(zip)
               && runTool(QStringLiteral("sha256sum"), QStringList{QStringLiteral("--")}
                                                       + filesBelow(folder));
    stock.folderMs = clock.elapsed();
    return stock;
}

// The stock side's package: its own folder archive and five files the size
// of the reports and the summary, packed right after the folder as the
// finalisation does, so that both sides write their two archives in a row.
QStringList stockPackageMembers(const QString &scratch)
{
    QStringList members{scratch + QStringLiteral("/folder.zip")};
    QRandomGenerator generator(20261218);
    const QList<QPair<QString, qint64>> standIns = {
        {QStringLiteral("report.pdf"), 256 * 1024}, {QStringLiteral("report.json"), 8 * 1024},
        {QStringLiteral("local.pdf"), 256 * 1024}, {QStringLiteral("local.json"), 8 * 1024},
        {QStringLiteral("summary.json"), 4 * 1024}};
    for (const auto &[name, bytes] : standIns) {
        const QString path = scratch + QLatin1Char('/') + name;
        if (!writeRandomFile(path, bytes, generator))
            return {};
        members << path;
    }
    return members;
}

void stockPackageWork(Stock &stock, const QStringList &members, const QString &scratch)
{
    QElapsedTimer clock;
    clock.start();
    const QString zip = scratch + QStringLiteral("/package.zip");
    stock.ok = stock.ok && !members.isEmpty() && sevenZipAdd(zip, members, scratch)
               && sevenZipTest(zip);
    stock.packageMs = clock.elapsed();
}

// The progress text shown at that moment.
QString stageAt(const QList<QPair<qint64, QString>> &progress, qint64 ms)
{
    QString text;
    for (const auto &[shownMs, shown] : progress) {
        if (shownMs > ms)
            break;
        text = shown;
    }
    return text;
}

QByteArray configWithDataFolder(const QString &folder)
{
    const QJsonObject general{{QStringLiteral("datafolder"), folder}};
    return QJsonDocument(QJsonObject{{QStringLiteral("configuration"),
                                      QJsonObject{{QStringLiteral("general"), general}}}})
        .toJson();
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.warning=false"));
    QTemporaryDir temporary;
    const QString root = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temporary.path();
    const QString scratch = root + QStringLiteral("/stock");
    FinalizationServices services;
    if (!QDir().mkpath(scratch) || !services.setUp()) {
        out() << "set-up failed\n";
        return 2;
    }
    QuillonFixture fixture(EvidenceCapture::sessionKind(Kind::ScreenCapture), {},
                           configWithDataFolder(root + QStringLiteral("/data")));
    fixture.configuration()->realtimeEvidenceTimestamp = false;
    Quillon *controller = fixture.open();
    AcquisitionEvidence evidence(controller);
    EvidenceCapture::beginEvidence(*fixture.session(), EvidenceId, Kind::ScreenCapture);
    const Storage &storage = *fixture.storage();
    const QString folder = storage.EvidenceDirectory();
    if (!EvidenceCapture::save(evidence, storage, Kind::ScreenCapture, false).saved
        || !fillEvidenceFolder(folder)) {
        out() << "evidence folder not prepared\n";
        return 2;
    }
    const QStringList files = filesBelow(folder);
    out() << "evidence folder: " << files.size() << " files\n";
    out().flush();

    const QStringList stockMembers = stockPackageMembers(scratch);
    warmPageCacheAndSync(files);
    Stock stock = stockFolderWork(folder, scratch);
    stockPackageWork(stock, stockMembers, scratch);

    warmPageCacheAndSync(files);
    TickGapWatch gaps(10);
    // The progress texts with the moment they were shown, to place the gap.
    QList<QPair<qint64, QString>> progress;
    QObject::connect(controller, &Quillon::busyTextChanged, &gaps, [&] {
        progress.append({gaps.elapsedMs(), controller->busyText()});
    });
    QElapsedTimer clock;
    gaps.start();
    clock.start();
    const bool finalized =
        evidence.FinalizeEvidence(QString(), QString(), QString(), QString(), QString(),
                                  QString(), EvidenceCapture::evidenceType(Kind::ScreenCapture));
    const qint64 finalizationMs = clock.elapsed();
    gaps.stop();

    if (!finalized || !stock.ok) {
        out() << "failed: finalisation " << finalized << ", stock programs " << stock.ok << "\n";
        return 2;
    }
    const qint64 stockMs = stock.folderMs + stock.packageMs;
    const double ratio = double(finalizationMs) / double(stockMs);
    out() << "stock programs: " << stockMs << " ms (folder " << stock.folderMs
          << " ms, package " << stock.packageMs << " ms)\n"
          << "finalisation:   " << finalizationMs << " ms\n"
          << "ratio:          " << QString::number(ratio, 'f', 2) << "x (target "
          << TargetRatio << "x)\n"
          << "controller thread: longest gap " << gaps.longestGapMs() << " ms over "
          << gaps.ticks() << " ticks (target under " << TargetGapMs << " ms), during \""
          << stageAt(progress, gaps.longestGapEndMs() - gaps.longestGapMs()).replace('\n', ' ')
          << "\"\n";
    return ratio <= TargetRatio && gaps.longestGapMs() < TargetGapMs ? 0 : 1;
}
