/*
 * Runs a whole capture session inside the test process: the finalisation services, a page server,
 * the controller from the fixture, and a window with a grid that holds one or two web views. The
 * constructor builds all of it in a fixed order and records the outcome for isValid(). Tests then
 * serve and load pages, wait for cookies, colours or idleness, and read the result back from the
 * acquisition database and the evidence packages. Waiting is done in nested event loops, so the
 * servers and the controller go on working meanwhile.
 */
#include "capturesession.h"

#include "auditrecords.h"
#include "custodyrows.h"
#include "enginetestsupport.h"
#include "signalwait.h"
#include "sqlite3program.h"
#include "testfiles.h"
#include "windowgrab.h"

#include "controller/quillon.h"

#include "session/storage.h"

#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QImage>
#include <QJsonObject>
#include <QFileInfo>
#include <QNetworkCookie>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWebEngineProfile>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWebEngineCookieStore>

#include <algorithm>
#include <iterator>

namespace {

const char *const GridQml = R"(
import QtQuick
Item { objectName: "captureGrid"; z: 1000 }
)";

// loadStatus mirrors the last load's status (QWebEngineLoadingInfo::LoadStatus):
// -1 before any load.
const char *const ViewQml = R"(
import QtQuick
import QtWebEngine
WebEngineView {
    property int loadStatus: -1
    onLoadingChanged: function(info) { loadStatus = info.status }
}
)";

// The two statuses load() tells apart by value. Any other status after -1, such as stopped or
// failed, ends the wait as well but counts as a failed load.
constexpr int LoadStarted = 0;
constexpr int LoadSucceeded = 2;
// Polls a settled state must pass in a row to count as idle.
constexpr int IdlePolls = 3;

// Creates an item from inline QML below the parent, or returns null with a warning. The parent
// owns the item, so deleting the parent deletes it too.
QQuickItem *createItem(QQmlEngine *engine, const char *qml, const QString &name,
                       QQuickItem *parent)
{
    QQmlComponent component(engine);
    component.setData(qml, QUrl(QStringLiteral("qrc:/capturesession/%1.qml").arg(name)));
    QObject *object = component.beginCreate(engine->rootContext());
    auto *item = qobject_cast<QQuickItem *>(object);
    if (!item) {
        qWarning().noquote() << name << "not created:" << component.errorString();
        // The QML may have produced an object that is not an item; deleting null is harmless when
        // it produced nothing.
        delete object;
        return nullptr;
    }
    // Both parents are set between beginCreate() and completeCreate(), so the item is already in
    // the window's scene when its completion handlers run. setParent() decides the lifetime,
    // setParentItem() where the item is drawn.
    item->setParent(parent);
    item->setParentItem(parent);
    component.completeCreate();
    return item;
}

} // namespace

class CaptureSession::Private
{
public:
    explicit Private(const Options &options)
        : fixture(options.kind, options.environment, options.configJson)
    {
        // Set here because setUp() opens the session later, and these choices must be in place by
        // then.
        fixture.setDnsMode(options.dnsMode);
        fixture.neighbours().useProgram(options.programNeighbours);
    }

    bool setUp(const Options &options);
    QWindow *findWindow(QuillonFixture::Kind kind);
    QQuickWebEngineView *addView(int column, const QSize &size, bool isSplit);
    void watchCookies(QQuickWebEngineView *view);

    // Declared first: the services set the current folder the fixture's
    // session may resolve relative paths against.
    FinalizationServices services;
    QuillonFixture fixture;
    LocalHttpServer pages;
    QTemporaryDir unpacked;
    Quillon *quillon = nullptr;
    // Guarded pointers: the engine or the grid owns these objects, and each pointer reads as null
    // once its object is gone.
    QPointer<QQuickWindow> window;
    QPointer<QQuickItem> grid;
    QPointer<QQuickWebEngineView> left;
    QPointer<QQuickWebEngineView> right;
    // What the views' cookie stores reported added, oldest first.
    QList<QNetworkCookie> cookies;
    // Receiver of the cookie connections. It is declared after the list, so it is destroyed first
    // and cuts the connections while the list still exists.
    QObject cookieContext;
    bool valid = false;
};

// Stops at the first step that fails; what was built until then stays for the destructor to take
// down.
bool CaptureSession::Private::setUp(const Options &options)
{
    if (!services.setUp() || !fixture.isValid() || !pages.listen())
        return false;
    // The page server must be listening already, because the domain settings are made from its
    // base URL. They are written before the session opens, as is whatever beforeOpen prepares.
    if (options.domains && !fixture.writeDomainSettings(options.domains(pages.url(QString()))))
        return false;
    if (options.beforeOpen && !options.beforeOpen(fixture))
        return false;
    quillon = fixture.open();
    window = qobject_cast<QQuickWindow *>(findWindow(options.kind));
    if (!window)
        return false;
    grid = createItem(fixture.engine(), GridQml, QStringLiteral("Grid"), window->contentItem());
    if (!grid)
        return false;
    if (options.kind != QuillonFixture::Kind::Web) {
        grid->setSize(options.viewSize);
        // The window grows but never shrinks: 800x600 with a view size of 1000x500 becomes
        // 1000x600. Containers other than the web one get a grid and no web views, so left and
        // right stay null.
        window->resize(window->size().expandedTo(options.viewSize));
        return true;
    }
    // A count outside the range is clamped: 0 gives one view and 5 gives two. The grid is as wide
    // as all views side by side.
    const int views = std::clamp(options.views, 1, 2);
    grid->setSize(QSizeF(options.viewSize.width() * views, options.viewSize.height()));
    left = addView(0, options.viewSize, false);
    if (views == 2)
        right = addView(1, options.viewSize, true);
    return left && (views == 1 || right);
}

// The web container attaches to the acquisition window itself; the other
// containers are windows of their own, handed over as their documents do.
QWindow *CaptureSession::Private::findWindow(QuillonFixture::Kind kind)
{
    if (kind == QuillonFixture::Kind::Web)
        return fixture.engine()->findChild<QWindow *>(QStringLiteral("webAcquisitionWindow"));
    auto *container = qobject_cast<QWindow *>(fixture.engine()->rootObjects().value(0));
    if (!container)
        return nullptr;
    // The controller is given the window before it is shown.
    quillon->setWindow(QVariant::fromValue<QObject *>(container));
    container->show();
    return container;
}

QQuickWebEngineView *CaptureSession::Private::addView(int column, const QSize &size, bool isSplit)
{
    auto *view = qobject_cast<QQuickWebEngineView *>(
        createItem(fixture.engine(), ViewQml, QStringLiteral("View"), grid));
    if (!view)
        return nullptr;
    // Columns lie side by side: with a width of 400, column 1 starts at x = 400.
    view->setPosition(QPointF(column * size.width(), 0));
    view->setSize(size);
    // As the program's browser tab does once its view exists.
    quillon->initBrowser(QVariant::fromValue<QObject *>(view),
                         QVariant::fromValue<QObject *>(grid.data()), isSplit);
    // Follows initBrowser() because the controller owns the views' profiles: the cookie store
    // watched is that of the profile the view has after the hand-over.
    watchCookies(view);
    return view;
}

void CaptureSession::Private::watchCookies(QQuickWebEngineView *view)
{
    auto *profile = view->property("profile").value<QQuickWebEngineProfile *>();
    if (!profile)
        return;
    QObject::connect(profile->cookieStore(), &QWebEngineCookieStore::cookieAdded, &cookieContext,
                     [this](const QNetworkCookie &cookie) { cookies.append(cookie); });
}

CaptureSession::CaptureSession(const Options &options)
    : d(std::make_unique<Private>(options))
{
    // A failed set-up does not throw. The object exists all the same, and the accessors may then
    // return null.
    d->valid = d->setUp(options);
}

CaptureSession::CaptureSession()
    : CaptureSession(Options())
{
}

// The views are children of the grid and die with it. A grid that was never made, or is already
// gone, reads as null, and deleting null does nothing.
CaptureSession::~CaptureSession()
{
    // The views go before their profiles, which the controller owns.
    delete d->grid.data();
    d->fixture.destroy();
}

bool CaptureSession::isValid() const
{
    return d->valid;
}

QuillonFixture &CaptureSession::fixture()
{
    return d->fixture;
}

Quillon *CaptureSession::quillon() const
{
    return d->quillon;
}

QQuickWindow *CaptureSession::window() const
{
    return d->window;
}

QQuickItem *CaptureSession::grid() const
{
    return d->grid;
}

QQuickWebEngineView *CaptureSession::left() const
{
    return d->left;
}

QQuickWebEngineView *CaptureSession::right() const
{
    return d->right;
}

LocalHttpServer &CaptureSession::pages()
{
    return d->pages;
}

QUrl CaptureSession::pageUrl(const QString &path) const
{
    return QUrl(d->pages.url(path));
}

QUrl CaptureSession::servePage(const QString &path, const QByteArray &html)
{
    d->pages.setResponse(path.toUtf8(), 200, html,
                         {{"Content-Type", "text/html; charset=utf-8"}});
    return pageUrl(path);
}

// True when the view loaded the URL with success and its window has drawn since. A null view, a
// failed load, a timeout or a view destroyed on the way gives false.
bool CaptureSession::load(QQuickWebEngineView *view, const QUrl &url, int timeoutMs)
{
    if (!view)
        return false;
    const QPointer<QQuickWebEngineView> guarded(view);
    // Clears the status of the previous load, which would otherwise end the wait at once with an
    // old result.
    view->setProperty("loadStatus", -1);
    view->setUrl(url);
    // A destroyed view counts as finished, so that the wait does not run to its timeout; the check
    // of the guard after the wait then turns this into false.
    const auto finished = [guarded] {
        const int status = guarded ? guarded->property("loadStatus").toInt() : LoadSucceeded;
        return status != -1 && status != LoadStarted;
    };
    if (!SignalWait::until(view, &QQuickWebEngineView::loadingChanged, finished, timeoutMs)
        || !guarded || guarded->property("loadStatus").toInt() != LoadSucceeded)
        return false;
    // A frame drawn after the load, so that the window shows the page's state.
    QQuickWindow *window = view->window();
    return window && waitForSwappedFrames(window, 2, timeoutMs);
}

bool CaptureSession::showsColour(QQuickItem *item, const QColor &colour, int timeoutMs)
{
    const QRgb wanted = colour.rgb();
    return EngineTestSupport::waitForPaint(
        item,
        [wanted](const QImage &grab) {
            // RGB32 makes every pixel one opaque 32-bit value, which allows both the cast of the
            // row and the plain comparison with colour.rgb(). The match is exact: a blended shade
            // at an edge does not count, while a single pixel of the colour is enough.
            const QImage image = grab.convertToFormat(QImage::Format_RGB32);
            for (int y = 0; y < image.height(); ++y) {
                const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
                if (std::find(line, line + image.width(), wanted) != line + image.width())
                    return true;
            }
            return false;
        },
        timeoutMs);
}

// Looks through every cookie reported since the views were made, so one that arrived before the
// call counts at once. The list is not reduced when a cookie is deleted or replaced.
bool CaptureSession::waitForCookie(const QByteArray &name, const QByteArray &value,
                                   int timeoutMs)
{
    return waitFor(
        [this, &name, &value] {
            return std::any_of(d->cookies.cbegin(), d->cookies.cend(),
                               [&](const QNetworkCookie &cookie) {
                                   return cookie.name() == name && cookie.value() == value;
                               });
        },
        timeoutMs);
}

// For conditions that no single signal announces; the condition is evaluated again and again while
// the event loop runs.
bool CaptureSession::waitFor(const std::function<bool()> &condition, int timeoutMs)
{
    return SignalWait::polling(condition, timeoutMs, 50);
}

bool CaptureSession::waitUntilIdle(int timeoutMs)
{
    // waitFor's own loop is one level above the caller's.
    const int ownLevel = QThread::currentThread()->loopLevel() + 1;
    // The polls must be settled in a row: settled, settled, busy, settled counts 1, 2, 0, 1. A
    // short gap between two steps of the controller's work is thus less likely to pass for idle.
    int settledPolls = 0;
    const QPointer<Quillon> quillon(d->quillon);
    return waitFor(
        [&] {
            // A deeper loop means that something, such as a modal dialog, still runs its own loop.
            // Called from level 1, the condition is evaluated at level 2, and a nested loop at
            // level 3 keeps the state unsettled. A controller that is gone never settles, so the
            // wait times out.
            const bool settled = quillon && !quillon->isBusy()
                                 && QThread::currentThread()->loopLevel() <= ownLevel;
            settledPolls = settled ? settledPolls + 1 : 0;
            return settledPolls >= IdlePolls;
        },
        timeoutMs);
}

QString CaptureSession::evidenceDirectory() const
{
    return d->fixture.storage()->EvidenceRootDirectory();
}

QStringList CaptureSession::custodyRows() const
{
    // The scope operator picks the free function; without it the name would find this method,
    // which takes no argument.
    return ::custodyRows(d->fixture.databasePath());
}

QStringList CaptureSession::custodyDescriptions() const
{
    return runSqlite3(d->fixture.databasePath(),
                      QStringLiteral("SELECT Event_Description FROM ChainOfCustody ORDER BY ID"));
}

// Paths are relative to the folder and sorted, because the iterator promises no order; lists can
// so be compared directly. Hidden files are left out.
QStringList CaptureSession::filesBelow(const QString &folder)
{
    const QDir root(folder);
    QStringList files;
    QDirIterator entries(folder, QDir::Files, QDirIterator::Subdirectories);
    while (entries.hasNext())
        files << root.relativeFilePath(entries.next());
    files.sort();
    return files;
}

// Unpacks in two steps into one folder: for E1, first E1.zip, then the E1-archive.zip that came
// out of it. Returns that folder, or an empty string when either archive is missing or fails to
// unpack. The folder lies in the session's temporary directory and disappears with the session.
QString CaptureSession::unpackEvidence(const QString &evidenceId)
{
    const QString folder = d->unpacked.filePath(evidenceId);
    // The -y switch answers 7-Zip's questions with yes, so unpacking the same evidence again
    // overwrites instead of waiting for input. The -o switch takes its folder without a space
    // between.
    const auto unpack = [&folder](const QString &archive) {
        return QFileInfo(archive).isFile()
               && sevenZip({QStringLiteral("x"), QStringLiteral("-y"),
                            QStringLiteral("-o") + folder, archive})
                      == 0;
    };
    // The package holds the reports beside the archive of the evidence files.
    const bool unpacked = d->unpacked.isValid()
                          && unpack(evidenceDirectory() + QLatin1Char('/') + evidenceId
                                    + QStringLiteral(".zip"))
                          && unpack(folder + QLatin1Char('/') + evidenceId
                                    + QStringLiteral("-archive.zip"));
    return unpacked ? folder : QString();
}

// A white page with a pattern in the given CSS colour. The hard gradient stops at 25% and 75% fill
// two opposite corners of each 10-pixel tile, about a quarter of its area, so pixels of the pure
// colour and of white are found all over the page.
QByteArray CaptureSession::checkerPage(const char *colour)
{
    return QByteArray("<!DOCTYPE html><html><head><meta charset='utf-8'><style>"
                      "body{margin:0;background-color:#fff;"
                      "background-image:linear-gradient(45deg,")
           + colour + " 25%,transparent 25%,transparent 75%," + colour
           + " 75%);background-size:10px 10px}</style></head><body></body></html>";
}

QImage CaptureSession::evidenceImage(const QString &evidenceId, QStringList *files)
{
    const QString unpacked = unpackEvidence(evidenceId);
    const QStringList below = unpacked.isEmpty() ? QStringList() : filesBelow(unpacked);
    // Filled before the image is looked for, so the caller can see what the package held even when
    // the image returned is null.
    if (files)
        *files = below;
    QStringList pngs;
    // Not the PDF made of the PNG (".png.pdf").
    std::copy_if(below.cbegin(), below.cend(), std::back_inserter(pngs),
                 [](const QString &file) { return file.endsWith(QLatin1String(".png")); });
    // The image is clear only when there is exactly one PNG; none or several give a null image.
    if (pngs.size() != 1)
        return {};
    return QImage(unpacked + QLatin1Char('/') + pngs.constFirst())
        .convertToFormat(QImage::Format_RGB32);
}

QString CaptureSession::evidenceComment(const QString &evidenceId) const
{
    QString quoted = evidenceId;
    // A quote inside an SQL string literal is doubled, so an id such as a'b arrives as a''b and
    // does not end the literal.
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    return runSqlite3(d->fixture.databasePath(),
                      QStringLiteral("SELECT Comment FROM EvidenceMeta WHERE Evidence_ID = '%1';")
                          .arg(quoted))
        .join(QLatin1Char('\n'));
}

// Counts rows of the evidence table, not pieces of evidence: an id with three rows and none of
// type Archive adds 3, and one Archive row takes all rows of its id out of the count.
int CaptureSession::unsealedEvidenceRows() const
{
    return runSqlite3(d->fixture.databasePath(),
                      QStringLiteral("SELECT count(*) FROM Evidence e WHERE NOT EXISTS (SELECT 1 "
                                     "FROM Evidence a WHERE a.Evidence_ID = e.Evidence_ID AND "
                                     "a.Type = 'Archive');"))
        .value(0)
        .toInt();
}

// Names every trace that a removed, unsealed piece of evidence still has: index rows, entries in
// the evidence folder, or a missing audit record of the removal. An empty list means that it is
// gone and its removal was logged, and in a failed comparison the entries themselves tell what
// remained.
QStringList CaptureSession::leftOfUnsealedEvidence(const QString &evidenceId,
                                                   const QStringList &log) const
{
    QString quoted = evidenceId;
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    QStringList left;
    const int rows = runSqlite3(d->fixture.databasePath(),
                                QStringLiteral("SELECT count(*) FROM Evidence WHERE "
                                               "Evidence_ID = '%1';")
                                    .arg(quoted))
                         .value(0)
                         .toInt();
    if (rows != 0)
        left << QStringLiteral("%1 index rows").arg(rows);
    // Files and folders alike whose names begin with the id.
    left << QDir(evidenceDirectory())
                .entryList({evidenceId + QLatin1Char('*')}, QDir::AllEntries | QDir::NoDotAndDotDot);
    const QList<QJsonObject> removals = auditRecords(log, QStringLiteral("storage_remove_finished"));
    // One record is enough, but it must both report the result as removed and name an artifact
    // that contains the id; a removal that ended otherwise does not count.
    const bool audited = std::any_of(removals.begin(), removals.end(), [&](const QJsonObject &r) {
        return r.value(QStringLiteral("result")).toString() == QLatin1String("removed")
               && r.value(QStringLiteral("artifact")).toString().contains(evidenceId);
    });
    if (!audited)
        left << QStringLiteral("no audited removal");
    return left;
}
