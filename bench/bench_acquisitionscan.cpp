// The acquisition information model's evidence scan against `du -sb`, on the same folder: a
// real acquisition database of 1,000 evidence records and 100,000 small files in their
// 1,000 evidence folders, as the information panel's refresh reads them.
//   bench_acquisitionscan
// Each side runs twice on a warm cache and the second run counts. Exit code 0 when the scan
// takes at most 2 times as long as du.

#include "benchtools.h"

#include "dubaseline.h"
#include "sqlite3program.h"

#include "database/acquisitiondatabase.h"
#include "review/acquisitioninfo/acquisitioninformationmodel.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

namespace {

constexpr int EvidenceCount = 1000;
constexpr int FilesPerEvidence = 100;
constexpr double TargetRatio = 2.0;
const QString AcquisitionId = QStringLiteral("A-20261229-120000000UTC");

QString evidenceId(int i)
{
    return QStringLiteral("E-20261229-12%1UTC").arg(i, 7, 10, QLatin1Char('0'));
}

// In batches: one command line argument holds at most 128 KiB.
bool createDatabase(const QString &path)
{
    if (!AcquisitionDatabase::create(path, AcquisitionId, 0, false)->isReady())
        return false;
    constexpr int Batch = 100;
    for (int first = 0; first < EvidenceCount; first += Batch) {
        QStringList inserts;
        for (int i = first; i < first + Batch; ++i)
            inserts << QStringLiteral("INSERT INTO Evidence (Evidence_ID, Type, Acquisition_ID, "
                                      "TimeStamp_UTC) VALUES ('%1', 'Screenshot', '%2', '%3');")
                           .arg(evidenceId(i), AcquisitionId, QString::number(i));
        bool ok = false;
        runSqlite3(path, inserts.join(QLatin1Char('\n')), &ok, false);
        if (!ok)
            return false;
    }
    return true;
}

// Each evidence folder holds files of 1 to 4096 bytes.
bool createFiles(const QString &evidenceRoot)
{
    for (int i = 0; i < EvidenceCount; ++i) {
        const QString folder = QStringLiteral("%1/%2").arg(evidenceRoot, evidenceId(i));
        if (!QDir().mkpath(folder))
            return false;
        for (int j = 0; j < FilesPerEvidence; ++j) {
            QFile file(QStringLiteral("%1/file%2.bin").arg(folder).arg(j));
            const int size = 1 + ((i * FilesPerEvidence + j) * 7919) % 4096;
            if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray(size, 'x')) != size)
                return false;
        }
    }
    return true;
}

TimedRun scan(const QString &folder, const QString &evidenceRoot, const QString &database,
              int *rows)
{
    QElapsedTimer timer;
    timer.start();
    const auto result =
        AcquisitionInformationModel::scanAcquisition(AcquisitionId, folder, evidenceRoot, database);
    *rows = int(result.rows.size());
    return {result.storageMetricsReady && result.error.isEmpty() ? result.totalBytes : -1,
            timer.elapsed()};
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir temporary;
    const QString folder = temporary.filePath(AcquisitionId);
    const QString evidenceRoot = folder + QStringLiteral("/Evidences");
    const QString database = folder + QLatin1Char('/') + AcquisitionId + "-DB.sqlite";
    out() << "Writing " << EvidenceCount * FilesPerEvidence << " files ..." << Qt::endl;
    if (!QDir().mkpath(folder) || !createDatabase(database) || !createFiles(evidenceRoot)) {
        out() << "Cannot write the acquisition" << Qt::endl;
        return 2;
    }
    int rows = 0;
    scan(folder, evidenceRoot, database, &rows);
    duOf(folder);
    const TimedRun ours = scan(folder, evidenceRoot, database, &rows);
    const TimedRun theirs = duOf(folder);
    if (ours.bytes < 0 || theirs.bytes < 0 || rows != EvidenceCount) {
        out() << "A side failed" << Qt::endl;
        return 2;
    }
    const double ratio = theirs.ms > 0 ? double(ours.ms) / double(theirs.ms) : 0.0;
    out() << "scanAcquisition: " << ours.ms << " ms, " << ours.bytes << " bytes, " << rows
          << " evidence" << Qt::endl
          << "du -sb:          " << theirs.ms << " ms, " << theirs.bytes << " bytes" << Qt::endl
          << "ratio:           " << QString::number(ratio, 'f', 2) << "x (target " << TargetRatio
          << "x)" << Qt::endl;
    return ratio <= TargetRatio ? 0 : 1;
}
