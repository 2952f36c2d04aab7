#pragma once

#include "vevovovirlib_global.h"

#include <QObject>
#include <QString>
#include <QStringList>

// The state of a web crawl inside a web acquisition: the URLs still to load,
// the URLs already captured, the crawl mode and the progress numbers. It loads
// nothing itself: onNext and onClick tell its owner what to do next, and the
// owner and the acquisition window report back through the slots and
// properties. A watchdog ends the crawl (or the clicker phase) when a page it
// waits for has not arrived within 10000 ms.
//
// Modes: link mode (isClicker false) loads queued links one by one; clicker
// mode presses the picked element on every page; with collectUrls the clicker
// phase gathers links and then turns into link mode over them.
//
// GUI thread only.
class VEVOVOVIRLIB_EXPORT Crawler : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool collectUrls READ collectUrls WRITE setCollectUrls NOTIFY collectUrlsChanged)
    Q_PROPERTY(bool isClicker READ isClicker WRITE setIsClicker NOTIFY isClickerChanged)
    Q_PROPERTY(bool isCrawling READ isCrawling WRITE setIsCrawling NOTIFY isCrawlingChanged)
    Q_PROPERTY(bool isCanceled READ isCanceled WRITE setIsCanceled NOTIFY isCanceledChanged)
    Q_PROPERTY(bool isWaiting READ isWaiting WRITE setIsWaiting NOTIFY isWaitingChanged)
    Q_PROPERTY(int total READ total WRITE setTotal NOTIFY totalChanged)
    Q_PROPERTY(int current READ current WRITE setCurrent NOTIFY currentChanged)
    Q_PROPERTY(QString currentUrl READ currentUrl WRITE setCurrentUrl NOTIFY currentUrlChanged)

public:
    // How long a requested page may take to arrive.
    static constexpr int WatchdogMs = 10000;

    explicit Crawler(QObject *parent = nullptr);

    bool collectUrls() const;
    void setCollectUrls(bool value);
    bool isClicker() const;
    void setIsClicker(bool value);
    bool isCrawling() const;
    // A change to false ends the crawl and empties both URL lists.
    void setIsCrawling(bool value);
    bool isCanceled() const;
    void setIsCanceled(bool value);
    bool isWaiting() const;
    // A change to true arms the watchdog for this wait.
    void setIsWaiting(bool value);
    int total() const;
    void setTotal(int value);
    int current() const;
    void setCurrent(int value);
    QString currentUrl() const;
    void setCurrentUrl(const QString &value);

    // URLs still to load, first in first out, without repeats.
    QStringList urlQueue() const;
    // URLs reported as captured, as reported (repeats kept).
    QStringList visitedUrls() const;
    // Counts the changes of isWaiting; a watchdog acts only on its own wait.
    int waitGeneration() const;
    QString clickClassName() const;
    QString clickText() const;

signals:
    void currentUrlChanged();
    void isCrawlingChanged();
    void isClickerChanged();
    void isCanceledChanged();
    void isWaitingChanged();
    void currentChanged();
    void collectUrlsChanged();
    // The owner loads url in the acquisition browser.
    void onNext(const QString &url);
    // The owner presses, on the current page, every element carrying all of
    // className's class names whose trimmed visible text equals text.
    void onClick(const QString &className, const QString &text);
    void totalChanged();

public slots:
    // Ends the clicker phase: collect mode goes on in link mode, else the crawl ends.
    void finishClicker();
    // Starts clicker mode on the page shown (the caller captures it).
    void click(const QString &url, const QString &className, const QString &innerText);
    // Starts link mode on the page shown (the caller captures it).
    void crawl(const QString &url);
    // Queues the URLs without their fragments; repeats are dropped.
    void addUrls(const QStringList &data);
    void addVisitedUrl(const QString &url);
    // Asks the owner for the next page, or ends the crawl.
    void next();

private:
    template <typename T>
    void assign(T &member, const T &value, void (Crawler::*changed)());
    void removeVisited();
    bool cameBackToCapturedPage() const;
    void armWatchdog();
    void waitExpired(int generation);

    QStringList m_urlQueue;
    QStringList m_visitedUrls;
    bool m_isCanceled = false;
    bool m_isClicker = false;
    bool m_isWaiting = false;
    bool m_isCrawling = false;
    bool m_collectUrls = false;
    int m_total = 0;
    int m_waitGeneration = 0;
    int m_current = 0;
    QString m_currentUrl;
    QString m_clickClassName;
    QString m_clickText;
};
