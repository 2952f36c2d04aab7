#include "sqlitebaseline.h"

#include "benchtools.h"

#include <QElapsedTimer>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

constexpr double MinimumRunMs = 250;
constexpr int MaximumRepeats = 200;

} // namespace

std::optional<QByteArray> sqlite3(const QString &path, const QString &script, bool write)
{
    QProcess process;
    QStringList arguments{QStringLiteral("-batch"), QStringLiteral("-bail")};
    if (!write)
        arguments << QStringLiteral("-readonly");
    process.start(QStringLiteral("sqlite3"), arguments << path);
    process.write(script.toUtf8());
    process.closeWriteChannel();
    const bool finished = process.waitForFinished(-1);
    const QByteArray errors = process.readAllStandardError();
    if (!finished || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0
        || !errors.isEmpty()) {
        out() << "sqlite3: " << errors << Qt::endl;
        return std::nullopt;
    }
    return process.readAllStandardOutput();
}

bool multiplyTimelineRecords(const QString &path, const QString &recordType, int copies)
{
    const std::optional<QByteArray> names =
        sqlite3(path, QStringLiteral("SELECT name FROM pragma_table_info('timeline_records');"));
    if (!names)
        return false;
    const QStringList columns =
        QString::fromUtf8(*names).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QStringList values = columns;
    values.replaceInStrings(QRegularExpression(QStringLiteral("^sequence$")),
                            QStringLiteral("sequence + k.i * 1000000"));
    // Unsynced: the copies are made to be read, not kept.
    const QString script =
        QStringLiteral("PRAGMA synchronous = OFF;\n"
                       "CREATE TEMP TABLE seed AS SELECT * FROM timeline_records "
                       "WHERE record_type = '%1';\n"
                       "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k "
                       "WHERE i < %2) "
                       "INSERT INTO timeline_records (%3) SELECT %4 FROM temp.seed, k;\n")
            .arg(recordType)
            .arg(copies)
            .arg(columns.join(QLatin1Char(',')), values.join(QLatin1Char(',')));
    return !columns.isEmpty() && sqlite3(path, script, true);
}

std::optional<QStringList> multiplyEvidenceRows(const QString &database, int copies)
{
    const std::optional<QByteArray> names =
        sqlite3(database, QStringLiteral("SELECT name FROM pragma_table_info('Evidence');"));
    if (!names)
        return std::nullopt;
    const QStringList columns =
        QString::fromUtf8(*names).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QString suffix = QStringLiteral("printf('-%05d', k.i)");
    const QHash<QString, QString> changed{
        {QStringLiteral("ID"), QStringLiteral("NULL")},
        {QStringLiteral("Evidence_ID"), QStringLiteral("Evidence_ID || ") + suffix},
        {QStringLiteral("FilePath"),
         QStringLiteral("replace(FilePath, Evidence_ID, Evidence_ID || %1)").arg(suffix)},
        {QStringLiteral("TimeStamp_UTC"), QStringLiteral("TimeStamp_UTC + k.i * 100")}};
    QStringList values;
    for (const QString &column : columns)
        values << changed.value(column, column);
    // Unsynced: the copies are made to be read, not kept.
    const QString script =
        QStringLiteral("PRAGMA synchronous = OFF;\n"
                       "CREATE TEMP TABLE seed AS SELECT * FROM Evidence;\n"
                       "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k "
                       "WHERE i < %1) "
                       "INSERT INTO Evidence (%2) SELECT %3 FROM temp.seed, k;\n"
                       "SELECT FilePath FROM Evidence "
                       "WHERE ID > (SELECT max(ID) FROM temp.seed);\n")
            .arg(copies)
            .arg(columns.join(QLatin1Char(',')), values.join(QLatin1Char(',')));
    const std::optional<QByteArray> paths = columns.isEmpty() ? std::nullopt
                                                              : sqlite3(database, script, true);
    if (!paths)
        return std::nullopt;
    return QString::fromUtf8(*paths).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

double medianMs(int rounds, const std::function<void()> &prepare, const std::function<void()> &run)
{
    QList<double> times;
    for (int round = 0; round < rounds; ++round) {
        prepare();
        QElapsedTimer timer;
        timer.start();
        run();
        times.append(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times.at(times.size() / 2);
}

QString Statements::script(int repeats) const
{
    QString text = parameters.join(QLatin1Char('\n')) + QStringLiteral("\n.output /dev/null\n");
    for (int i = 0; i < repeats; ++i)
        text += statements.join(QStringLiteral(";\n")) + QStringLiteral(";\n");
    return text;
}

std::optional<Baseline> sqlite3Baseline(int rounds, const QString &path, const Statements &run,
                                        const QString &probe)
{
    const Statements schemaOnly{run.parameters, {probe}};
    bool ok = true;
    const auto timed = [&](const QString &script) {
        return medianMs(
            rounds, [] {}, [&] { ok &= bool(sqlite3(path, script)); });
    };
    const double start = timed(schemaOnly.script(1));
    const double once = timed(run.script(1));
    // Short statements run often enough in one process that its start-up does not swamp them.
    const double alone = std::max(0.01, once - start);
    const int repeats = std::clamp(int(std::ceil(MinimumRunMs / alone)), 1, MaximumRepeats);
    const double repeated = repeats == 1 ? once : timed(run.script(repeats));
    if (!ok)
        return std::nullopt;
    return Baseline{std::max(0.001, (repeated - start) / repeats), once};
}
