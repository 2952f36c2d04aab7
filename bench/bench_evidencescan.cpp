// The evidence review model's file listing of one evidence against
// `find -type f -printf '%s %p\n'` over the same folder: 20,000 files in 200
// folders of the evidence, 2,000 of them downloads under time-stamp stems with
// their summaries (so 16,000 other files), as the evidence browser lists them.
//   bench_evidencescan
// Each side runs twice on a warm page cache and the second run counts; the
// model's first run also fills what the summary cache can hold. Beside the
// listing's time, the longest pause of the GUI thread while it runs (a 1 ms
// timer's largest gap). Exit code 0 when the listing takes at most 5 times as
// long as find and no pause reaches 20 ms. The tree lives in a temporary
// folder removed at the end.

#include "benchtools.h"

#include "dubaseline.h"

#include "review/models/evidencereviewmodel.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>

namespace {

constexpr int Folders = 200;
constexpr int FilesPerFolder = 100;
constexpr int DownloadsPerFolder = 10;
constexpr double TargetRatio = 5.0;
constexpr qint64 TargetPauseMs = 20;
const QString EvidenceId = QStringLiteral("E-20261229-120000000UTC");

bool write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A download and its summary as the browser leaves them.
bool writeDownload(const QString &folder, int folderIndex, int index)
{
    const QString stem = QStringLiteral("20261229-%1%2UTC")
                             .arg(10 + folderIndex % 10, 2, 10, QLatin1Char('0'))
                             .arg(folderIndex * 100 + index, 7, 10, QLatin1Char('0'));
    const QString stored = stem + QStringLiteral(".pdf");
    const QByteArray summary = QStringLiteral(
        "{\"File information\": {\"File Name\": \"%1\", \"Download Timestamp\": \"%2\", "
        "\"Original File Name\": \"report %3.pdf\"}, \"Case information\": {\"Case\": \"C\"}}")
                                   .arg(stored, stem)
                                   .arg(index)
                                   .toUtf8();
    return write(folder + '/' + stored, "%PDF-1.7 download")
           && write(folder + '/' + stored + "-summary.json", summary);
}

bool writeTree(const QString &evidenceFolder)
{
    for (int f = 0; f < Folders; ++f) {
        const QString folder = QStringLiteral("%1/part%2").arg(evidenceFolder).arg(f);
        if (!QDir().mkpath(folder))
            return false;
        for (int d = 0; d < DownloadsPerFolder; ++d) {
            if (!writeDownload(folder, f, d))
                return false;
        }
        for (int i = 2 * DownloadsPerFolder; i < FilesPerFolder; ++i) {
            const char *suffix = i % 3 == 0 ? "png" : i % 3 == 1 ? "json" : "bin";
            if (!write(QStringLiteral("%1/file%2.%3").arg(folder).arg(i).arg(suffix),
                       QByteArray(1 + (f * FilesPerFolder + i) % 4096, 'x')))
                return false;
        }
    }
    return true;
}

struct Listing
{
    qint64 ms = -1;
    qint64 longestPauseMs = 0;
    int rows = 0;
};

// One selection of the evidence until its files are listed, the GUI thread
// ticking meanwhile.
Listing listOnce(EvidenceReviewModel &model)
{
    Listing listing;
    QElapsedTimer sinceTick;
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        listing.longestPauseMs = std::max(listing.longestPauseMs, sinceTick.restart());
    });
    QEventLoop loop;
    QObject::connect(&model, &EvidenceReviewModel::loadingChanged, &loop, [&] {
        if (!model.loading())
            loop.quit();
    });
    QElapsedTimer timer;
    timer.start();
    sinceTick.start();
    ticker.start();
    model.selectEvidence(EvidenceId);
    loop.exec();
    listing.ms = timer.elapsed();
    // The pause that ended with the listing counts too.
    listing.longestPauseMs = std::max(listing.longestPauseMs, sinceTick.elapsed());
    listing.rows = int(model.files().size());
    return listing;
}

TimedRun findOf(const QString &folder)
{
    QElapsedTimer timer;
    timer.start();
    const bool ran = runTool(QStringLiteral("find"),
                             {folder, QStringLiteral("-type"), QStringLiteral("f"),
                              QStringLiteral("-printf"), QStringLiteral("%s %p\\n")});
    return {ran ? 0 : -1, timer.elapsed()};
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir temporary;
    const QString acquisition = temporary.filePath(QStringLiteral("A-20261229-120000000UTC"));
    const QString evidenceFolder = acquisition + QStringLiteral("/Evidences/") + EvidenceId;
    out() << "Writing " << Folders * FilesPerFolder << " files ..." << Qt::endl;
    if (!QDir().mkpath(evidenceFolder) || !writeTree(evidenceFolder)) {
        out() << "Cannot write the acquisition" << Qt::endl;
        return 2;
    }
    QObject evidence;
    evidence.setProperty("uid", EvidenceId);
    evidence.setProperty("type", QStringLiteral("Screenshot"));
    EvidenceReviewModel model;
    model.setAcquisition(acquisition, {&evidence}, {});
    const Listing first = listOnce(model);
    findOf(acquisition);
    const Listing ours = listOnce(model);
    const TimedRun theirs = findOf(acquisition);
    if (ours.rows != Folders * FilesPerFolder || theirs.bytes < 0) {
        out() << "A side failed: " << ours.rows << " rows, " << model.lastError() << Qt::endl;
        return 2;
    }
    const double ratio = theirs.ms > 0 ? double(ours.ms) / double(theirs.ms) : 0.0;
    out() << "first listing:   " << first.ms << " ms, longest GUI pause " << first.longestPauseMs
          << " ms" << Qt::endl
          << "listing:         " << ours.ms << " ms, " << ours.rows << " rows, longest GUI pause "
          << ours.longestPauseMs << " ms (target " << TargetPauseMs << " ms)" << Qt::endl
          << "find -printf:    " << theirs.ms << " ms" << Qt::endl
          << "ratio:           " << QString::number(ratio, 'f', 2) << "x (target " << TargetRatio
          << "x)" << Qt::endl;
    return ratio <= TargetRatio && ours.longestPauseMs < TargetPauseMs ? 0 : 1;
}
