#pragma once

#include "rulepackage/packageresult.h"

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>

// One pass per program run keeping a rule package kind's per-user cache
// current: select the best local package and seed the cache with it (pool
// thread), ask the content service for the kind's latest.json over HTTPS,
// and when it announces a newer package download, validate and install it
// (pool thread). The pass ends with one log line in "sablonet.startup" and
// `finished` with the same status; nothing is retried. The two kinds differ
// only in what `Kind` holds.
class PackageUpdater : public QObject
{
    Q_OBJECT

public:
    // The package a pass knows of, and a selection's or installation's
    // message; `version` empty when there is none.
    struct Outcome
    {
        QString version;
        QString sha256;
        QString directory;
        QString message;
    };

    struct Texts
    {
        QString indexPath;  // relative to the base address
        QString logPrefix;  // "Cookie consent:"
        QString startupLine;
        QString unsafeUrl;
        QString timedOut;
        QString declaredTooLarge;
        QString bodyTooLarge;
        QString httpFailure; // with %1 status and %2 error text
        QString current;
        QString installed;

        // The texts of a kind from its service folder ("cookie-consent"),
        // title ("Cookie consent"), subject ("Consent") and noun ("consent").
        static Texts of(const QString &folder, const QString &title, const QString &subject,
                        const QString &noun);
    };

    struct Kind
    {
        Texts texts;
        // On a pool thread: the selection, seeded into the cache.
        std::function<Outcome(const PackageLocations &)> selectAndSeed;
        // On the main thread: the index's version, SHA-256, archive name and
        // size, or false with the refusal.
        std::function<bool(const QByteArray &, QString *version, QString *sha256,
                           QString *archiveName, qint64 *archiveSize, QString *message)>
            parseIndex;
        // On a pool thread: the download validated and installed.
        std::function<Outcome(const PackageLocations &, const QByteArray &index,
                              const QByteArray &archive)>
            validateAndInstall;
    };

    ~PackageUpdater() override;

    // Begins the pass; later calls do nothing.
    void start();

signals:
    void finished(const QString &status);

protected:
    // Nothing is read from disk or network here. A time-out outside 1 to
    // 15000 ms is brought into it.
    PackageUpdater(Kind kind, PackageLocations locations, const QUrl &baseUrl, QObject *parent,
                   QNetworkAccessManager *network, int timeoutMs);

private:
    using Completion = std::function<void(const QByteArray &body, const QString &error)>;

    void startupSelected(const Outcome &outcome);
    void fetchIndex();
    void indexReceived(const QByteArray &body, const QString &error);
    void archiveReceived(const QByteArray &index, const QByteArray &archive,
                         const QString &error);
    void installed(const Outcome &outcome);
    void download(const QUrl &url, qint64 maxBytes, Completion completion);
    void runOnPool(std::function<Outcome()> task, void (PackageUpdater::*done)(const Outcome &));
    void finish(const QString &status, bool warning);

    Kind m_kind;
    PackageLocations m_locations;
    QUrl m_indexUrl;
    QNetworkAccessManager *m_network;
    QPointer<QNetworkReply> m_activeReply;
    Outcome m_current;
    int m_timeoutMs;
    bool m_started = false;
    bool m_stopping = false;
};
