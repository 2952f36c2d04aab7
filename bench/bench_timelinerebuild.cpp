// The acquisition timeline screen's rebuild of its window beside the same window query from
// QML alone, same run:
//   bench_timelinerebuild [rounds]   (default 7; the median of the rounds counts)
// The acquisition database is written by the real database layer (100 screenshots one
// millisecond apart, the recording's start and end) and multiplied with sqlite3 to 100,000
// evidence rows, one a millisecond; the copies' files are not written, the rebuild never
// reads them. The real timeline model opens it and the real screen
// (qrc:/AcquisitionTimeline.qml) shows it in a window of its own. For windows of 2,000, 20,000
// and 100,000 events, timed in turns each round after an untimed rebuild of the window, each
// step run once untimed and the script's garbage collected before it:
// - the query: eventsInRange of the window called from QML, its length taken and nothing else;
// - the query read: the same with every event of the list read once, so that each map becomes
//   a script object, which every use of the list costs;
// - the rebuild: the screen's rebuildView on that window, clusters and ticks published.
// Goal: the rebuild within 1.5 times the query. The event count at which one rebuild (one drag
// step) takes 50 ms is interpolated from the figures and measured. Exit code 0 when the goal is
// met for every window, 2 when it is not, 1 when the run could not be made.

#include "benchtools.h"
#include "sqlitebaseline.h"

#include "process/startup/mediabackend.h"
#include "review/models/acquisitiontimelinemodel.h"

#include "reviewacquisition.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

namespace {

constexpr int Seeds = 100;
constexpr int Copies = 999;
constexpr qint64 T0 = 1767225600000; // 2026-01-01T00:00:00Z
constexpr double Goal = 1.5;
constexpr double DragStepMs = 50;
const QList<int> WindowEvents{2000, 20000, 100000};

bool fail(const QString &why)
{
    out() << "failed: " << why << Qt::endl;
    return false;
}

// The seeds through the real database layer, then multiplied: event i at T0 + i ms.
std::optional<QString> writeAcquisition(const QString &folder)
{
    ReviewAcquisition acquisition(folder, QStringLiteral("C1"), QStringLiteral("A1"));
    for (int i = 0; i < Seeds; ++i) {
        const QString id = QStringLiteral("E%1").arg(i, 3, 10, QLatin1Char('0'));
        if (acquisition.addFile(id, QStringLiteral("shot.png"), "png").isEmpty()) {
            fail(QStringLiteral("the seed files could not be written"));
            return std::nullopt;
        }
        acquisition.addRecord({id,
                               QStringLiteral("Screenshot"),
                               {},
                               QStringLiteral("Evidences/%1/shot.png").arg(id),
                               QStringLiteral("https://bench.test/%1").arg(i),
                               T0 + i});
    }
    acquisition.addCustodyEvent(T0 - 1000, QStringLiteral("Recording Started"));
    acquisition.addCustodyEvent(T0 + Seeds * (Copies + 1) + 1000,
                                QStringLiteral("Recording Ended"));
    const QString database =
        acquisition.path(acquisition.session.acquisitionId() + QStringLiteral("-DB.sqlite"));
    if (!acquisition.writeDatabase(database, {}) || !multiplyEvidenceRows(database, Copies)) {
        fail(QStringLiteral("the acquisition database could not be written"));
        return std::nullopt;
    }
    return database;
}

// The query from QML and nothing more, alone and with every event read once.
const QByteArray QueryDocument = R"(
import QtQml
QtObject {
    property var timelineModel: null
    function query(start, end) {
        return timelineModel.eventsInRange(start, end).length
    }
    function queryRead(start, end) {
        const events = timelineModel.eventsInRange(start, end)
        let read = 0
        for (let i = 0; i < events.length; ++i)
            read += events[i] ? 1 : 0
        return read
    }
}
)";

struct Figures
{
    QList<double> query;
    QList<double> queryRead;
    QList<double> rebuild;
};

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

class RebuildBench
{
public:
    RebuildBench(QQuickView &view, QObject &query)
        : m_view(view)
        , m_screen(view.rootObject())
        , m_query(query)
    {
    }

    // The window of the first `events` events; false when the query or the screen does not
    // hold that many.
    bool check(int events)
    {
        const int queried = call("query", events);
        showWindow(events);
        rebuild();
        int shown = 0;
        for (const QVariant &cluster : m_screen->property("displayClusters").toList())
            shown += cluster.toMap().value(QStringLiteral("events")).toList().size();
        if (queried == events && shown == events)
            return true;
        return fail(QStringLiteral("a window of %1 events gave %2 from the query and %3 shown")
                        .arg(events)
                        .arg(queried)
                        .arg(shown));
    }

    void round(int events, Figures *figures)
    {
        // The screen lets go of the previous window's clusters, so that collecting them does
        // not fall to this window's first step.
        showWindow(events);
        rebuild();
        figures->query.append(timedCall("query", events));
        figures->queryRead.append(timedCall("queryRead", events));
        showWindow(events);
        figures->rebuild.append(timed([this] { rebuild(); }));
    }

private:
    void showWindow(int events)
    {
        m_screen->setProperty("visibleStartMs", double(T0));
        m_screen->setProperty("visibleEndMs", double(T0 + events - 1));
        // Whatever the change deferred runs before the clock starts.
        QCoreApplication::processEvents();
    }

    void rebuild() { QMetaObject::invokeMethod(m_screen, "rebuildView"); }

    // The function's count of the first `events` events.
    int call(const char *function, int events)
    {
        QVariant result;
        QMetaObject::invokeMethod(&m_query, function, Q_RETURN_ARG(QVariant, result),
                                  Q_ARG(QVariant, T0), Q_ARG(QVariant, T0 + events - 1));
        return result.toInt();
    }

    double timedCall(const char *function, int events)
    {
        return timed([&] { call(function, events); });
    }

    // Once untimed first, so that the script's heap has grown to what the step needs, and
    // collected, so that no collection of an earlier step's garbage falls into it.
    double timed(const std::function<void()> &run)
    {
        run();
        m_view.engine()->collectGarbage();
        QElapsedTimer timer;
        timer.start();
        run();
        return double(timer.nsecsElapsed()) / 1e6;
    }

    QQuickView &m_view;
    QQuickItem *m_screen;
    QObject &m_query;
};

QString ms(double value)
{
    return QString::number(value, 'f', 1);
}

// Where the line through the two figures bracketing the limit crosses it; beyond the
// figures, the line through the last two.
int eventsAt(double limitMs, const QList<double> &rebuildMs)
{
    qsizetype upper = 1;
    while (upper + 1 < rebuildMs.size() && rebuildMs.at(upper) < limitMs)
        ++upper;
    const double slope = (rebuildMs.at(upper) - rebuildMs.at(upper - 1))
                         / (WindowEvents.at(upper) - WindowEvents.at(upper - 1));
    if (!(slope > 0))
        return 0;
    return int(WindowEvents.at(upper - 1) + (limitMs - rebuildMs.at(upper - 1)) / slope);
}

} // namespace

int main(int argc, char *argv[])
{
    // The screen's video players on the program's media back end.
    MediaBackend::choose();
    QGuiApplication app(argc, argv);
    const int given = QCoreApplication::arguments().value(1).toInt();
    const int rounds = given > 0 ? given : 7;
    QTemporaryDir folder;
    if (!folder.isValid() || !hasRoom(folder.path(), 256))
        return 1;
    const std::optional<QString> database = writeAcquisition(folder.path());
    if (!database)
        return 1;
    AcquisitionTimelineModel model;
    if (!model.open(*database, {}, {})) {
        fail(QStringLiteral("the timeline did not open: ") + model.error());
        return 1;
    }
    out() << "timeline: " << model.count() << " events" << Qt::endl;

    QQuickView view;
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.resize(1280, 300);
    view.setSource(QUrl(QStringLiteral("qrc:/AcquisitionTimeline.qml")));
    QQmlComponent queryComponent(view.engine());
    queryComponent.setData(QueryDocument, QUrl(QStringLiteral("query.qml")));
    const std::unique_ptr<QObject> query(queryComponent.create());
    if (view.status() != QQuickView::Ready || !query) {
        out() << "the screen or the query document did not load" << Qt::endl;
        for (const QQmlError &error : view.errors() + queryComponent.errors())
            out() << error.toString() << Qt::endl;
        return 1;
    }
    view.rootObject()->setProperty("timelineModel", QVariant::fromValue<QObject *>(&model));
    query->setProperty("timelineModel", QVariant::fromValue<QObject *>(&model));
    view.show();
    if (!QTest::qWaitForWindowExposed(&view)) {
        fail(QStringLiteral("the window was not shown"));
        return 1;
    }
    QCoreApplication::processEvents();

    RebuildBench bench(view, *query);
    for (const int events : WindowEvents) {
        if (!bench.check(events))
            return 1;
    }
    QList<Figures> figures(WindowEvents.size());
    // The first round warms the script up and does not count.
    for (int round = 0; round <= rounds; ++round) {
        for (qsizetype size = 0; size < WindowEvents.size(); ++size) {
            Figures warming;
            bench.round(WindowEvents.at(size), round > 0 ? &figures[size] : &warming);
        }
    }

    bool met = true;
    QList<double> rebuildMs;
    for (qsizetype size = 0; size < WindowEvents.size(); ++size) {
        const double queryMs = median(figures.at(size).query);
        const double readMs = median(figures.at(size).queryRead);
        const double ownMs = median(figures.at(size).rebuild);
        rebuildMs.append(ownMs);
        const double ratio = ownMs / queryMs;
        met = met && ratio <= Goal;
        out() << WindowEvents.at(size) << " events: query " << ms(queryMs) << " ms, query read "
              << ms(readMs) << " ms, rebuild " << ms(ownMs) << " ms, "
              << QString::number(ratio, 'f', 2) << "x the query"
              << (ratio <= Goal ? "" : "  (over the goal)") << ", "
              << QString::number(ownMs / readMs, 'f', 2) << "x the query read" << Qt::endl;
    }
    const int limit = eventsAt(DragStepMs, rebuildMs);
    if (limit > 1) {
        Figures atLimit;
        for (int round = 0; round < rounds; ++round)
            bench.round(limit, &atLimit);
        out() << "one rebuild reaches " << ms(DragStepMs) << " ms at about " << limit
              << " events (measured there: " << ms(median(atLimit.rebuild)) << " ms)" << Qt::endl;
    }
    return met ? 0 : 2;
}
