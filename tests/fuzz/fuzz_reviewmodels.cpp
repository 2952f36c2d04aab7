// The review's cookie and TLS certificate models over any file as their timeline
// artifact, the acquisition timeline over it as each of its three files, its reading of
// one stored evidence record and of a stored time. Whatever the bytes, a model either is
// available with every row paged in and every detail either complete or refused with a
// reason, or is unavailable with a reason; paging ends; the timeline's events are in order
// and its counts add up; a time read is the instant QDateTime reads; and the file is never
// written, not even a journal beside it.
#include "fuzzinput.h"

#include "review/models/acquisitiontimelinemodel.h"
#include "review/models/cookiereviewmodel.h"
#include "review/models/reviewjson.h"
#include "review/models/timelineeventsources.h"
#include "review/models/tlscertificatereviewmodel.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QTemporaryDir>

#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

void checkRecord(const QString &text)
{
    const ReviewJsonRecord record = ReviewJsonRecord::parse(text);
    check(record.valid == record.error.isEmpty());
    if (!record.valid)
        return;
    check(record.indented.endsWith(QLatin1Char('\n')));
    check(ReviewJsonRecord::parse(record.indented).object == record.object);
}

void checkDetail(const QVariantMap &detail)
{
    const QString error = detail.value(QStringLiteral("detailError")).toString();
    if (!detail.value(QStringLiteral("detailAvailable")).toBool()) {
        check(!error.isEmpty());
        return;
    }
    check(error.isEmpty());
    const QString text = detail.value(QStringLiteral("evidenceRecordJson")).toString();
    check(ReviewJsonRecord::parse(text).valid);
    checkRecord(text);
}

// A time the timeline accepts is one QDateTime reads with its offset, at the same instant,
// and its UTC text says that instant.
void checkTime(const QString &text)
{
    qint64 utcMs = 0;
    QString utcText;
    if (!parseUtcTimestamp(text, &utcMs, &utcText))
        return;
    QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!time.isValid())
        time = QDateTime::fromString(text, Qt::ISODate);
    check(time.isValid() && time.timeSpec() != Qt::LocalTime);
    check(time.toMSecsSinceEpoch() == utcMs);
    check(QDateTime::fromString(utcText, Qt::ISODateWithMs).toMSecsSinceEpoch() == utcMs);
}

int coverageCount(const AcquisitionTimelineModel &model, const char *source)
{
    return model.sourceCoverage()
        .value(QLatin1String(source))
        .toMap()
        .value(QStringLiteral("count"))
        .toInt();
}

// The file as the acquisition database and both artifacts at once.
void checkTimeline(const QString &path)
{
    AcquisitionTimelineModel timeline;
    const bool opened = timeline.open(path, path, path);
    check(opened == timeline.isAvailable());
    check(opened || (!timeline.error().isEmpty() && timeline.count() == 0));
    check(timeline.count()
          == coverageCount(timeline, "evidence") + coverageCount(timeline, "video")
                 + coverageCount(timeline, "cookie") + coverageCount(timeline, "certificate"));
    const QVariantList all = timeline.eventsInRange(std::numeric_limits<qint64>::min(),
                                                    std::numeric_limits<qint64>::max());
    check(all.size() == timeline.count());
    qint64 previous = std::numeric_limits<qint64>::min();
    for (int row = 0; row < timeline.count(); ++row) {
        const QVariantMap event = timeline.get(row);
        const qint64 time = event.value(QStringLiteral("timestampUtcMs")).toLongLong();
        check(event.size() == 14 && time >= previous);
        check(time >= timeline.acquisitionStartUtcMs() && time <= timeline.acquisitionEndUtcMs());
        check(timeline.eventByStableId(event.value(QStringLiteral("stableId")).toString())
              != nullptr);
        previous = time;
    }
    timeline.close();
    check(QSqlDatabase::connectionNames().isEmpty());
}

// Pages every row in; a page that adds no row and leaves the model available would page
// for ever.
template <typename Model, typename Error>
void checkModel(Model &model, const QString &path, Error error)
{
    const bool opened = model.openDatabase(path);
    check(opened == model.available());
    while (model.available() && model.canFetchMore(QModelIndex())) {
        const int before = model.count();
        model.fetchMore(QModelIndex());
        check(model.count() > before || !model.available());
    }
    check(model.available() || !(model.*error)().isEmpty());
    check(model.count() <= model.filteredTotalCount() || !model.available());
    check(model.filteredTotalCount() <= model.totalCount());
    if (model.available())
        check(model.count() == model.filteredTotalCount());
    for (int row = 0; row < model.count(); ++row)
        checkDetail(model.get(row));
    model.closeDatabase();
}

QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    check(dir.isValid());
    static const bool recording = [] {
        QFile video(dir.filePath(QStringLiteral("A-Video.mp4")));
        return video.open(QIODevice::WriteOnly) && video.write("v", 1) == 1;
    }();
    check(recording);
    return dir;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzInput::silenceLogs();
    // The SQLite driver is a plugin, found through the application; never
    // destroyed, since the SQL module's own clean-up at exit needs it.
    new QCoreApplication(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = FuzzInput::bytes(data, size);
    for (const QByteArray &part : FuzzInput::parts(data, size)) {
        checkRecord(QString::fromUtf8(part));
        checkTime(QString::fromUtf8(part));
    }

    // Named as an acquisition database, beside a recording, so that the timeline maps it.
    const QString path = folder().filePath(QStringLiteral("A-DB.sqlite"));
    QFile file(path);
    check(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    check(file.write(bytes) == bytes.size());
    file.close();

    {
        CookieReviewModel cookies;
        checkModel(cookies, path, &CookieReviewModel::errorString);
        TlsCertificateReviewModel certificates;
        checkModel(certificates, path, &TlsCertificateReviewModel::error);
        checkTimeline(path);
    }

    check(file.open(QIODevice::ReadOnly));
    check(file.readAll() == bytes);
    file.close();
    check(QDir(folder().path()).entryList(QDir::Files | QDir::Hidden, QDir::Name)
          == (QStringList{QStringLiteral("A-DB.sqlite"), QStringLiteral("A-Video.mp4")}));
    return 0;
}
