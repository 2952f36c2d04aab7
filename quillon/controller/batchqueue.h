#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The addresses of a batch acquisition: the queue of those still to acquire,
// each with how many saved proxies it has gone through, and the full list a
// case keeps, where a "+" in front marks an address acquired. The head is the
// address of the next (or the running) acquisition.
class BatchQueue
{
public:
    // Replaces the batch with the text's lines (trimmed, empty ones left out,
    // "http://" in front of a line without a scheme or a drive path); the
    // addresses marked done at its front are not queued again. Answers the
    // queued addresses, one a line.
    QString set(const QString &text);
    void clear();

    bool isEmpty() const { return m_queue.isEmpty(); }
    QString head() const;
    // How many saved proxies the head has gone through; 0 when none queued.
    int headProxiesUsed() const;
    // The saved proxy the head's next acquisition goes through, counted as
    // used; -1, counting nothing, once it went through all `savedProxies`.
    int takeProxy(int savedProxies);
    // The head's acquisition ended. It stays for the next proxy while it went
    // through fewer than `savedProxies` (when `throughEveryProxy`); otherwise
    // it is marked done in the full list and leaves the queue: true.
    bool finishHead(bool throughEveryProxy, int savedProxies);

    // Addresses done: those of the full list no longer queued.
    int doneCount() const { return int(m_all.size() - m_queue.size()); }
    int totalCount() const { return int(m_all.size()); }
    // The full list, one a line, as the case stores it.
    QString fullText() const { return m_all.join(QLatin1Char('\n')); }

private:
    struct Entry
    {
        QString address;
        int proxiesUsed = 0;
    };

    static QString withScheme(const QString &line);

    QList<Entry> m_queue;
    QStringList m_all;
};
