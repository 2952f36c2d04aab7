#pragma once

#include <QByteArray>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

class QtDownload;

// The downloads of one refresh of a domain's special pages, run in parallel.
// Every page ends once: downloaded, failed, skipped or timed out; finished()
// follows the last end, at once when there is nothing to fetch. Deleting the
// refresh drops the downloads still running. Used on the thread that made it.
class SpecPagesRefresh : public QObject
{
    Q_OBJECT

public:
    SpecPagesRefresh(const QString &domain, int pageTimeoutMs, QObject *parent);

    // Only http and https are fetched: a "file:" address would be read from disk.
    static bool isWebAddress(const QUrl &url);
    // The address as a warning shows it, without user info and query.
    static QString shown(const QUrl &url);

    QString domain() const;
    // Page names are paths below "https://" + domain, or complete addresses.
    void start(const QStringList &names);

signals:
    void pageDownloaded(const QString &name, const QByteArray &body);
    void finished();

private:
    void begin(const QString &name);
    void end(QtDownload *download, bool abort);

    QString m_domain;
    int m_pageTimeoutMs = 0;
    QSet<QtDownload *> m_running;
    bool m_starting = false;
};
