#pragma once

#include "finalizationservices.h"
#include "localhttpserver.h"
#include "quillonfixture.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QMap>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>

class QQuickItem;
class QQuickWebEngineView;
class QQuickWindow;
class Quillon;

// An acquisition as the captures see it, in process: the controller opened on
// the tests' container with the program's evidence recorder, the
// finalisation's outside services on 127.0.0.1, and in the controller's
// window a capture grid. In a web acquisition the grid holds one or two web
// views side by side (left on the main profile, right on the split profile),
// each set up through initBrowser as the program's browser tabs are; in the
// other kinds the container's own window becomes the controller's window and
// the grid stays empty. A page server of its own serves what the test puts on
// it. Main thread only.
class CaptureSession
{
public:
    struct Options
    {
        QuillonFixture::Kind kind = QuillonFixture::Kind::Web;
        // 1 or 2 views; web acquisitions only.
        int views = 1;
        // Logical size of each view; two of the default fit side by side on
        // the offscreen screen.
        QSize viewSize = QSize(380, 300);
        // Further hand-off variables and the configuration, as QuillonFixture takes them.
        QMap<QString, QString> environment;
        QByteArray configJson = "{\"configuration\": {}}";
        // The DNS settings in force, as the start-up hands them over.
        DnsMode dnsMode;
        // The domain settings the controller opens with, given the page server's base
        // address ("http://127.0.0.1:<port>"), which is known only once it listens.
        std::function<QJsonArray(const QString &pagesBase)> domains;
        // The neighbours the controller is given as the program's instead of their doubles.
        TestNeighbours::Neighbours programNeighbours;
        // Run on the fixture just before the controller opens; false fails the set-up.
        std::function<bool(QuillonFixture &fixture)> beforeOpen;
    };

    explicit CaptureSession(const Options &options);
    CaptureSession();
    ~CaptureSession();

    bool isValid() const;

    QuillonFixture &fixture();
    Quillon *quillon() const;
    // The controller's window (setWindow), which holds the grid.
    QQuickWindow *window() const;
    // The item holding the views (the window item the capture slots take), at
    // the window's top left corner.
    QQuickItem *grid() const;
    QQuickWebEngineView *left() const;
    // Null with one view or none.
    QQuickWebEngineView *right() const;

    // The page server; pages are added with its routes.
    LocalHttpServer &pages();
    // A URL of the page server.
    QUrl pageUrl(const QString &path) const;
    // Serves html under path (text/html; charset=utf-8) and returns its URL.
    QUrl servePage(const QString &path, const QByteArray &html);
    // A page of colour blocks in a grid of 10 px cells, so that an image taken
    // one pixel off differs from the window.
    static QByteArray checkerPage(const char *colour);
    // Loads the URL into the view; true when it loaded and the window has
    // drawn a frame since.
    bool load(QQuickWebEngineView *view, const QUrl &url, int timeoutMs = 30000);

    // Waits until a grab of the item shows the colour somewhere: the engine
    // draws a loaded page only with a later compositor frame.
    static bool showsColour(QQuickItem *item, const QColor &colour, int timeoutMs = 30000);
    // Waits until the cookie store of a view's profile has reported a cookie of
    // that name and value since the session began.
    bool waitForCookie(const QByteArray &name, const QByteArray &value, int timeoutMs = 30000);
    // Turns the event loop until the condition holds (checked every 50 ms).
    static bool waitFor(const std::function<bool()> &condition, int timeoutMs = 60000);
    // Waits until the controller has left its capture state and no
    // finalisation is running: not busy, and no event loop nested above the
    // wait's own (a finalisation serves events in one of its own).
    bool waitUntilIdle(int timeoutMs = 120000);

    // The evidence folder of the acquisition.
    QString evidenceDirectory() const;
    // "type|description|url" of every chain-of-custody row, oldest first (sqlite3).
    QStringList custodyRows() const;
    // The descriptions of those rows, oldest first.
    QStringList custodyDescriptions() const;
    // The files below the folder, subfolders included, as paths relative to
    // it, sorted.
    static QStringList filesBelow(const QString &folder);
    // Unpacks the sealed package of an evidence (its ".zip" in the evidence
    // folder) and the archive of evidence files inside it, with the real 7-Zip
    // program, into a folder of the session's own and returns that folder;
    // empty when it could not.
    QString unpackEvidence(const QString &evidenceId);
    // The one PNG of an evidence, unpacked, as RGB32, with the files of the
    // unpacked evidence in files; null when it was not finalised or holds
    // other than one PNG.
    QImage evidenceImage(const QString &evidenceId, QStringList *files = nullptr);
    // The comment stored for an evidence (EvidenceMeta, sqlite3); empty when none.
    QString evidenceComment(const QString &evidenceId) const;
    // The evidence index rows of evidences without their archive row (sqlite3).
    int unsealedEvidenceRows() const;
    // What stays of an evidence given up before it was sealed: its index rows,
    // its entries in the evidence folder, and a note when the log messages
    // hold no audited removal of it. Empty when nothing stays.
    QStringList leftOfUnsealedEvidence(const QString &evidenceId, const QStringList &log) const;

private:
    Q_DISABLE_COPY_MOVE(CaptureSession)

    class Private;
    std::unique_ptr<Private> d;
};
