// The live TLS certificate panel's cost: 5,000 observations of chains openssl made, on four
// endpoints of three hosts in both profiles, through the real recorder at its 2,000-row
// limit, handed over in slices from the event loop as finished loads would be, once with the
// panel shown, following and filtered by a search, and once with it hidden, same run. It
// reports the time until the recorder has recorded them all and the GUI thread's longest gap
// (targets: the shown run within 2x of the hidden one, no gap over 50 ms).
// Exit code 0 when the targets are met, 1 when one is missed, 2 when the run could not be made.

#include "benchtools.h"

#include "qmlmodels/sortfilterproxymodel.h"

#include "livepanelwindow.h"
#include "signalwait.h"
#include "tickgapwatch.h"
#include "tlspanelhost.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTimer>

#include <memory>

namespace {

constexpr int Observations = 5000;
constexpr int Slice = 5;
constexpr qint64 TargetGapMs = 50;
constexpr double TargetRatio = 2;
constexpr int SlowMs = 600000;

struct Endpoint
{
    const char *url;
    const char *chain;
};

const Endpoint Endpoints[] = {{"https://a.localhost:8443/page", "alpha"},
                              {"https://a.localhost:9443/page", "alphaNew"},
                              {"https://sub.a.localhost/page", "sub"},
                              {"https://b.localhost/page", "beta"}};

void observeInSlices(TlsPanelHost *host, int first, int *refused)
{
    for (int i = first; i < std::min(first + Slice, Observations); ++i) {
        const Endpoint &endpoint = Endpoints[i % 4];
        // Every eighth load of an endpoint shows the other chain: a CHANGED row.
        const bool other = i % 32 >= 28;
        const QString chain = QString::fromLatin1(other ? Endpoints[(i + 1) % 4].chain
                                                        : endpoint.chain);
        if (!host->observe(i % 2 ? QStringLiteral("split") : QStringLiteral("main"),
                           QString::fromLatin1(endpoint.url), chain))
            ++*refused;
    }
    if (first + Slice < Observations)
        QTimer::singleShot(0, host, [=] { observeInSlices(host, first + Slice, refused); });
}

struct BurstResult
{
    bool ran = false;
    qint64 elapsedMs = 0;
    qint64 longestGapMs = 0;
    QString description;
};

BurstResult burst(bool shown)
{
    BurstResult result;
    TlsPanelHost host;
    if (!host.start())
        return result;
    QObject *recorder = host.recorder();
    QQmlEngine engine;
    const std::unique_ptr<QQuickWindow> window = showLivePanel(
        engine, "TlsCertificateTimeline", 1280, recorder, QStringLiteral("a.localhost"), shown);
    if (!window)
        return result;
    const quint64 before = recorder->property("totalObservationCount").toULongLong();
    int refused = 0;
    TickGapWatch watch(1);
    QElapsedTimer phase;
    watch.start();
    phase.start();
    watch.noteProgress(shown ? QStringLiteral("panel shown") : QStringLiteral("panel hidden"));
    observeInSlices(&host, 0, &refused);
    const bool seen = SignalWait::polling(
        [&] {
            return recorder->property("totalObservationCount").toULongLong() - before
                       + quint64(refused)
                   >= quint64(Observations);
        },
        SlowMs, 1);
    result.elapsedMs = phase.elapsed();
    watch.stop();
    const auto *model = qobject_cast<QAbstractItemModel *>(recorder);
    const int inView = livePanelOf(*window)->property("filteredCount").toInt();
    out() << (shown ? "shown" : "hidden") << ": " << model->rowCount() << " rows kept, "
          << inView << " in view, " << refused << " refused\n";
    result.ran = seen && refused == 0 && model->rowCount() == 2000;
    result.longestGapMs = watch.longestGapMs();
    result.description = watch.describe(watch.longestGapNotDuringStall());
    QMetaObject::invokeMethod(recorder, "finalize");
    return result;
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    SortFilterProxyModel::registerQmlTypes();
    const BurstResult hidden = burst(false);
    const BurstResult shown = burst(true);
    const double ratio =
        hidden.elapsedMs > 0 ? double(shown.elapsedMs) / double(hidden.elapsedMs) : 0;
    out() << qSetRealNumberPrecision(3) << "\n"
          << "| measurement                       | result   | target     |\n"
          << "| 5,000 observations, panel hidden  | " << hidden.elapsedMs << " ms | |\n"
          << "| 5,000 observations, panel shown   | " << shown.elapsedMs << " ms | |\n"
          << "| shown / hidden                    | " << ratio << "x | within " << TargetRatio
          << "x |\n"
          << "| longest GUI gap, panel hidden     | " << hidden.longestGapMs << " ms | under "
          << TargetGapMs << " ms |\n"
          << "| longest GUI gap, panel shown      | " << shown.longestGapMs << " ms | under "
          << TargetGapMs << " ms |\n"
          << "longest gap, panel shown: " << shown.description << '\n';
    if (!hidden.ran || !shown.ran) {
        out() << "run incomplete\n";
        return 2;
    }
    const bool met = ratio <= TargetRatio && hidden.longestGapMs < TargetGapMs
                     && shown.longestGapMs < TargetGapMs;
    out() << (met ? "targets met" : "target NOT met") << '\n';
    return met ? 0 : 1;
}
