// The review window's evidence browser over an evidence of 5,000 files beside the evidence
// review model's own listing of that evidence, same run:
//   bench_evidencebrowser [rounds]   (default 11; the median of the rounds counts)
// The acquisition is the tests' review acquisition in a temporary folder: the large evidence
// holds 4,900 files of four kinds in 50 folders and 50 downloads with their summaries; a
// small evidence of 3 files, the newest, is the one the panel selects first. The real model
// and the real panel (qrc:/EvidenceBrowserPanel.qml, active, no preview component) fill a
// window of their own. Timed in turns each round, after a round that does not count:
// - the listing: a second model that no panel watches, from selectEvidence of the large
//   evidence until its loading ends;
// - the selection: from the panel's selectEvidenceAt of the large evidence until a frame
//   synchronised after the file list's current row became the panel's selected file has been
//   swapped. The panel's share is the selection less the listing alone of the same round: the
//   panel sorts the files on filesChanged, which the model emits inside its own publication
//   just before its loading ends, so no signal of the model marks where its part ends. Beside
//   it the GUI thread's longest pause during the selection (a 1 ms timer's largest gap) and
//   the time from the end of loading;
// - the re-sorts by SIZE and by FILE: from sortFiles until a frame synchronised after the
//   list shows the same file as its current row, scrolled into view, has been swapped.
// Goal: the panel's share of the selection within the listing's time (1.0x); the re-sorts
// are printed as ratios to the listing. Exit code 0 when the goal is met, 2 when it is not,
// 1 when the run could not be made.

#include "benchtools.h"

#include "review/models/evidencereviewmodel.h"

#include "reviewacquisition.h"
#include "reviewquillonanswers.h"
#include "signalwait.h"
#include "tickgapwatch.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMetaProperty>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <climits>
#include <functional>
#include <optional>

namespace {

constexpr int Folders = 50;
constexpr int PlainFiles = 4900;
constexpr int Downloads = 50;
constexpr int LargeFiles = PlainFiles + 2 * Downloads; // a download and its summary
constexpr int SmallFiles = 3;
constexpr double Goal = 1.0;
constexpr int SlowMs = 120000;
constexpr qint64 T0 = 1798545600000; // 2026-12-29T12:00:00Z
const QString LargeId = QStringLiteral("E-20261229-120000000UTC");
const QString SmallId = QStringLiteral("E-20261229-120500000UTC");

bool fail(const QString &why)
{
    out() << "failed: " << why << Qt::endl;
    return false;
}

// When the window has drawn a state: a frame whose scene graph was synchronised after the
// state was reached, and then swapped. The scene graph synchronises while the GUI thread
// waits for it, so a sync counted after the condition was seen holds what it saw. The render
// thread only counts, stamps and posts; the watch must outlive the window's render loop.
class DrawnWatch : public QObject
{
    Q_OBJECT

public:
    explicit DrawnWatch(const QElapsedTimer &clock)
        : m_clock(clock)
    {
    }

    void attach(QQuickWindow *window)
    {
        m_window = window;
        connect(
            window, &QQuickWindow::afterSynchronizing, this, [this] { ++m_syncs; },
            Qt::DirectConnection);
        connect(window, &QQuickWindow::frameSwapped, this, &DrawnWatch::swapped,
                Qt::DirectConnection);
    }

    // Each change of the object's property asks the condition again.
    bool watch(QObject *object, const char *property)
    {
        const QMetaObject *type = object->metaObject();
        const QMetaProperty watched = type->property(type->indexOfProperty(property));
        return watched.hasNotifySignal()
               && connect(object, watched.notifySignal(), this,
                          metaObject()->method(metaObject()->indexOfSlot("check()")));
    }

    // The clock's nanoseconds at the swap of the first frame that shows the condition holding;
    // no value on time-out.
    std::optional<qint64> waitDrawn(const std::function<bool()> &condition)
    {
        QEventLoop loop;
        m_condition = condition;
        m_loop = &loop;
        restart();
        QTimer::singleShot(SlowMs, &loop, &QEventLoop::quit);
        check();
        if (!m_drawn)
            loop.exec();
        m_loop = nullptr;
        m_condition = nullptr;
        return m_drawn ? std::optional<qint64>(m_swappedNs.load()) : std::nullopt;
    }

public slots:
    void check()
    {
        if (!m_loop || m_drawn)
            return;
        if (!m_condition()) {
            restart();
            return;
        }
        if (m_after.load() == INT_MAX) {
            m_after = m_syncs.load();
            m_window->update();
        } else if (m_swappedNs.load() >= 0) {
            m_drawn = true;
            m_loop->quit();
        }
    }

private:
    // Every frame asks again too: a list lays its rows out while polishing, unannounced.
    void swapped()
    {
        qint64 none = -1;
        if (m_syncs.load() > m_after.load())
            m_swappedNs.compare_exchange_strong(none, m_clock.nsecsElapsed());
        QMetaObject::invokeMethod(this, &DrawnWatch::check, Qt::QueuedConnection);
    }

    void restart()
    {
        m_drawn = false;
        m_after = INT_MAX;
        m_swappedNs = -1;
    }

    const QElapsedTimer &m_clock;
    QQuickWindow *m_window = nullptr;
    std::atomic<int> m_syncs{0};
    std::atomic<int> m_after{INT_MAX}; // frames synchronised after this count show the state
    std::atomic<qint64> m_swappedNs{-1};
    std::function<bool()> m_condition;
    QEventLoop *m_loop = nullptr;
    bool m_drawn = false;
};

// The large evidence's files: four kinds in turns (data, page, source, shot), 1 B to 4 KiB,
// and downloads, whose display names begin with their download time and so come first by
// name; the first image by name lies in the middle of the list, the same one elsewhere by size.
bool writeAcquisition(ReviewAcquisition &acquisition)
{
    static const char *const Kinds[][2] = {
        {"data", "bin"}, {"page", "pdf"}, {"source", "html"}, {"shot", "png"}};
    for (int i = 0; i < PlainFiles; ++i) {
        const auto &[stem, suffix] = Kinds[i % 4];
        const QString name = QStringLiteral("part-%1/%2-%3.%4")
                                 .arg(i % Folders, 2, 10, QLatin1Char('0'))
                                 .arg(QLatin1String(stem))
                                 .arg(i, 4, 10, QLatin1Char('0'))
                                 .arg(QLatin1String(suffix));
        if (acquisition.addFile(LargeId, name, QByteArray(1 + (i * 7919) % 4096, 'x')).isEmpty())
            return fail(QStringLiteral("the large evidence's files could not be written"));
    }
    for (int i = 0; i < Downloads; ++i) {
        if (acquisition.addDownload(LargeId, QStringLiteral("report %1.pdf").arg(i), "%PDF-1.7")
                .isEmpty())
            return fail(QStringLiteral("the downloads could not be written"));
    }
    for (const char *name : {"shot.png", "page.pdf", "source.html"}) {
        if (acquisition.addFile(SmallId, QLatin1String(name), "small").isEmpty())
            return fail(QStringLiteral("the small evidence's files could not be written"));
    }
    acquisition.addRecord({LargeId,
                           QStringLiteral("Screenshot"),
                           {},
                           QStringLiteral("Evidences/%1/part-03/shot-0003.png").arg(LargeId),
                           QStringLiteral("https://bench.test/large"),
                           T0});
    acquisition.addRecord({SmallId,
                           QStringLiteral("Screenshot"),
                           {},
                           QStringLiteral("Evidences/%1/shot.png").arg(SmallId),
                           QStringLiteral("https://bench.test/small"),
                           T0 + 300000});
    return true;
}

// The model alone: select, then wait for its listing to end.
bool listed(EvidenceReviewModel &model, const QString &id, int files)
{
    model.selectEvidence(id);
    return SignalWait::until(
               &model, &EvidenceReviewModel::loadingChanged, [&] { return !model.loading(); },
               SlowMs)
           && model.files().size() == files;
}

struct Figures
{
    QList<double> values;

    double median() const
    {
        QList<double> sorted = values;
        std::sort(sorted.begin(), sorted.end());
        return sorted.isEmpty() ? 0 : sorted.at(sorted.size() / 2);
    }
    // "median ms (lowest-highest)"; values is not empty.
    QString text() const
    {
        const auto [low, high] = std::minmax_element(values.cbegin(), values.cend());
        return QStringLiteral("%1 ms (%2-%3)")
            .arg(QString::number(median(), 'f', 1), QString::number(*low, 'f', 1),
                 QString::number(*high, 'f', 1));
    }
};

// Each round's times in milliseconds.
struct Timings
{
    Figures listing;      // the model alone
    Figures selection;    // through the panel, until the selected row was drawn
    Figures share;        // the selection less the listing of the same round
    Figures pause;        // the GUI thread's longest during the selection
    Figures afterLoading; // from the end of the model's loading to the selected row drawn
    Figures bySize;
    Figures byName;
};

double msBetween(qint64 fromNs, qint64 toNs)
{
    return double(toNs - fromNs) / 1e6;
}

// The panel in its window over the model, with the clock's stamp of the end of its loading.
class PanelBench
{
public:
    PanelBench(QQuickView &view, EvidenceReviewModel &model, DrawnWatch &watch,
               const QElapsedTimer &clock)
        : m_view(view)
        , m_model(model)
        , m_watch(watch)
        , m_clock(clock)
    {
    }

    bool start()
    {
        QObject::connect(&m_model, &EvidenceReviewModel::loadingChanged, [this] {
            if (!m_model.loading())
                m_loadedNs = m_clock.nsecsElapsed();
        });
        m_panel = m_view.rootObject();
        m_list = m_panel
                     ? m_panel->findChild<QQuickItem *>(QStringLiteral("evidenceBrowserFileList"))
                     : nullptr;
        if (!m_panel || !m_list)
            return fail(QStringLiteral("the panel or its file list was not made"));
        for (const char *property : {"selectedFileIndex", "selectedFileKey", "visibleFiles",
                                     "fileSortColumn", "fileSortAscending"}) {
            if (!m_watch.watch(m_panel, property))
                return fail(QStringLiteral("the panel has no %1").arg(QLatin1String(property)));
        }
        for (const char *property : {"currentIndex", "count", "contentY"}) {
            if (!m_watch.watch(m_list, property))
                return fail(QStringLiteral("the list has no %1").arg(QLatin1String(property)));
        }
        m_panel->setProperty("reviewModel", QVariant::fromValue<QObject *>(&m_model));
        m_panel->setProperty("active", true);
        // The panel selects the newest evidence, the small one, by itself.
        return waitSelected(SmallId, SmallFiles).has_value()
               || fail(QStringLiteral("the small evidence was not drawn selected"));
    }

    // One selection of the large evidence from the small one, and the two re-sorts; after the
    // listing alone of the same round.
    bool round(Timings *timings)
    {
        if (!select(SmallId, SmallFiles))
            return fail(QStringLiteral("the small evidence was not drawn selected"));
        m_loadedNs = -1;
        TickGapWatch pauses(1);
        pauses.start();
        const qint64 startNs = m_clock.nsecsElapsed();
        const std::optional<qint64> drawnNs = select(LargeId, LargeFiles);
        pauses.stop();
        if (!drawnNs || m_loadedNs < 0)
            return fail(QStringLiteral("the large evidence was not drawn selected"));
        const double selectionMs = msBetween(startNs, *drawnNs);
        timings->selection.values.append(selectionMs);
        timings->share.values.append(selectionMs - timings->listing.values.last());
        timings->pause.values.append(double(pauses.longestGapMs()));
        timings->afterLoading.values.append(msBetween(m_loadedNs, *drawnNs));
        const QString key = m_panel->property("selectedFileKey").toString();
        const int byNameRow = selectedRow();
        const std::optional<double> sizeMs = resorted(QStringLiteral("sizeBytes"), key);
        const int bySizeRow = selectedRow();
        const std::optional<double> nameMs = resorted(QStringLiteral("name"), key);
        if (!sizeMs || !nameMs)
            return fail(
                QStringLiteral("a re-sorted list was not drawn with %1 selected").arg(key));
        timings->bySize.values.append(*sizeMs);
        timings->byName.values.append(*nameMs);
        m_selection = QStringLiteral("%1, row %2 by name and %3 by size")
                          .arg(QFileInfo(key).fileName())
                          .arg(byNameRow)
                          .arg(bySizeRow);
        return true;
    }

    QString selection() const { return m_selection; }

private:
    int selectedRow() const { return m_panel->property("selectedFileIndex").toInt(); }

    // The evidence's row asked for through the panel; the swap that showed its file selected.
    std::optional<qint64> select(const QString &id, int files)
    {
        QVariant row;
        if (!QMetaObject::invokeMethod(m_panel, "evidenceIndex", Q_RETURN_ARG(QVariant, row),
                                       Q_ARG(QVariant, id))
            || !QMetaObject::invokeMethod(m_panel, "selectEvidenceAt", Q_ARG(QVariant, row)))
            return std::nullopt;
        return waitSelected(id, files);
    }

    std::optional<qint64> waitSelected(const QString &id, int files)
    {
        return m_watch.waitDrawn([this, id, files] {
            return m_model.selectedEvidenceId() == id && m_list->property("count").toInt() == files
                   && currentIsSelected();
        });
    }

    bool currentIsSelected() const
    {
        const int row = selectedRow();
        return row >= 0 && m_list->property("currentIndex").toInt() == row;
    }

    // The selected row wholly inside the list's view.
    bool selectedInView() const
    {
        QQuickItem *item = nullptr;
        QMetaObject::invokeMethod(m_list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, item),
                                  Q_ARG(int, selectedRow()));
        const qreal top = m_list->property("contentY").toReal();
        return item && item->y() >= top - 0.5
               && item->y() + item->height() <= top + m_list->height() + 0.5;
    }

    // From sortFiles(column), ascending as the first click on another header sorts, until
    // the list is drawn with the same file current and in view.
    std::optional<double> resorted(const QString &column, const QString &key)
    {
        const qint64 startNs = m_clock.nsecsElapsed();
        if (!QMetaObject::invokeMethod(m_panel, "sortFiles", Q_ARG(QVariant, column)))
            return std::nullopt;
        const std::optional<qint64> drawnNs = m_watch.waitDrawn([this, column, key] {
            return m_panel->property("fileSortColumn").toString() == column
                   && m_panel->property("fileSortAscending").toBool()
                   && m_panel->property("selectedFileKey").toString() == key && currentIsSelected()
                   && selectedInView();
        });
        return drawnNs ? std::optional<double>(msBetween(startNs, *drawnNs)) : std::nullopt;
    }

    QQuickView &m_view;
    EvidenceReviewModel &m_model;
    DrawnWatch &m_watch;
    const QElapsedTimer &m_clock;
    QObject *m_panel = nullptr;
    QQuickItem *m_list = nullptr;
    qint64 m_loadedNs = -1;
    QString m_selection;
};

// The model alone listing the large evidence after the small one.
bool timeListing(EvidenceReviewModel &model, const QElapsedTimer &clock, Timings *timings)
{
    if (!listed(model, SmallId, SmallFiles))
        return fail(QStringLiteral("the model did not list the small evidence"));
    const qint64 startNs = clock.nsecsElapsed();
    if (!listed(model, LargeId, LargeFiles))
        return fail(QStringLiteral("the model did not list the large evidence"));
    timings->listing.values.append(msBetween(startNs, clock.nsecsElapsed()));
    return true;
}

QString ratio(double ms, double listingMs)
{
    return QString::number(ms / listingMs, 'f', 2) + QLatin1Char('x');
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const int given = QCoreApplication::arguments().value(1).toInt();
    const int rounds = given > 0 ? given : 11;
    QElapsedTimer clock;
    clock.start();
    ReviewAcquisition acquisition;
    if (!writeAcquisition(acquisition))
        return 1;
    EvidenceReviewModel alone;
    EvidenceReviewModel shown;
    alone.setAcquisition(acquisition.folder(), acquisition.records(), {});
    shown.setAcquisition(acquisition.folder(), acquisition.records(), {});
    if (!listed(alone, LargeId, LargeFiles) || !listed(alone, SmallId, SmallFiles)) {
        fail(QStringLiteral("the model did not list the evidences' files: ") + alone.lastError());
        return 1;
    }
    out() << "evidences: " << LargeId << " of " << LargeFiles << " files, " << SmallId << " of "
          << SmallFiles << Qt::endl;

    ReviewQuillonAnswers quillon;
    DrawnWatch watch(clock);
    QQuickView view;
    watch.attach(&view);
    view.rootContext()->setContextProperty(QStringLiteral("quillon"), &quillon);
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.resize(1150, 680);
    view.setSource(QUrl(QStringLiteral("qrc:/EvidenceBrowserPanel.qml")));
    if (view.status() != QQuickView::Ready) {
        for (const QQmlError &error : view.errors())
            out() << error.toString() << Qt::endl;
        return 1;
    }
    view.show();
    PanelBench bench(view, shown, watch, clock);
    if (!QTest::qWaitForWindowExposed(&view) || !bench.start())
        return 1;

    Timings timings;
    for (int round = 0; round <= rounds; ++round) {
        // The first round warms the page cache, the summaries' cache and the panel's script.
        Timings warming;
        Timings *const into = round > 0 ? &timings : &warming;
        if (!timeListing(alone, clock, into) || !bench.round(into))
            return 1;
    }

    const auto &[listing, selection, share, pause, afterLoading, bySize, byName] = timings;
    const double listingMs = listing.median();
    const bool met = share.median() <= Goal * listingMs;
    out() << "selected: " << bench.selection() << Qt::endl
          << "listing, the model alone: " << listing.text() << Qt::endl
          << "selection through the panel, until the file is drawn selected: " << selection.text()
          << Qt::endl
          << "  the panel's share (less the listing alone of the round): " << share.text() << ", "
          << ratio(share.median(), listingMs) << " the listing" << (met ? "" : "  (over the goal)")
          << Qt::endl
          << "  the GUI thread's longest pause: " << pause.text() << Qt::endl
          << "  from the end of the model's loading: " << afterLoading.text() << Qt::endl
          << "re-sort by SIZE, until drawn with the file selected: " << bySize.text() << ", "
          << ratio(bySize.median(), listingMs) << " the listing" << Qt::endl
          << "re-sort by FILE, until drawn with the file selected: " << byName.text() << ", "
          << ratio(byName.median(), listingMs) << " the listing" << Qt::endl;
    return met ? 0 : 2;
}

#include "bench_evidencebrowser.moc"
