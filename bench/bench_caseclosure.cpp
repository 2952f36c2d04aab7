// One case closure through the real controller beside the stock programs
// doing the work a plain packaging needs on the same files, in the same run:
//   bench_caseclosure [MiB] [--no-password]
//     (default 2048 MiB: 20 acquisitions, each a large recording and 100 small
//     files, random bytes; the package has a password unless told otherwise)
// The closure builds the case hash list, the inner archive and its record,
// the case report (a report service of the bench's own), the time-stamp (an
// authority of its own) and the final package with a password. The stock side
// runs `7zz a` (stored ZIP, the same password) and `sha256sum` over the same
// files, before the closure sweeps them. The page cache is warmed before each
// side. Prints each status text's first time, so that the stages show.
// Exit code 1 when the closure takes more than 1.3x the stock side.

#include "benchtools.h"

#include "casedatafolder.h"
#include "casemanagerharness.h"
#include "finalizationservices.h"
#include "recordingwindow.h"
#include "tablerows.h"

#include "controller/quilloncontroller.h"

#include "foundation/systemvars.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>


namespace {

constexpr double TargetRatio = 1.3;
constexpr int Acquisitions = 20;
constexpr int SmallFiles = 100;
const QString CaseId = QStringLiteral("C-20240310-100000000UTC");

QString acquisitionId(int index)
{
    // Eleven o'clock, one minute apart.
    return QStringLiteral("A-20240310-11") + QStringLiteral("%1").arg(index, 2, 10, QLatin1Char('0'))
           + QStringLiteral("00000UTC");
}


// Random bytes, so that no archive is smaller than its files.
bool fillAcquisition(const QString &folder, qint64 mib, QRandomGenerator &generator)
{
    const qint64 total = mib * 1048576;
    const qint64 small = total / 5 / SmallFiles;
    const QString artifacts = folder + QStringLiteral("/Artifacts");
    if (!QDir().mkpath(artifacts)
        || !writeRandomFile(artifacts + QStringLiteral("/recording.mp4"),
                            total - small * SmallFiles, generator))
        return false;
    for (int n = 0; n < SmallFiles; ++n)
        if (!writeRandomFile(artifacts + QStringLiteral("/page%1.html").arg(n), small, generator))
            return false;
    return true;
}


qint64 stockRun(const QString &caseFolder, const QString &scratch, const QString &password)
{
    const QStringList files = filesBelow(caseFolder);
    warmPageCache(files);
    QElapsedTimer clock;
    clock.start();
    QStringList zip{QStringLiteral("a"), QStringLiteral("-tzip"), QStringLiteral("-mx0"),
                    QStringLiteral("-bsp0")};
    if (!password.isEmpty())
        zip << QStringLiteral("-p") + password;
    const bool ok = runTool(QStringLiteral("/usr/bin/7zz"),
                            zip << scratch + QStringLiteral("/stock.zip") << caseFolder)
                    && runTool(QStringLiteral("sha256sum"), files);
    const qint64 elapsed = clock.elapsed();
    QFile::remove(scratch + QStringLiteral("/stock.zip"));
    return ok ? elapsed : -1;
}


} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const qint64 mib = arguments.size() > 1 ? arguments.at(1).toLongLong() : 2048;
    const QString password = arguments.contains(QLatin1String("--no-password"))
                                 ? QString()
                                 : QStringLiteral("bench-password");
    FinalizationServices servers;
    RecordingWindow window;
    CaseManagerHarness::Options options;
    if (!servers.setUp() || !window.install(options))
        return 2;
    CaseManagerHarness harness(options);
    // The case, the inner archive, its staged copy and the package, and the
    // stock ZIP before them, with the closure's own margin.
    if (!harness.prepare() || !hasRoom(harness.folder()->root(), 4 * mib + 1100))
        return 2;
    CaseDataFolder *folder = harness.folder();
    if (!folder->addCase({CaseId, QStringLiteral("EXT"), QStringLiteral("Open"),
                          QStringLiteral("bench"), {}}))
        return 2;
    QRandomGenerator generator(20261231);
    for (int n = 0; n < Acquisitions; ++n) {
        const QString id = acquisitionId(n);
        if (!folder->addAcquisition(CaseId, {id, QStringLiteral("Bench %1").arg(n), 0, 2, 1000})
            || !fillAcquisition(folder->caseFolder(CaseId) + QLatin1Char('/') + id,
                                mib / Acquisitions, generator)) {
            out() << "cannot build acquisition " << id << "\n";
            return 2;
        }
    }
    if (!harness.start())
        return 2;
    SystemVars::GetInstance()->caseReportCreation =
        servers.reports().url(QString::fromLatin1(FinalizationServices::ReportPath));
    const QString caseFolder = folder->caseFolder(CaseId);
    const qint64 stockMs = stockRun(caseFolder, harness.home(), password);

    QuillonController *controller = harness.controller();
    controller->caseChanged(rowOf(controller->caseModel(), "internalId", CaseId));
    QElapsedTimer clock;
    QStringList stages;
    QObject::connect(controller, &QuillonController::statusChanged, controller, [&] {
        static const QRegularExpression percent(QStringLiteral("\\s*\\d+%"));
        const QString stage =
            controller->status().remove(percent).replace(QLatin1Char('\n'), QLatin1Char(' '));
        if (!stages.isEmpty() && stages.last().endsWith(QLatin1String(": ") + stage))
            return;
        stages << QStringLiteral("%1 ms: %2").arg(clock.elapsed()).arg(stage);
    });
    warmPageCache(filesBelow(caseFolder));
    clock.start();
    controller->closeCase(password, false);
    const qint64 closureMs = clock.elapsed();
    if (!QFileInfo(caseFolder + QStringLiteral(".zip")).isFile() || stockMs < 0) {
        out() << "closure failed: " << RecordingWindow::calls(harness).join(QLatin1Char('\n'))
              << " stock " << stockMs << "\n";
        return 2;
    }
    for (const QString &stage : std::as_const(stages))
        out() << "  " << stage << "\n";
    const double ratio = double(closureMs) / double(stockMs);
    out() << "close " << mib << " MiB in " << Acquisitions << " acquisitions"
          << (password.isEmpty() ? " without" : " with") << " a password: " << closureMs
          << " ms; 7zz a + sha256sum " << stockMs << " ms; ratio " << QString::number(ratio, 'f', 2)
          << " (target " << TargetRatio << ")\n";
    return ratio <= TargetRatio ? 0 : 1;
}
