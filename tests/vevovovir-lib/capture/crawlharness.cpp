#include "crawlharness.h"

#include "enginebridge/webviewadapter.h"
#include "signalwait.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>
#include <QWebEngineLoadingInfo>

namespace {

// The world of the browser's own page scripts.
constexpr quint32 ScriptWorld = 42;
// The window starts a link crawl this long after it collected the links.
constexpr int LinkCollectionPauseMs = 100;

// The strings as JavaScript arguments, each a JSON string literal.
QString scriptArguments(const QStringList &values)
{
    const QByteArray array =
        QJsonDocument(QJsonArray::fromStringList(values)).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

// The same-site links of the page shown (same host name), as absolute URLs.
QString linksScript()
{
    return QStringLiteral(R"(
Array.from(document.querySelectorAll('a[href]'), function (a) { return a.href; })
    .filter(function (href) {
        try { return new URL(href).hostname === location.hostname; } catch (e) { return false; }
    })
)");
}

// Presses every element carrying all the class names whose trimmed visible
// text equals text; the value is the number pressed.
QString pressScript(const QString &className, const QString &text)
{
    return QStringLiteral(R"(
(function (classNames, text) {
    var names = classNames.split(/\s+/).filter(function (name) { return name.length > 0; });
    if (names.length === 0)
        return 0;
    var selector = names.map(function (name) { return '.' + CSS.escape(name); }).join('');
    var pressed = 0;
    document.querySelectorAll(selector).forEach(function (element) {
        if ((element.innerText || '').trim() === text) {
            element.click();
            ++pressed;
        }
    });
    return pressed;
})(%1)
)").arg(scriptArguments({className, text}));
}

} // namespace

CrawlHarness::CrawlHarness(int settleMs)
    : m_settleMs(settleMs)
{
    QQuickWebEngineView *item = m_view.item();
    connect(&m_crawler, &Crawler::onNext, this,
            [this](const QString &url) { m_view.item()->setUrl(QUrl(url)); });
    connect(&m_crawler, &Crawler::onClick, this, &CrawlHarness::crawlClicker);
    connect(&m_crawler, &Crawler::isCrawlingChanged, this, [this] {
        if (!m_crawler.isCrawling())
            m_ended = true;
    });
    connect(item, &QQuickWebEngineView::urlChanged, this, &CrawlHarness::onUrlChanged);
    connect(item, &QQuickWebEngineView::loadingChanged, this, &CrawlHarness::onLoadingChanged);
}

Crawler *CrawlHarness::crawler()
{
    return &m_crawler;
}

QQuickWebEngineView *CrawlHarness::view() const
{
    return m_view.item();
}

bool CrawlHarness::open(const QUrl &url)
{
    return m_view.load(url);
}

void CrawlHarness::startLinkCrawl()
{
    collectLinks([this] {
        QTimer::singleShot(LinkCollectionPauseMs, this, [this] {
            startCapture([this](const QString &url) { m_crawler.crawl(url); });
        });
    });
}

void CrawlHarness::startClickerCrawl(const QString &className, const QString &text)
{
    startCapture([this, className, text](const QString &url) {
        m_crawler.click(url, className, text);
    });
}

bool CrawlHarness::waitForEnd(int timeoutMs)
{
    return SignalWait::until(&m_crawler, &Crawler::isCrawlingChanged,
                             [this] { return m_ended; }, timeoutMs);
}

// The start page is captured by the caller of crawl or click.
void CrawlHarness::startCapture(const std::function<void(const QString &)> &start)
{
    const QString url = m_view.item()->url().toString();
    m_crawler.setCurrentUrl(url);
    m_crawler.addVisitedUrl(url);
    start(url);
    capture();
}

void CrawlHarness::runScript(const QString &script,
                             const std::function<void(const QVariant &)> &done)
{
    WebViewAdapter::forView(m_view.item())->runJavaScript(script, ScriptWorld, done);
}

void CrawlHarness::collectLinks(const std::function<void()> &then)
{
    runScript(linksScript(), [this, then](const QVariant &links) {
        m_crawler.addUrls(links.toStringList());
        then();
    });
}

void CrawlHarness::crawlClicker(const QString &className, const QString &text)
{
    if (!m_crawler.collectUrls()) {
        press(className, text);
        return;
    }
    collectLinks([this, className, text] { press(className, text); });
}

// A press that navigates may take the script's answer with the old document;
// only an answer of none pressed ends the clicker phase.
void CrawlHarness::press(const QString &className, const QString &text)
{
    m_crawler.setIsWaiting(true);
    runScript(pressScript(className, text), [this](const QVariant &pressed) {
        if (pressed.toInt() > 0)
            return;
        ++pressesMissed;
        m_crawler.setIsWaiting(false);
        m_crawler.finishClicker();
    });
}

// A URL asked for by onNext shows at once, before its page has arrived: had
// that cleared isWaiting, a page that never comes would escape the watchdog.
// So link mode waits for the load's end; a press's navigation shows its URL
// only once the page came, and a page changing its own URL has no load.
void CrawlHarness::onUrlChanged()
{
    if (!m_crawler.isWaiting() || !m_crawler.isClicker())
        return;
    m_crawler.setIsWaiting(false);
    captureAfterSettling();
}

// A page the server answered with an error status has arrived too (Qt reports
// its load as failed): it is captured as shown.
bool CrawlHarness::arrived(const QWebEngineLoadingInfo &info)
{
    return info.status() == QWebEngineLoadingInfo::LoadSucceededStatus
        || (info.status() == QWebEngineLoadingInfo::LoadFailedStatus
            && info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain);
}

void CrawlHarness::onLoadingChanged(const QWebEngineLoadingInfo &info)
{
    if (!arrived(info) || !m_crawler.isWaiting())
        return;
    m_crawler.setIsWaiting(false);
    if (m_crawler.isCanceled())
        m_crawler.next();
    else if (m_crawler.isClicker())
        captureAfterSettling();
    else
        capture();
}

void CrawlHarness::captureAfterSettling()
{
    QTimer::singleShot(m_settleMs, this, [this] {
        if (!m_crawler.isCrawling())
            return;
        if (m_crawler.isCanceled()) {
            m_crawler.next();
            return;
        }
        const QString url = m_view.item()->url().toString();
        m_crawler.addVisitedUrl(url);
        m_crawler.setCurrentUrl(url);
        capture();
    });
}

// The page shot ends later; its last image hands over to the next page.
void CrawlHarness::capture()
{
    captured.append(m_view.item()->url().toString());
    QTimer::singleShot(0, this, [this] {
        if (!m_crawler.isCrawling())
            return;
        qDebug() << "finalize crawl next";
        m_crawler.next();
    });
}
