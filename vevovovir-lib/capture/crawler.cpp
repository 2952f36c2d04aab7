/*
 * Holds the state of a crawl and tells its owner by signals which page comes next; the owner does
 * the loading. next() advances the crawl: with isClicker set it asks for another click, otherwise
 * it takes the first address of the queue. finishClicker() ends a click chain and, when addresses
 * were collected, goes on with the queue. A wait that is not cleared in time is ended by the
 * watchdog.
 */
#include "capture/crawler.h"

#include <QDebug>
#include <QTimer>
#include <QUrl>

Crawler::Crawler(QObject *parent)
    : QObject(parent)
{
}

// Every property changes through here, so a change signal means a real change.
template <typename T>
void Crawler::assign(T &member, const T &value, void (Crawler::*changed)())
{
    if (member == value)
        return;
    member = value;
    emit (this->*changed)();
}

bool Crawler::collectUrls() const { return m_collectUrls; }
bool Crawler::isClicker() const { return m_isClicker; }
bool Crawler::isCrawling() const { return m_isCrawling; }
bool Crawler::isCanceled() const { return m_isCanceled; }
bool Crawler::isWaiting() const { return m_isWaiting; }
int Crawler::total() const { return m_total; }
int Crawler::current() const { return m_current; }
QString Crawler::currentUrl() const { return m_currentUrl; }
QStringList Crawler::urlQueue() const { return m_urlQueue; }
QStringList Crawler::visitedUrls() const { return m_visitedUrls; }
int Crawler::waitGeneration() const { return m_waitGeneration; }
QString Crawler::clickClassName() const { return m_clickClassName; }
QString Crawler::clickText() const { return m_clickText; }

void Crawler::setCollectUrls(bool value)
{
    assign(m_collectUrls, value, &Crawler::collectUrlsChanged);
}

void Crawler::setIsClicker(bool value)
{
    assign(m_isClicker, value, &Crawler::isClickerChanged);
}

void Crawler::setIsCanceled(bool value)
{
    assign(m_isCanceled, value, &Crawler::isCanceledChanged);
}

void Crawler::setTotal(int value)
{
    assign(m_total, value, &Crawler::totalChanged);
}

void Crawler::setCurrent(int value)
{
    assign(m_current, value, &Crawler::currentChanged);
}

void Crawler::setCurrentUrl(const QString &value)
{
    assign(m_currentUrl, value, &Crawler::currentUrlChanged);
}

void Crawler::setIsCrawling(bool value)
{
    // Setting false when no crawl is running returns here, so addresses queued before crawl() are
    // kept.
    if (m_isCrawling == value)
        return;
    m_isCrawling = value;
    if (!value) {
        qDebug() << "setIsCrawling" << "FAKLAE";
        // Both lists are emptied before the signal, so its handlers already see an ended crawl
        // without addresses.
        m_urlQueue.clear();
        m_visitedUrls.clear();
    }
    emit isCrawlingChanged();
}

void Crawler::setIsWaiting(bool value)
{
    qDebug().nospace() << " Crawler::setIsWaiting " << value;
    if (m_isWaiting == value)
        return;
    m_isWaiting = value;
    // Counts both starts and ends. A wait armed at generation 5, cleared (6) and started again (7)
    // leaves an old timer that finds 7 instead of 5 and does nothing.
    ++m_waitGeneration;
    emit isWaitingChanged();
    if (value)
        armWatchdog();
}

// The generation ties the timer to this wait: any later change of isWaiting
// disarms it. A precise timer, as a coarse one may fire up to 5% early.
void Crawler::armWatchdog()
{
    const int generation = m_waitGeneration;
    QTimer::singleShot(WatchdogMs, Qt::PreciseTimer, this,
                       [this, generation] { waitExpired(generation); });
}

void Crawler::waitExpired(int generation)
{
    if (!m_isWaiting || generation != m_waitGeneration)
        return;
    m_isWaiting = false;
    emit isWaitingChanged();
    // An expired click chain may still go on with its collected addresses; an expired queue crawl
    // ends and loses the rest of its queue.
    if (m_isClicker) {
        qDebug() << "waiting expired) ending clickedr";
        finishClicker();
        return;
    }
    qDebug() << "waiting expired) ending";
    setIsCrawling(false);
}

void Crawler::addUrls(const QStringList &data)
{
    for (const QString &text : data) {
        const QUrl url(text, QUrl::TolerantMode);
        // Without fragments, page#a and page#b become the same entry, and removeDuplicates() keeps
        // the first.
        m_urlQueue.append(url.adjusted(QUrl::RemoveFragment).toString());
    }
    m_urlQueue.removeDuplicates();
}

void Crawler::addVisitedUrl(const QString &url)
{
    // Repeats are kept here, unlike in the queue, because cameBackToCapturedPage() counts them.
    m_visitedUrls.append(url);
}

void Crawler::removeVisited()
{
    m_urlQueue.removeIf([this](const QString &url) { return m_visitedUrls.contains(url); });
}

void Crawler::crawl(const QString &url)
{
    removeVisited();
    setIsCrawling(true);
    setIsCanceled(false);
    setCurrentUrl(url);
    // The page passed in is counted on top of the queue: 4 addresses left after removeVisited()
    // give a total of 5, with this page as number 1.
    setTotal(int(m_urlQueue.size()) + 1);
    setCurrent(1);
}

void Crawler::click(const QString &url, const QString &className, const QString &innerText)
{
    // Stored for next(), which sends them with onClick on each step. isClicker is not set here;
    // without it next() would follow the queue.
    m_clickClassName = className;
    m_clickText = innerText;
    setIsCrawling(true);
    setIsCanceled(false);
    setCurrentUrl(url);
    setTotal(1);
    setCurrent(1);
}

// A next-page chain that leads back to a page already captured would go
// round for ever: the page being captured was reported once before.
bool Crawler::cameBackToCapturedPage() const
{
    // In a chain A, B, A the first A counts 1 and the chain goes on; once A is reported again it
    // counts 2 and the chain ends.
    return m_visitedUrls.count(m_currentUrl) > 1;
}

void Crawler::next()
{
    // A cancelled crawl skips both branches and ends below, which also empties the lists.
    if (!m_isCanceled) {
        if (m_isClicker && cameBackToCapturedPage()) {
            qDebug() << "Crawler::next() came back to" << m_currentUrl;
            finishClicker();
            return;
        }
        if (m_isClicker) {
            emit onClick(m_clickClassName, m_clickText);
            return;
        }
        if (!m_urlQueue.isEmpty()) {
            setCurrent(m_current + 1);
            qDebug() << "crawelr waitin";
            // Set before onNext, so a handler that clears the wait at once is not overruled
            // afterwards.
            setIsWaiting(true);
            const QString url = m_urlQueue.first();
            emit onNext(url);
            setCurrentUrl(url);
            // The owner may have ended the crawl (and emptied the queue) meanwhile.
            m_urlQueue.removeOne(url);
            return;
        }
    }
    qDebug() << "Crawler::next() ending";
    setIsCrawling(false);
}

void Crawler::finishClicker()
{
    if (m_collectUrls) {
        removeVisited();
        // Must be off before next() is called, so that it takes the queue branch rather than
        // clicking on. An empty queue makes next() end the crawl.
        setIsClicker(false);
        setTotal(int(m_urlQueue.size()) + 1);
        next();
        return;
    }
    qDebug() << "Crawler::finishclikcke() ending";
    setIsCrawling(false);
}
