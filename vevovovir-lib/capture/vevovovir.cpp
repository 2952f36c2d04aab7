/*
 * Builds the capture engine and answers questions about its options, views and domain settings.
 * Construction reads the JSON settings once into a map keyed by domain, and the web app, download,
 * expander and script lookups all work from that map. setWebViews() makes the left view current
 * and switchtWebView() the right one; scripts go to the current view through runScript(), in one
 * script world shared with the web channel. Once a stop reason is set, URLs and titles come from
 * the record of the capture's start instead of the live views.
 */
#include "capture/vevovovir.h"

#include "capture/autoscrollguard.h"
#include "capture/domainsettings.h"
#include "capture/expandersettings.h"
#include "capture/jsinterface.h"
#include "capture/jswaiter.h"
#include "capture/workflow.h"
#include "foundation/filesystemutil.h"
#include "foundation/scriptliteral.h"
#include "foundation/util.h"
#include "vevovovirlib.h"

#include <QDebug>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlWebChannel>

namespace {

QJsonDocument readJson(const QString &path)
{
    // A missing file is logged by readFile; an unparsable one reads as empty.
    return QJsonDocument::fromJson(FileSystemUtil::readFile(path));
}

// The three values go in with one arg() call, which replaces in a single pass: a folder name that
// contains "%2" stays as it is.
QString joinPath(const QString &folder, const QString &name)
{
    return QStringLiteral("%1%2%3").arg(folder, QDir::separator(), name);
}

// Null for a variant without an object and also for an object of another class, as qobject_cast
// checks the type.
QQuickWebEngineView *webViewOf(const QVariant &value)
{
    return qobject_cast<QQuickWebEngineView *>(value.value<QObject *>());
}

} // namespace

Vevovovir::Vevovovir(const QString &dataFolder, FinishCallback finishCallback,
                     PageSourceCallback pageSourceCallback, ImageCallback imageCallback,
                     PreCaptureCallback preCaptureCallback,
                     SourceUpdateCallback sourceUpdateCallback, SessionInfo *sessionInfo,
                     QObject *parent)
    : QObject(parent)
{
    initializeVevovovirLibrary();
    _jsWaiter = new JsWaiter(this);
    _shotLoading.waiter = new JsWaiter(this);
    _sessionInfo = sessionInfo;
    // The parameters hide the members of the same name; without this-> each line would assign a
    // parameter to itself.
    this->finishCallback = finishCallback;
    this->pageSourceCallback = pageSourceCallback;
    this->imageCallback = imageCallback;
    this->preCaptureCallback = preCaptureCallback;
    this->sourceUpdateCallback = sourceUpdateCallback;
    setExpanderRetriesMax(2);
    setExpanderRetries(0);
    _webChannelScript =
        QString::fromUtf8(FileSystemUtil::readFile(QStringLiteral(":/qtwebchannel/qwebchannel.js")));
    _webChannel = new QQmlWebChannel(this);
    _jsInterface = new JSInterface(this);
    // The page finds the object under this name, and addWebChannel() tests for the same one; the
    // two must change together.
    _webChannel->registerObject(QStringLiteral("vevovovir"), _jsInterface);
    readSettings(dataFolder);
    _workflow = new Workflow(this);
    // Direct connections run the handler inside the emit, so its work is done when the emitting
    // code goes on.
    connect(this, &Vevovovir::restoreShotPosition, this, &Vevovovir::onRestoreShotPosition,
            Qt::DirectConnection);
    connect(this, &Vevovovir::checkLoading, this, &Vevovovir::onCheckLoading,
            Qt::DirectConnection);
}

Vevovovir::~Vevovovir()
{
    // Emptying the function releases whatever it captured before the rest is torn down. The guard
    // is null when no capture has created one.
    _captureStartGate = nullptr;
    if (_guard)
        _guard->dispose();
}

// The order matters: the domain file's entries come first, each given the user file as its
// overrides, and then the user file adds only the domains still absent. A missing file or key
// yields empty objects and arrays, so the loops simply do not run.
void Vevovovir::readSettings(const QString &dataFolder)
{
    QJsonDocument domains = readJson(joinPath(dataFolder, FileSystemUtil::ZKQDomainFileName));
    const QJsonDocument osint = readJson(joinPath(dataFolder, FileSystemUtil::ZKQOsintUserFileName));
    _genericExpanderScript = domains.object()
                                 .value(QStringLiteral("generic.expander"))
                                 .toObject()
                                 .value(QStringLiteral("script"))
                                 .toString();
    QJsonArray entries = domains.object().value(QStringLiteral("domains")).toArray();
    for (QJsonValueRef entry : entries) {
        auto *settings = new DomainSettings(entry, osint, this);
        // An entry without a domain key would answer for every URL without a host.
        if (settings->domain.isEmpty())
            delete settings;
        else
            _domainSettings.insert(settings->domain, settings);
    }
    const QJsonDocument noOverrides;
    QJsonArray userEntries = osint.object().value(QStringLiteral("domains")).toArray();
    for (QJsonValueRef entry : userEntries) {
        // The domain is the key of the entry, not a value in it. With several keys the first in
        // sort order decides, as QJsonObject returns its keys sorted. A domain already in the map
        // is skipped, since its user values were passed in above.
        const QStringList keys = QJsonValue(entry).toObject().keys();
        if (keys.isEmpty() || _domainSettings.contains(keys.first().toLower()))
            continue;
        // Here the user entry is itself the base, so there is nothing to override it with.
        auto *settings = new DomainSettings(entry, noOverrides, this);
        _domainSettings.insert(settings->domain, settings);
    }
    const QString configFile =
        joinPath(joinPath(FileSystemUtil::AppDataDir, FileSystemUtil::ConfigDirName),
                 FileSystemUtil::ConfigFileName);
    const QJsonArray fullAgent = readJson(configFile)
                                     .object()
                                     .value(QStringLiteral("qtwebengine_full_user_agent"))
                                     .toArray();
    for (const QJsonValue &domain : fullAgent) {
        if (domain.isString())
            _fullUserAgentDomains.append(domain.toString());
    }
}

// Properties ---------------------------------------------------------------

QStringList Vevovovir::webApps() const
{
    // The map iterates in key order, the same order getWebAppUrlByIndex() counts in, so a position
    // in this list selects the same entry there.
    QStringList domains;
    for (auto it = _domainSettings.cbegin(); it != _domainSettings.cend(); ++it) {
        if (it.value()->isWebApp())
            domains.append(it.key());
    }
    return domains;
}

QStringList Vevovovir::fullUserAgentDomains() const
{
    return _fullUserAgentDomains;
}

bool Vevovovir::doSource() const { return _doSource; }

void Vevovovir::setDoSource(const bool &value)
{
    // An unchanged value sends no signal, which keeps two-way bindings from triggering each other
    // endlessly.
    if (_doSource == value)
        return;
    _doSource = value;
    emit doSourceChanged();
}

bool Vevovovir::noEvidence() const { return _noEvidence; }

void Vevovovir::setNoEvidence(const bool &value)
{
    if (_noEvidence == value)
        return;
    _noEvidence = value;
    emit noEvidenceChanged();
}

bool Vevovovir::doScreenshots() const { return _doScreenshots; }

void Vevovovir::setDoScreenshots(const bool &value)
{
    if (_doScreenshots == value)
        return;
    _doScreenshots = value;
    emit doScreenshotsChanged();
}

bool Vevovovir::doExpand() const { return _doExpand; }

void Vevovovir::setDoExpand(const bool &value)
{
    if (_doExpand == value)
        return;
    _doExpand = value;
    emit doExpandChanged();
}

int Vevovovir::justScroll() const { return _justScroll ? 1 : 0; }

void Vevovovir::setJustScroll(const int &value)
{
    // Any nonzero value is stored as true, so 5 reads back as 1. The signal is sent even when
    // nothing changed.
    _justScroll = value != 0;
    emit justScrollChanged();
}

int Vevovovir::expanderRetries() const { return _expanderRetries; }

void Vevovovir::setExpanderRetries(const int &value)
{
    if (_expanderRetries == value)
        return;
    _expanderRetries = value;
    emit expanderRetriesChanged();
}

int Vevovovir::expanderRetriesMax() const { return _expanderRetriesMax; }

void Vevovovir::setExpanderRetriesMax(const int &value)
{
    if (_expanderRetriesMax == value)
        return;
    _expanderRetriesMax = value;
    emit expanderRetriesMaxChanged();
}

bool Vevovovir::pageShotCancelled() const { return _pageShotCancelled; }

int Vevovovir::pageShotSourceLength() const { return _pageShotSourceLength; }

void Vevovovir::setPageShotSourceLength(const int &value)
{
    // No comparison here: listeners hear of each report, even when two in a row have the same
    // length.
    _pageShotSourceLength = value;
    emit pageShotSourceLengthChanged();
}

int Vevovovir::pageShotContentLength() const { return _pageShotContentLength; }

void Vevovovir::setPageShotContentLength(const int &value)
{
    _pageShotContentLength = value;
    emit pageShotContentLengthChanged();
}

int Vevovovir::imagesTaken() const { return _imagesTaken; }

void Vevovovir::setImagesTaken(const int &value)
{
    _imagesTaken = value;
    emit imagesTakenChanged();
}

int Vevovovir::pageShotRetries() const { return _pageShotRetries; }

void Vevovovir::setPageShotRetries(const int &value)
{
    _pageShotRetries = value;
    emit pageShotRetriesChanged();
}

int Vevovovir::pageShotRetriesMax() const { return _pageShotRetriesMax; }

void Vevovovir::setPageShotRetriesMax(const int &value)
{
    _pageShotRetriesMax = value;
    emit pageShotRetriesMaxChanged();
}

int Vevovovir::contentLoadingSpinners() const { return _contentLoadingSpinners; }

void Vevovovir::setContentLoadingSpinners(const int &value)
{
    if (_contentLoadingSpinners == value)
        return;
    _contentLoadingSpinners = value;
    emit contentLoadingSpinnersChanged();
}

bool Vevovovir::rendererCrashed() const { return _rendererCrashed; }

void Vevovovir::setRendererCrashed(const bool &value)
{
    _rendererCrashed = value;
    // The status is set before the signal, so that a handler already finds the crash recorded.
    // Clearing the flag leaves the status alone.
    if (value)
        _endStatus = RendererCrash;
    emit rendererCrashedChanged();
}

// Views ------------------------------------------------------------------------

void Vevovovir::setWebViews(const QVariant &left, const QVariant &right)
{
    _webViewLeft = webViewOf(left);
    _webViewRight = webViewOf(right);
    _autoScrollWebView = _webViewLeft;
    // Comes after both views are assigned, because the watch covers the two of them.
    watchRenderProcess();
}

void Vevovovir::switchtWebView()
{
    qDebug() << "switchtWebView";
    // Scripts sent from here on reach the right view; with no right view they are dropped by
    // runScript().
    _autoScrollWebView = _webViewRight;
}

QQuickWebEngineView *Vevovovir::getWebView() const { return _autoScrollWebView; }
QQuickWebEngineView *Vevovovir::getWebViewLeft() const { return _webViewLeft; }
QQuickWebEngineView *Vevovovir::getWebViewRight() const { return _webViewRight; }

QUrl Vevovovir::urlLeft() const
{
    // A view may have navigated since the capture stopped; the evidence must name the page it was
    // taken from. Without a stop reason the live view answers, and a closed view gives an empty
    // URL.
    if (!_captureStopReason.isEmpty())
        return _pagesAtStart.urlLeft;
    return _webViewLeft ? _webViewLeft->url() : QUrl();
}

QUrl Vevovovir::urlRight() const
{
    if (!_captureStopReason.isEmpty())
        return _pagesAtStart.urlRight;
    return _webViewRight ? _webViewRight->url() : QUrl();
}

QString Vevovovir::pageTitleLeft() const
{
    if (!_captureStopReason.isEmpty())
        return _pagesAtStart.titleLeft;
    return _webViewLeft ? _webViewLeft->title() : QString();
}

QString Vevovovir::pageTitleRight() const
{
    if (!_captureStopReason.isEmpty())
        return _pagesAtStart.titleRight;
    return _webViewRight ? _webViewRight->title() : QString();
}

QUrl Vevovovir::url() const
{
    // Any side other than Right, NoSide included, means the left view.
    return _currentSide == Enums::SideTypes::Right ? urlRight() : urlLeft();
}

double Vevovovir::scaledContentSize(const double &value) const
{
    // With the present scale of 1.0 the value comes back unchanged; the scale must never be 0.
    return value / _contentScale;
}

// Domain settings -----------------------------------------------------------

DomainSettings *Vevovovir::domainSettingsFor(const QString &url) const
{
    // Map keys are compared with case, so the domain is lowered before the lookup. Callers must
    // handle null, the answer for a domain without an entry.
    return _domainSettings.value(Util::getDomain(url).toLower(), nullptr);
}

QObject *Vevovovir::getDomainSettings(QString url)
{
    return domainSettingsFor(url);
}

bool Vevovovir::canDownload(QString url)
{
    const DomainSettings *settings = domainSettingsFor(url);
    return settings && settings->canDownload();
}

bool Vevovovir::canExpandComment(QString url)
{
    const DomainSettings *settings = domainSettingsFor(url);
    const ExpanderSettings *expander = settings ? settings->expander() : nullptr;
    // False when the domain has no entry or the entry has no expander; otherwise one of the two
    // kinds must be active.
    return expander && (expander->isCustom() || expander->isGenericOn());
}

// The index counts web apps only. If the map holds an app, a plain domain and another app, index 1
// gives the second app, while 2 or -1 gives the fallback.
QString Vevovovir::getWebAppUrlByIndex(int index, QString fallbeckurl)
{
    int count = 0;
    for (const DomainSettings *settings : std::as_const(_domainSettings)) {
        if (!settings->isWebApp())
            continue;
        if (count++ == index)
            return settings->url();
    }
    qDebug() << "fallbac->url()";
    return fallbeckurl;
}

QString Vevovovir::getWebAppUAByDomain(QString domain)
{
    for (auto it = _domainSettings.cbegin(); it != _domainSettings.cend(); ++it) {
        // The key must match exactly, case included, as webApps() returns it. An unknown domain,
        // or one that is no web app, gives an empty string.
        if (it.value()->isWebApp() && it.key() == domain)
            return it.value()->ua();
    }
    return QString();
}

// Scripts at capture start --------------------------------------------------

void Vevovovir::runScript(const QString &script)
{
    // Without a view the script is dropped silently. The scripts share their globals within this
    // world, apart from those of the page's own scripts.
    if (_autoScrollWebView)
        _autoScrollWebView->runJavaScript(script, quint32(_scriptWorldId));
}

void Vevovovir::addWebChannel()
{
    qDebug() << "addWebChannel";
    if (!_autoScrollWebView)
        return;
    runScript(_webChannelScript);
    _autoScrollWebView->setWebChannel(_webChannel);
    // The channel has to live in the world the scripts run in, or they would not see its transport
    // object.
    _autoScrollWebView->setWebChannelWorld(uint(_scriptWorldId));
    // A channel object left by an earlier page without our object is dropped;
    // the next engine script makes a fresh one.
    runScript(QStringLiteral(
        "if (window.webChannel && (!window.webChannel.objects"
        " || !window.webChannel.objects.vevovovir)) window.webChannel = null;"));
}

// An empty selector string becomes "[]", so that the finished script still holds an array.
QString Vevovovir::expanderSelectorsScript(const QString &selectors) const
{
    const QString script =
        QString::fromUtf8(FileSystemUtil::readFile(QStringLiteral(":/expanderselectors.js")));
    // The selectors are JSON written by ExpanderSettings: a valid array literal.
    return script.arg(selectors.isEmpty() ? QStringLiteral("[]") : selectors);
}

void Vevovovir::addScripts()
{
    // Runs before any early return, so that values left by a previous capture of the same page are
    // gone even for a domain without settings.
    runScript(QStringLiteral(
        "var norvaExpanderRoot = null; var norvaClassName = undefined; var norvaCaptureMode = '';"));
    const QString currentUrl = _autoScrollWebView ? _autoScrollWebView->url().toString() : QString();
    qDebug() << Util::getDomain(currentUrl);
    const DomainSettings *settings = domainSettingsFor(currentUrl);
    if (!settings)
        return;
    const ExpanderSettings *expander = settings->expander();
    if (_doExpand && expander) {
        // The generic expander wins when an entry has both kinds; the custom script then does not
        // run.
        if (expander->isGenericOn()) {
            // All five values go in with one arg() call, so a "%1" inside a pattern is not
            // replaced in turn. A script without a percent sign has no place markers and is left
            // as it is.
            QString script = _genericExpanderScript;
            // The patterns and the tag come from settings and the investigator:
            // values of the script, never its source text.
            if (script.contains(QLatin1Char('%')))
                script = script.arg(QStringLiteral("false"), expander->preBeginExpression(),
                                    expander->preEndExpression(), expander->regexExpression(),
                                    ScriptLiteral::quotedContent(expander->tag()));
            // Appended only after the replacement, so percent signs in the selectors stay
            // untouched, and run together with the expander as one script.
            script += expanderSelectorsScript(expander->selectors());
            qDebug() << "generic expander initialized";
            runScript(script);
        } else if (expander->isCustom()) {
            qDebug() << expander->script();
            runScript(expander->script());
        }
    }
    // Independent of the expand option: the loading script is also run when expanding is off.
    if (!settings->isPageLoadingScript().isEmpty())
        runScript(settings->isPageLoadingScript());
}
