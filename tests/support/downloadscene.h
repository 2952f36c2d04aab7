#pragma once

#include "capturesession.h"
#include "localhttpserver.h"

#include <QByteArray>
#include <QJsonObject>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

class Quillon;

// A web acquisition whose one view shows a page of the page server, from
// which the test starts downloads as a visitor does: a link clicked on the
// page. It notes the evidence id the controller takes when it turns busy, the
// releases of its capture state and the names the profile suggested. Main
// thread only.
class DownloadScene
{
public:
    explicit DownloadScene(const QMap<QString, QString> &environment = {});
    ~DownloadScene();

    // The session is up and the view shows its page.
    bool isValid() const;
    CaptureSession &session();
    Quillon *quillon() const;
    QUrl pageUrl() const;

    // Serves body at path as an attachment, Content-Disposition naming the
    // file when name is not empty; response gives status, pacing and the like.
    QUrl offer(const QByteArray &path, const QByteArray &body, const QByteArray &name,
               LocalHttpServer::Response response = {});
    // Clicks a link to the URL on the page.
    void click(const QUrl &url);

    // The evidence id the controller had when it last turned busy.
    QString evidenceId() const;
    // The suggested file names of the profile's download requests, page saves
    // aside, in order.
    QStringList suggestedNames() const;
    // Waits until the capture state has been released count times in all and
    // no finalisation runs.
    bool waitForReleases(int count, int timeoutMs = 120000);
    int releases() const;

    // Entries of the evidence root named after the evidence id.
    QStringList evidenceEntries(const QString &evidenceId) const;
    // Rows of the evidence index of the evidence (sqlite3).
    int evidenceRows(const QString &evidenceId);
    // The one file below the folder named by a time stamp stem (and an
    // extension); empty when there is not exactly one.
    static QString stemmedFileIn(const QString &folder);
    // The "File information" object of a summary file.
    static QJsonObject fileInformation(const QString &summaryPath);
    static QByteArray sha256Of(const QString &path);

private:
    Q_DISABLE_COPY_MOVE(DownloadScene)

    CaptureSession m_session;
    QObject m_context;
    QUrl m_pageUrl;
    bool m_loaded = false;
    QString m_evidenceId;
    QStringList m_suggestedNames;
    int m_releases = 0;
};
