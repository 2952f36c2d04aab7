#pragma once

#include "capture/crawler.h"
#include "enginetestsupport.h"

#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QVariant>

#include <functional>

class QWebEngineLoadingInfo;

// Plays the browser's acquisition controller and acquisition window around one
// Crawler and one offscreen web view: it starts crawls as the window does after
// the user confirmed, loads the URLs of onNext, presses the picked element for
// onClick, clears isWaiting when the page has arrived, and "captures" a page by
// recording its URL before asking the crawler for the next one, as the
// controller does once the last image of a page shot is handed over.
// Thread: the main thread.
class CrawlHarness : public QObject
{
    Q_OBJECT

public:
    // settleMs: the window's pause between a page's arrival in clicker mode and
    // its page shot (3000 ms in the browser).
    explicit CrawlHarness(int settleMs = 300);

    Crawler *crawler();
    QQuickWebEngineView *view() const;

    // Loads the start page and waits; true when it loaded.
    bool open(const QUrl &url);
    // Link mode: the page's same-site links are queued, then the crawl starts.
    void startLinkCrawl();
    // Clicker modes (collect mode when the crawler's collectUrls is set).
    void startClickerCrawl(const QString &className, const QString &text);
    // Waits until the crawl has ended; false on time-out.
    bool waitForEnd(int timeoutMs);

    QStringList captured;  // the view's URL at each page shot, in order
    int pressesMissed = 0; // clicker steps that found no element to press

private:
    void runScript(const QString &script, const std::function<void(const QVariant &)> &done);
    void collectLinks(const std::function<void()> &then);
    void startCapture(const std::function<void(const QString &)> &start);
    void crawlClicker(const QString &className, const QString &text);
    void press(const QString &className, const QString &text);
    void onUrlChanged();
    void onLoadingChanged(const QWebEngineLoadingInfo &info);
    static bool arrived(const QWebEngineLoadingInfo &info);
    void captureAfterSettling();
    void capture();

    EngineTestSupport::View m_view;
    Crawler m_crawler;
    int m_settleMs;
    bool m_ended = false;
};
