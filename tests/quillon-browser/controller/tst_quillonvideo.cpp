/*
 * Takes video evidence through the controller from the download to the sealed package and checks
 * files, summary JSON, custody rows, log and signals. VideoScene joins a yt-dlp environment, a
 * capture session and local pages; tests load a page, start the download and run the event loop
 * until the controller is idle or the session has ended. Work on the finished download before
 * packaging hangs on the change of the download state. The last tests skip the download: they open
 * a video evidence, put files into its folder and call addDownloadedVideos() directly.
 */
#include "capturesession.h"
#include "custodyrows.h"
#include "logcapture.h"
#include "sessionloop.h"
#include "signalwait.h"
#include "sqlite3program.h"
#include "testfiles.h"
#include "videotestsupport.h"

#include "controller/quillon.h"
#include "custody/eventlist/eventmodel.h"
#include "process/startup/configuration.h"

#include "database/event.h"
#include "database/evidencefile.h"
#include "evidence/videoresults/ytdlpoutput.h"
#include "foundation/digestedfiles.h"
#include "foundation/timestamp.h"
#include "session/fileinfo.h"
#include "session/hashinfo.h"
#include "session/sessioninfo.h"
#include "session/storage.h"
#include "capture/vevovovir.h"
#include "video/cookieexporter.h"
#include "video/video.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFutureWatcher>
#include <QDirIterator>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkCookie>
#include <QQuickItem>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QtConcurrent/QtConcurrentRun>

#include <csignal>
#include <memory>

namespace {

// The pages set this value, the requests for the clip are searched for it, and noCookieFile()
// looks for it in files. The shell script CookieLeavingYtDlp repeats it literally, so both have to
// change together.
const QString CookieValue = QStringLiteral("VideoSessionCookie7");
// This text and the next are compared in full, both with the argument of videoEvidenceFailed and
// with the custody row.
const QString NoVideoText = QStringLiteral("Video evidence failed: no video was downloaded.");
const QString NotPackagedText =
    QStringLiteral("Video evidence failed: the downloaded video could not be packaged or "
                   "finalized; its files were kept.");
const QString CancelAudit = QStringLiteral("video_evidence_cancel_requested");

QVariant objectOf(QObject *object)
{
    // The pointer is stored as a plain QObject pointer whatever the object's own class is, because
    // the parameter type decides the type held by the QVariant.
    return QVariant::fromValue(object);
}

QJsonObject jsonObject(const QByteArray &bytes)
{
    // Bytes that are no JSON object give an empty object instead of an error. A comparison of two
    // results therefore says something only if at least one side is known to be filled.
    return QJsonDocument::fromJson(bytes).object();
}

// A page that embeds a clip; the page sets the session cookie yt-dlp must send.
// (Named apart from the support's servePage: a string literal for media would
// pick its bool overload, which sets no cookie.)
void serveCookiePage(LocalHttpServer &server, const QByteArray &target, const QByteArray &media)
{
    const QByteArray body = "<html><head><title>Harbour clip</title></head><body>"
                            + (media.isEmpty() ? QByteArray("<p>no video</p>")
                                               : "<video controls src=\"" + media + "\"></video>")
                            + "</body></html>";
    // The cookie's path is "/", so it applies to the clip's address as well as to the page. That
    // is what lets a test expect it on yt-dlp's request for the clip.
    server.setResponse(target, 200, body,
                       {{"Content-Type", "text/html; charset=utf-8"},
                        {"Set-Cookie", "sess=" + CookieValue.toLatin1() + "; Path=/"}});
}

// What the video folder held when the download had ended, before packaging:
// each file's bytes and its digest as sha256sum prints it.
struct FolderSnapshot
{
    // Both maps are keyed by the bare file name. QMap keeps its keys sorted, and the tests rely on
    // that when they compare keys() with sorted name lists.
    QMap<QString, QByteArray> bytes;
    QMap<QString, QString> digests;

    // Adds to the maps without emptying them first, so one snapshot is meant for one call. The
    // digest comes from the sha256sum program and so does not depend on the hashing code being
    // checked.
    void take(const QString &folder)
    {
        for (const QString &name : fileNames(folder)) {
            const QString path = QDir(folder).filePath(name);
            bytes.insert(name, readFile(path));
            digests.insert(name, sha256sum(path));
        }
    }
    QString nameEndingWith(const QString &suffix) const
    {
        // With several matches the first in name order is returned, and with none an empty string,
        // which callers have to check before they build on it.
        for (const QString &name : bytes.keys()) {
            if (name.endsWith(suffix))
                return name;
        }
        return QString();
    }
};

// One web acquisition with the product copy of yt-dlp and a page server that
// serves the clip.
class VideoScene
{
public:
    // ytDlpScript, when given, stands in for yt-dlp.
    explicit VideoScene(const QByteArray &ytDlpScript = QByteArray())
        : m_world(ytDlpScript)
        , m_session(CaptureSession::Options())
    {
        // A constructor cannot end the test function, so a failed setup is only remembered here.
        // load() then returns false, and the QVERIFY around it stops the test.
        m_ready = m_world.isValid() && m_session.isValid();
        if (!m_ready)
            return;
        LocalHttpServer &pages = m_session.pages();
        serveCookiePage(pages, "/page.html", "/clip.mp4");
        serveCookiePage(pages, "/plain.html", QByteArray());
        pages.setResponse("/clip.mp4", 200, clipBytes(), {{"Content-Type", "video/mp4"}});
        // 4 MiB in pieces of 4096 bytes are 1024 pieces. At 100 ms each the clip takes about 102
        // seconds, long enough to cancel or end the session while yt-dlp is still receiving.
        LocalHttpServer::Response slow = LocalHttpServer::Response::generated(4 * 1024 * 1024);
        slow.headers = {{"Content-Type", "video/mp4"}};
        slow.chunkBytes = 4096;
        slow.chunkDelayMs = 100;
        pages.setResponse("/slow.mp4", slow);
        serveCookiePage(pages, "/slow.html", "/slow.mp4");
    }

    // Loads the page and waits until the engine's cookie store has reported the
    // cookie the page sets: the exporter reads it from the same reports.
    bool load(const QString &path)
    {
        // The order matters: without a working setup no page is loaded, and without a loaded page
        // there is no cookie to wait for.
        return m_ready && m_session.load(m_session.left(), m_session.pageUrl(path))
               && m_session.waitForCookie("sess", CookieValue.toLatin1());
    }

    Quillon *quillon() const { return m_session.quillon(); }
    CaptureSession &session() { return m_session; }
    LocalHttpServer &pages() { return m_session.pages(); }
    QString evidenceId() { return m_session.fixture().session()->evidenceId(); }

    // Starts the video evidence of the left view; its evidence id.
    QString downloadVideo()
    {
        // The id is read as soon as the call returns, while the download has yet to run. A refused
        // call leaves the session's id as it was, which refusedCalls() uses to recognise the
        // refusal.
        quillon()->downloadVideo(objectOf(m_session.grid()), objectOf(m_session.left()),
                                 QVariant());
        return evidenceId();
    }

    // A video evidence of the session's own, as a capture opens one; its video folder.
    QString openVideoEvidence()
    {
        // The id and the type are set before the folder is asked for, since the folder is that of
        // the session's current evidence.
        SessionInfo *session = m_session.fixture().session().data();
        session->setEvidenceId(TimeStamp::ForFileName(QStringLiteral("E-")));
        session->setEvidenceType(Enums::EvidenceType::Video);
        return m_session.fixture().storage()->VideoDirectory();
    }

    QString videoFolder(const QString &evidenceId) const
    {
        // Only builds the path, <evidence folder>/<id>/video. It does not create the folder or
        // check that it is there, so it also serves after a cancellation.
        return m_session.evidenceDirectory() + QLatin1Char('/') + evidenceId
               + QStringLiteral("/video");
    }

    // Calls what when yt-dlp has ended and before the packaging begins.
    void beforePackaging(const std::function<void()> &what)
    {
        // The state signal is emitted for other changes too, such as a cancel request. The flag
        // makes sure that the callback runs only on the step from active to inactive, and it is
        // reset so that one download triggers it once. It lives in a shared pointer because the
        // connection outlasts this function.
        auto seenActive = std::make_shared<bool>(false);
        QObject::connect(quillon(), &Quillon::videoDownloadStateChanged, &m_context,
                         [this, seenActive, what] {
                             if (quillon()->videoDownloadActive()) {
                                 *seenActive = true;
                             } else if (*seenActive) {
                                 *seenActive = false;
                                 // Runs inside the emission of the signal, so the controller goes
                                 // on to the packaging only after the callback has returned.
                                 // Changes made to the folder here are what the packaging finds.
                                 what();
                             }
                         });
    }

    int evidenceRows(const QString &evidenceId)
    {
        // Reads the database file through the sqlite3 program, past the application's own objects.
        // The result 0 means that no row carries the id.
        return sqlite3Value(m_session.fixture().databasePath(),
                            QStringLiteral("SELECT count(*) FROM Evidence WHERE Evidence_ID = '%1'")
                                .arg(evidenceId))
            .toInt();
    }

    // Entries of the evidence folder that belong to the evidence.
    QStringList entriesOf(const QString &evidenceId) const
    {
        // The pattern id* covers the evidence folder itself as well as files next to it, such as
        // <id>.zip. Hidden entries are included so that leftovers cannot go unnoticed.
        return QDir(m_session.evidenceDirectory()).entryList({evidenceId + QLatin1Char('*')},
                                                             QDir::AllEntries | QDir::Hidden);
    }

    // No cookie file anywhere below the evidence folder, none left for yt-dlp.
    bool noCookieFile() const
    {
        // Searches by name and by content. A file with another name still counts when it holds the
        // cookie's value. A package is read as its raw bytes here, which is why the tests also
        // look at unpacked evidence.
        QDirIterator files(m_session.evidenceDirectory(), QDir::Files | QDir::Hidden,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            // Lower-cased because the downloader may write the name in capitals, as the script's
            // "CKS.txt" does.
            const QString name = QFileInfo(files.next()).fileName().toLower();
            if (name == QLatin1String("cks") || name == QLatin1String("cks.txt")
                || readFile(files.filePath()).contains(CookieValue.toLatin1()))
                return false;
        }
        // The second half of the answer: the folder in which cookie files are handed to yt-dlp has
        // to be empty again too.
        return fileNames(Video::cookieFileFolder()).isEmpty();
    }

private:
    // Declared first: its folders are in place before the session's, which
    // take over the application data and the home folder.
    VideoTestWorld m_world;
    CaptureSession m_session;
    // Receiver of the beforePackaging() connections. Members are destroyed in reverse order, so
    // this object goes before m_session and cuts the connections. A callback that refers to a
    // test's locals can then not run while the session is taken down.
    QObject m_context;
    bool m_ready = false;
};

int auditLines(const LogCapture &log, const QString &event)
{
    // Counts messages that hold both the ActionAudit mark and the event name in compact JSON,
    // without a space after the colon. The surrounding quotes keep a longer event name with the
    // same beginning from matching.
    int lines = 0;
    for (const QString &message : log.messagesContaining(QStringLiteral("ActionAudit"))) {
        if (message.contains(QStringLiteral("\"event\":\"%1\"").arg(event)))
            ++lines;
    }
    return lines;
}

// A downloader that leaves its cookie files beside the clip it writes.
const QByteArray CookieLeavingYtDlp =
    "#!/bin/sh\n"
    "case \"$*\" in *--skip-download*) exit 0 ;; esac\n"
    "out=\"\"; prev=\"\"\n"
    "for a; do [ \"$prev\" = \"-o\" ] && out=\"$a\"; prev=\"$a\"; done\n"
    "printf 'stand-in clip' > \"${out%.%(ext)s}.mp4\"\n"
    "printf 'sess=VideoSessionCookie7' > \"${out%/*}/cks\"\n"
    "printf 'sess=VideoSessionCookie7' > \"${out%/*}/CKS.txt\"\n"
    "printf '[download] 100%% of 13B\\n'\n";

// Waits until yt-dlp has received part of the slow clip.
bool downloadUnderWay(Quillon *quillon)
{
    // Matches "Video 1%" or "Video 37%" but not "Video 0%" or the text without a percentage, so a
    // match means that bytes have arrived. As a static it can be used in the lambda without being
    // captured.
    static const QRegularExpression progress(QStringLiteral("^Downloading\\nVideo [1-9][0-9]*%$"));
    return SignalWait::until(
        quillon, &Quillon::busyTextChanged,
        [quillon] { return progress.match(quillon->busyText()).hasMatch(); }, 120000);
}

} // namespace

// Video evidence end to end with the real yt-dlp and evidence recorder, the
// clip served on 127.0.0.1: the packaging, a page without video, the
// cancellation and the session end during a download; then the packaging
// on folders of the test's own.
class TestQuillonVideo : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void videoBecomesEvidence();
    void sidecarThatCannotBeEmbeddedStays();
    void videoNotFinalisedIsReported();
    void pageWithoutVideoFailsAndTheSessionEndFollows();
    void cancelStopsEveryProcessAndRemovesTheEvidence();
    void sessionEndDuringTheDownloadCancelsItFirst();
    void endsAskedDuringTheDownloadKeepTheFirstReason_data();
    void endsAskedDuringTheDownloadKeepTheFirstReason();
    void cookieFilesLeftByTheDownloaderGo();
    void refusedCalls_data();
    void refusedCalls();
    void packagingWithoutVideo_data();
    void packagingWithoutVideo();
    void packagingTwoVideos();
    void packagingRecordsTheDigestsTakenAhead();
};

void TestQuillonVideo::initTestCase()
{
    // A skip in initTestCase() skips the whole class, including the packaging tests that do not
    // download anything.
    if (VideoTestWorld::systemYtDlp().isEmpty())
        QSKIP("Debian's yt-dlp is not installed");
}

void TestQuillonVideo::videoBecomesEvidence()
{
    VideoScene scene;
    QVERIFY(scene.load(QStringLiteral("/page.html")));
    Quillon *quillon = scene.quillon();
    QSignalSpy failed(quillon, &Quillon::videoEvidenceFailed);
    LogCapture log;
    FolderSnapshot before;
    // The callback refers to this variable, which is still empty when it is connected. It is
    // filled right after downloadVideo() returns, before the event loop gets the chance to end the
    // download.
    QString folder;
    scene.beforePackaging([&] { before.take(folder); });
    // Forgets the requests the web view made for the page and its clip. What is counted below then
    // belongs to the download.
    scene.pages().clearRequests();

    const QString evidenceId = scene.downloadVideo();
    folder = scene.videoFolder(evidenceId);
    QVERIFY(evidenceId.startsWith(QStringLiteral("E-")));
    QCOMPARE(scene.session().fixture().session()->evidenceType(), Enums::EvidenceType::Video);
    // The busy state is set within the call itself, before the event loop runs, so a user cannot
    // navigate away between the click and the download.
    QVERIFY(quillon->isBusy() && quillon->isScreenshot() && !quillon->canNavigate());
    QCOMPARE(quillon->busyText(), QStringLiteral("Downloading\nVideo"));
    // Nothing to stop before yt-dlp runs.
    quillon->cancelVideoDownload();
    // A cancel request without a running yt-dlp is ignored: it neither sets the cancelling state
    // nor writes an audit line, and the evidence is completed as usual.
    QVERIFY(!quillon->videoDownloadCancelling());
    QVERIFY(scene.session().waitUntilIdle(240000));
    QCOMPARE(auditLines(log, CancelAudit), 0);
    QVERIFY(quillon->canNavigate() && !quillon->isScreenshot() && !quillon->videoDownloadActive());
    QCOMPARE(failed.size(), 0);

    // What yt-dlp left, with the session's cookie sent for the clip.
    const QString media = before.nameEndingWith(QStringLiteral(".mp4"));
    QVERIFY2(!media.isEmpty(), qPrintable(before.bytes.keys().join(u' ')));
    // The stem is the name without ".mp4". It is a timestamp of 21 characters, 8 digits, a dash, 9
    // digits and "UTC", as in 20261218-101500123UTC. All sidecars share it.
    const QString stem = media.chopped(4);
    QCOMPARE(stem.size(), 21);
    const QStringList sidecars{stem + ".info.json", stem + ".yt-dlp-dump.json",
                               stem + ".yt-dlp-status.json"};
    for (const QString &name : sidecars + QStringList{QStringLiteral("url.txt")})
        QVERIFY2(before.bytes.contains(name), qPrintable(name));
    // One request with the cookie is enough; yt-dlp may ask for the clip several times.
    bool cookieSent = false;
    for (const LocalHttpServer::Request &request : scene.pages().requests())
        cookieSent = cookieSent
                     || (request.target == "/clip.mp4"
                         && request.header("Cookie").contains(CookieValue.toLatin1()));
    QVERIFY(cookieSent);

    // Sealed: the media untouched beside its summary; sidecars and url.txt
    // gone before the package was made.
    const QString unpacked = scene.session().unpackEvidence(evidenceId);
    QVERIFY2(!unpacked.isEmpty(), "the evidence was not finalised");
    const QString packed = unpacked + QStringLiteral("/video");
    // The exact list shows both that the summary was added and that the sidecars are gone. The
    // summary's name keeps the media extension: <stem>.mp4-summary.json.
    QCOMPARE(fileNames(packed), QStringList({media, media + "-summary.json"}));
    QCOMPARE(readFile(packed + '/' + media), clipBytes());
    QVERIFY(scene.noCookieFile());

    const QJsonObject summary = jsonObject(readFile(packed + '/' + media + "-summary.json"));
    const QJsonObject ytDlp = summary.value("YT-DLP Information").toObject();
    QCOMPARE(ytDlp.value("Generator").toString(), "yt-dlp");
    QCOMPARE(ytDlp.value("Artifact type").toString(), "Downloaded video");
    QCOMPARE(ytDlp.value("Created by flag").toString(), "--no-simulate");
    // The source is the address of the media file, taken from url.txt without its line end. The
    // page that embeds it is recorded separately as the webpage URL.
    QCOMPARE(ytDlp.value("Source URL").toString(),
             QString::fromUtf8(before.bytes.value("url.txt")).trimmed());
    QCOMPARE(ytDlp.value("Source URL").toString(), scene.pages().url("/clip.mp4"));
    const QJsonObject info = jsonObject(before.bytes.value(stem + ".info.json"));
    const QJsonObject metadata = ytDlp.value("Metadata").toObject();
    QCOMPARE(metadata.value("Webpage URL").toString(), scene.pages().url("/page.html"));
    QCOMPARE(metadata.value("Title"), info.value("title"));
    QCOMPARE(metadata.value("Extension").toString(), "mp4");

    // Each sidecar embedded with the digest sha256sum gave before its removal.
    QStringList embeddedNames;
    // The sidecars themselves are deleted, so the summary is the one place that still holds them.
    // Digest and size are therefore compared with the snapshot taken before packaging; the size is
    // stored as text, not as a number.
    for (const QJsonValue &value : ytDlp.value("Embedded flag results").toArray()) {
        const QJsonObject item = value.toObject();
        const QString name = item.value("File name").toString();
        embeddedNames << name;
        QCOMPARE(item.value("SHA2_256 HASH").toString(), before.digests.value(name));
        QCOMPARE(item.value("File size (in bytes)").toString(),
                 QString::number(before.bytes.value(name).size()));
        QVERIFY2(!item.contains("Warning"), qPrintable(name));
        // A JSON sidecar is embedded as a parsed object. It is compared by content, so spacing and
        // key order do not matter.
        if (name.endsWith(".json"))
            QCOMPARE(item.value("Content").toObject(), jsonObject(before.bytes.value(name)));
    }
    // Sorted to match the map's keys, which leaves the order inside the summary open. The media
    // file and url.txt are taken out because neither counts as an embedded result.
    embeddedNames.sort();
    QStringList expectedNames = before.bytes.keys();
    expectedNames.removeAll(media);
    expectedNames.removeAll(QStringLiteral("url.txt"));
    QCOMPARE(embeddedNames, expectedNames);
    QCOMPARE(ytDlp.value("Collection attempts").toArray(),
             jsonObject(before.bytes.value(stem + ".yt-dlp-status.json"))
                 .value("Attempts")
                 .toArray());

    const QJsonObject fileInformation = summary.value("File information").toObject();
    QCOMPARE(fileInformation.value("Original File Name").toString(),
             info.value("title").toString() + ".mp4");
    QVERIFY(fileInformation.value("Original File Name").toString().startsWith("Harbour clip"));
    QCOMPARE(fileInformation.value("Download Timestamp").toString(), stem);

    // The chain of custody and the sealed package.
    const QStringList rows = scene.session().custodyRows();
    // indexOf gives -1 when the row is absent. That has to be ruled out first, or the next line
    // would look at row 0 instead of the row after the video.
    const qsizetype video = rows.indexOf(
        QStringLiteral("System|Video downloaded|") + scene.pages().url("/page.html"));
    QVERIFY2(video >= 0, qPrintable(rows.join('\n')));
    // The summary is recorded directly after its video, so the two rows have to be neighbours and
    // not just both present.
    QVERIFY(rows.value(video + 1).startsWith("System|Evidence summary saved (JSON)|"));
    QCOMPARE(rows.filter("Video downloaded").size(), 1);
    QVERIFY(rows.filter("Video evidence failed").isEmpty());
}

void TestQuillonVideo::sidecarThatCannotBeEmbeddedStays()
{
    VideoScene scene;
    QVERIFY(scene.load(QStringLiteral("/page.html")));
    LogCapture log;
    QString folder;
    QString info;
    QByteArray infoBytes;
    FolderSnapshot before;
    // yt-dlp's information JSON cut short, as by a full disk.
    scene.beforePackaging([&] {
        // The folder variable is already set when this runs. Without a matching file value(0)
        // gives an empty name, which is checked after the wait and not inside the callback.
        info = QDir(folder).entryList({QStringLiteral("*.info.json")}).value(0);
        infoBytes = readFile(folder + '/' + info);
        // Half of a JSON object lacks its closing brace and cannot be parsed, while the file is
        // still there and not empty.
        infoBytes.truncate(infoBytes.size() / 2);
        writeFile(folder + '/' + info, infoBytes);
        // Taken after the file was cut, so the snapshot describes the folder exactly as the
        // packaging meets it.
        before.take(folder);
    });
    const QString evidenceId = scene.downloadVideo();
    folder = scene.videoFolder(evidenceId);
    QVERIFY(scene.session().waitUntilIdle(240000));
    QVERIFY(!info.isEmpty());

    const QString stem = info.chopped(QStringLiteral(".info.json").size());
    // Every sidecar stays, sealed with the video; only url.txt goes.
    const QString unpacked = scene.session().unpackEvidence(evidenceId);
    QVERIFY2(!unpacked.isEmpty(), "the evidence was not finalised");
    const QString packed = unpacked + QStringLiteral("/video");
    // One sidecar that cannot be embedded keeps all of them, also those that parse well, such as
    // the status file. Expected are thus the snapshot's files without url.txt and with the new
    // summary.
    QStringList kept = before.bytes.keys();
    kept.removeAll(QStringLiteral("url.txt"));
    kept << stem + ".mp4-summary.json";
    kept.sort();
    QCOMPARE(fileNames(packed), kept);
    QVERIFY(kept.contains(stem + ".yt-dlp-status.json"));
    QCOMPARE(readFile(packed + '/' + stem + ".mp4"), clipBytes());
    const QJsonObject ytDlp = jsonObject(readFile(packed + '/' + stem + ".mp4-summary.json"))
                                  .value("YT-DLP Information")
                                  .toObject();
    QJsonObject item;
    for (const QJsonValue &value : ytDlp.value("Embedded flag results").toArray()) {
        if (value.toObject().value("File name").toString() == info)
            item = value.toObject();
    }
    // The warning names the full path of the file. Only the beginning is compared, because the
    // parser's own message follows the colon.
    QVERIFY(item.value("Warning").toString().startsWith(
        QStringLiteral("Cannot parse JSON result '%1/%2': ").arg(folder, info)));
    QCOMPARE(item.value("Content format").toString(), "Base64 (invalid JSON)");
    // Base64 keeps the unreadable bytes unchanged: decoded, they equal the shortened file byte for
    // byte.
    QCOMPARE(QByteArray::fromBase64(item.value("Content").toString().toLatin1()), infoBytes);
    // The metadata came from the dump instead.
    QCOMPARE(ytDlp.value("Metadata").toObject().value("Webpage URL").toString(),
             scene.pages().url("/page.html"));
    QCOMPARE(log.messagesContaining(
                    "Some yt-dlp results could not be embedded; preserving sidecars and video")
                 .size(),
             1);
    QVERIFY(scene.noCookieFile());
}

void TestQuillonVideo::videoNotFinalisedIsReported()
{
    VideoScene scene;
    QVERIFY(scene.load(QStringLiteral("/page.html")));
    Quillon *quillon = scene.quillon();
    QSignalSpy failed(quillon, &Quillon::videoEvidenceFailed);
    QString package;
    // A package of that name is there already: the finalisation refuses to
    // replace it.
    scene.beforePackaging([&] { QVERIFY(writeFile(package, "not ours")); });
    // Set before the download to show that the comment is cleared by a failure and does not get
    // stored with the evidence or carried over to the next one.
    quillon->setEvidenceComment(QStringLiteral("Seen at 10:00"));
    const QString evidenceId = scene.downloadVideo();
    package = scene.session().evidenceDirectory() + '/' + evidenceId + ".zip";
    QVERIFY(scene.session().waitUntilIdle(240000));

    // The failure is reported once, with the text that tells the user that the files were kept.
    QCOMPARE(failed.size(), 1);
    QCOMPARE(failed.first().first().toString(), NotPackagedText);
    QVERIFY(quillon->evidenceComment().isEmpty());
    QVERIFY(scene.session().evidenceComment(evidenceId).isEmpty());
    const QStringList rows = scene.session().custodyRows();
    const qsizetype video = rows.indexOf(QStringLiteral("System|Video downloaded|")
                                         + scene.pages().url("/page.html"));
    // The video had been recorded before the finalisation failed. That row stays, and the failure
    // follows as the last row instead of replacing it.
    QVERIFY2(video >= 0, qPrintable(rows.join('\n')));
    QCOMPARE(rows.constLast(),
             QStringLiteral("System|") + NotPackagedText + '|' + scene.pages().url("/page.html"));
    // Nothing was removed: the video, its summary and the package in the way.
    QCOMPARE(readFile(package), QByteArray("not ours"));
    const QStringList kept = fileNames(scene.videoFolder(evidenceId));
    const QRegularExpression media(
        QStringLiteral("^[0-9]{8}-[0-9]{9}UTC\\.mp4(-summary\\.json)?$"));
    // Two names fit the pattern, <stem>.mp4 and <stem>.mp4-summary.json. Filtering leaves open
    // which other files the folder still holds.
    QCOMPARE(kept.filter(media).size(), 2);
    QVERIFY(quillon->canNavigate() && !quillon->isBusy());
}

void TestQuillonVideo::pageWithoutVideoFailsAndTheSessionEndFollows()
{
    VideoScene scene;
    QVERIFY(scene.load(QStringLiteral("/plain.html")));
    Quillon *quillon = scene.quillon();
    QSignalSpy failed(quillon, &Quillon::videoEvidenceFailed);
    LogCapture log;
    quillon->setEvidenceComment(QStringLiteral("Seen at 10:00"));
    const QString evidenceId = scene.downloadVideo();
    // Asked while the baseline is prepared: nothing to cancel yet, the
    // evidence runs to its end first.
    quillon->endSession(0);
    // The end request is only remembered. Since yt-dlp is not running, there is no download to
    // cancel, and the failure has to come from the page and not from a cancellation.
    QVERIFY(!quillon->videoDownloadCancelling());
    // The loop is left with 0 when the session has closed, so everything checked below has already
    // been written.
    QCOMPARE(runSessionLoop(240000), 0);

    QCOMPARE(failed.size(), 1);
    QCOMPARE(failed.first().first().toString(), NoVideoText);
    QVERIFY(quillon->evidenceComment().isEmpty());
    QVERIFY(scene.session().evidenceComment(evidenceId).isEmpty());
    QCOMPARE(auditLines(log, CancelAudit), 0);
    QCOMPARE(log.messagesContaining("No non-empty downloaded video artifact was persisted").size(),
             1);
    const QStringList rows = scene.session().custodyRows();
    const qsizetype failure = rows.indexOf(QStringLiteral("System|") + NoVideoText + '|'
                                           + scene.pages().url("/plain.html"));
    QVERIFY2(failure >= 0, qPrintable(rows.join('\n')));
    // The failure index is known to be 0 or more, so a termination row that is absent, with index
    // -1, fails this comparison as well.
    QVERIFY(rows.indexOf("System|User-Initiated Termination: The user manually ended the "
                         "acquisition process.|")
            > failure);
    QCOMPARE(rows.constLast(), "System|Session Closed|");
    // Not finalised; its rows went, what was written stays.
    QVERIFY(!QFileInfo::exists(scene.session().evidenceDirectory() + '/' + evidenceId + ".zip"));
    // A failure and a cancellation are cleaned up differently. Here the database rows go while the
    // folder stays with the status file, which shows what was attempted; a cancellation removes
    // the files too.
    QCOMPARE(scene.evidenceRows(evidenceId), 0);
    QVERIFY(!QDir(scene.videoFolder(evidenceId)).entryList({"*.yt-dlp-status.json"}).isEmpty());
    QVERIFY(scene.noCookieFile());
}

void TestQuillonVideo::cancelStopsEveryProcessAndRemovesTheEvidence()
{
    VideoScene scene;
    QVERIFY(scene.load(QStringLiteral("/slow.html")));
    Quillon *quillon = scene.quillon();
    QSignalSpy failed(quillon, &Quillon::videoEvidenceFailed);
    QSignalSpy state(quillon, &Quillon::videoDownloadStateChanged);
    LogCapture log;
    const QString evidenceId = scene.downloadVideo();
    QVERIFY(downloadUnderWay(quillon));
    QVERIFY(quillon->videoDownloadActive());
    // Checked while the download runs, as is the database count below. Without this the empty
    // results after the cancellation would prove nothing.
    QVERIFY(!processesMentioning(evidenceId).isEmpty());
    QVERIFY(scene.evidenceRows(evidenceId) > 0);

    // Signals have already been counted for the start, so the test compares differences. The first
    // cancel adds one change; the second finds the cancellation under way and adds none.
    const qsizetype signalsBefore = state.size();
    quillon->cancelVideoDownload();
    QVERIFY(quillon->videoDownloadCancelling());
    QCOMPARE(state.size(), signalsBefore + 1);
    quillon->cancelVideoDownload();
    QCOMPARE(state.size(), signalsBefore + 1);
    QVERIFY(scene.session().waitUntilIdle(60000));

    QVERIFY(processesMentioning(evidenceId).isEmpty());
    QCOMPARE(auditLines(log, CancelAudit), 1);
    QVERIFY(!quillon->videoDownloadActive() && !quillon->videoDownloadCancelling());
    QVERIFY(quillon->canNavigate() && !quillon->isScreenshot());
    // A cancellation is what the user asked for and is not reported as failed evidence.
    QCOMPARE(failed.size(), 0);
    // Nothing that begins with the id is left, neither folder nor package. The database rows are
    // gone and the session has no current evidence any more.
    QCOMPARE(scene.entriesOf(evidenceId), QStringList());
    QCOMPARE(scene.evidenceRows(evidenceId), 0);
    QVERIFY(scene.evidenceId().isEmpty());
    QCOMPARE(log.messagesContaining("Video evidence cancellation cleanup").size(), 1);
    // The two results are logged separately, one for the files and one for the database rows, and
    // both have to be true.
    QVERIFY(log.messagesContaining("Video evidence cancellation cleanup")
                .first()
                .contains("filesRemoved true indexRemoved true"));
    QVERIFY(log.messagesContaining("Cancelled video evidence cleanup incomplete").isEmpty());
    QVERIFY(scene.session().custodyRows().filter("Video downloaded").isEmpty());
    QVERIFY(scene.noCookieFile());
    // The session goes on.
    QVERIFY(scene.session().custodyRows().filter("Session Closed").isEmpty());
}

void TestQuillonVideo::sessionEndDuringTheDownloadCancelsItFirst()
{
    VideoScene scene;
    QVERIFY(scene.load(QStringLiteral("/slow.html")));
    Quillon *quillon = scene.quillon();
    LogCapture log;
    const QString evidenceId = scene.downloadVideo();
    QVERIFY(downloadUnderWay(quillon));

    // During a running download the end of the session turns into a cancellation first. The
    // controller is cancelling as soon as the call returns, and the end itself waits for the
    // cleanup.
    quillon->endSession(0);
    QVERIFY(quillon->videoDownloadCancelling());
    // Closing again asks nothing more of the download.
    quillon->endSession(0);
    QCOMPARE(runSessionLoop(60000), 0);

    QVERIFY(processesMentioning(evidenceId).isEmpty());
    // Two end requests lead to one cancellation and, further down, to one termination row.
    QCOMPARE(auditLines(log, CancelAudit), 1);
    QCOMPARE(scene.entriesOf(evidenceId), QStringList());
    QCOMPARE(scene.evidenceRows(evidenceId), 0);
    const QStringList cleanup = log.messagesContaining("Video evidence cancellation cleanup");
    QCOMPARE(cleanup.size(), 1);
    const QStringList rows = scene.session().custodyRows();
    QCOMPARE(rows.filter("User-Initiated Termination").size(), 1);
    QCOMPARE(rows.constLast(), "System|Session Closed|");
    // The end came after the cleanup.
    const QStringList messages = log.messages();
    // Both positions are those of the first matching message, with -1 for not found. The last
    // check needs the cleanup to be found and the shutdown to come later in the log.
    qsizetype cleaned = -1;
    qsizetype closing = -1;
    for (qsizetype i = 0; i < messages.size(); ++i) {
        if (cleaned < 0 && messages.at(i).contains("Video evidence cancellation cleanup"))
            cleaned = i;
        if (closing < 0 && messages.at(i).contains("Authentication shutdown requested"))
            closing = i;
    }
    QVERIFY(cleaned >= 0 && closing > cleaned);
    QVERIFY(scene.noCookieFile());
}

void TestQuillonVideo::endsAskedDuringTheDownloadKeepTheFirstReason_data()
{
    // An end asked for with a reason, or with a signal when the reason is -1.
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");
    QTest::addColumn<QString>("description");
    // Reason 1 is the automatic close, 2 the close after a disk space warning and 0 the Stop. The
    // description belongs to the first of the two requests, and the signal is tried in both
    // places.
    QTest::newRow("automatic, then the Stop") << 1 << 0 << "Auto-Close Post-Acquisition: ";
    QTest::newRow("low disk space, then a signal")
        << 2 << -1 << "Acquisition closed by user after a low disk space warning.";
    QTest::newRow("a signal, then the Stop") << -1 << 0 << "Signal-Initiated Termination: ";
    QTest::newRow("the Stop, then a signal") << 0 << -1 << "User-Initiated Termination: ";
}

// The end that waits for the video evidence is the first one asked for: a
// later Stop or signal does not change the reason its record gives.
void TestQuillonVideo::endsAskedDuringTheDownloadKeepTheFirstReason()
{
    QFETCH(int, first);
    QFETCH(int, second);
    QFETCH(QString, description);
    VideoScene scene;
    QVERIFY(scene.load(QStringLiteral("/slow.html")));
    Quillon *quillon = scene.quillon();
    scene.downloadVideo();
    QVERIFY(downloadUnderWay(quillon));

    // Both requests are made before the event loop runs again, so the second one meets an end that
    // is still waiting for the cancellation.
    for (const int reason : {first, second}) {
        if (reason < 0)
            quillon->endSessionOnSignal(SIGTERM);
        else
            quillon->endSession(reason);
    }
    QCOMPARE(runSessionLoop(60000), 0);

    const QStringList rows = scene.session().custodyRows();
    // The pattern accepts every wording in the data table, not just the expected one. A second
    // record with the other reason would be found and make the count 2.
    const QStringList ends = rows.filter(QRegularExpression(
        QStringLiteral("^System\\|(.*-Initiated Termination: |Auto-Close Post-Acquisition: "
                       "|Acquisition closed by user after)")));
    QCOMPARE(ends.size(), 1);
    QVERIFY2(ends.constFirst().startsWith(QStringLiteral("System|") + description),
             qPrintable(ends.constFirst()));
    QCOMPARE(rows.constLast(), "System|Session Closed|");
}

void TestQuillonVideo::cookieFilesLeftByTheDownloaderGo()
{
    VideoScene scene(CookieLeavingYtDlp);
    QVERIFY(scene.load(QStringLiteral("/page.html")));
    // The stand-in writes its cookie files beside the clip, in the evidence.
    const QString evidenceId = scene.downloadVideo();
    QVERIFY(scene.session().waitUntilIdle(240000));
    QVERIFY(scene.noCookieFile());
    // The clip still became evidence, and its package holds no cookie either.
    const QString unpacked = scene.session().unpackEvidence(evidenceId);
    QVERIFY(!unpacked.isEmpty());
    const QStringList packed = CaptureSession::filesBelow(unpacked);
    // Anchored at the end, so <stem>.mp4-summary.json does not count as a clip.
    const QStringList clips = packed.filter(QRegularExpression("UTC\\.mp4$"));
    QCOMPARE(clips.size(), 1);
    QCOMPARE(readFile(unpacked + '/' + clips.first()), QByteArray("stand-in clip"));
    // Matches "cks" or "cks.txt" in either letter case as a whole file name at any depth, but not
    // a name that merely ends that way.
    const QRegularExpression cookieFile(QStringLiteral("(^|/)cks(\\.txt)?$"),
                                        QRegularExpression::CaseInsensitiveOption);
    QVERIFY(packed.filter(cookieFile).isEmpty());
}

void TestQuillonVideo::refusedCalls_data()
{
    QTest::addColumn<QString>("state");
    QTest::newRow("I2P route") << "i2p";
    QTest::newRow("busy outside a crawl") << "busy";
    QTest::newRow("another video evidence") << "video";
    QTest::newRow("session ending") << "ending";
}

void TestQuillonVideo::refusedCalls()
{
    QFETCH(QString, state);
    VideoScene scene;
    QVERIFY(scene.load(QStringLiteral("/plain.html")));
    Quillon *quillon = scene.quillon();
    QString running;
    // Each branch brings about one condition under which a new video evidence must be refused. The
    // running id stays empty except for "video", where it is that of the evidence already under
    // way.
    if (state == "i2p")
        scene.session().fixture().configuration()->i2pEnabled = true;
    else if (state == "busy")
        quillon->setIsBusy(true);
    else if (state == "video")
        running = scene.downloadVideo();
    else
        quillon->endSession(0);
    // Text, rows and spies are taken after the state has been set up. What differs afterwards can
    // only come from the refused call.
    const QString busyText = quillon->busyText();
    const QStringList rows = scene.session().custodyRows();
    QSignalSpy busy(quillon, &Quillon::isBusyChanged);
    QSignalSpy screenshot(quillon, &Quillon::isScreenshotChanged);
    QSignalSpy videoState(quillon, &Quillon::videoDownloadStateChanged);

    // A refusal changes nothing: the current evidence id is the same as before, no signal is
    // emitted, and neither the busy text nor the custody rows move.
    QCOMPARE(scene.downloadVideo(), running);
    QCOMPARE(busy.size(), 0);
    QCOMPARE(screenshot.size(), 0);
    QCOMPARE(videoState.size(), 0);
    QCOMPARE(quillon->busyText(), busyText);
    QCOMPARE(scene.session().custodyRows(), rows);
    if (state == "video") {
        // The first one still ends as it would have.
        QSignalSpy failed(quillon, &Quillon::videoEvidenceFailed);
        // The plain page has no video, so the first evidence ends with its one failure. The
        // refused call neither cancels it nor adds a failure of its own.
        QVERIFY(scene.session().waitUntilIdle(240000));
        QCOMPARE(failed.size(), 1);
    } else if (state == "ending") {
        // The end that was started for this row has to be completed before the scene is destroyed.
        QCOMPARE(runSessionLoop(60000), 0);
    }
}

void TestQuillonVideo::packagingWithoutVideo_data()
{
    // Each entry is "name=content", and an S in the name is replaced by a timestamp stem. "S.mp4="
    // is therefore an empty video file. The message is the log line expected exactly once.
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<bool>("required");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QString>("message");
    const QString critical = QStringLiteral("No non-empty downloaded video artifact was persisted");
    QTest::newRow("information and description only")
        << QStringList{"S.info.json={\"title\":\"T\"}", "S.description=text"} << true << false
        << critical;
    QTest::newRow("empty video")
        << QStringList{"S.mp4=", "S.info.json={}"} << true << false
        << "Quillon failed to create downloaded video artifact: {folder}/S.mp4";
    // None of these counts as a finished video: a record of the media address, cookie files, a
    // partial download, a single format not yet merged, and url.txt.
    QTest::newRow("downloader records and cookie files are no video")
        << QStringList{"S.source.json={\"url\":\"u\"}", "cks=c", "cks.txt=c", "S.mp4.part=x",
                       "S.f137.mp4=x", "url.txt=u"}
        << true << false << critical;
    QTest::newRow("optional, empty folder")
        << QStringList() << false << true
        << "No optional video was downloaded; continuing evidence finalization";
    // Optional means that a folder without any video is fine. An empty video file shows that a
    // download was tried and failed, so the result is false even though none was required.
    QTest::newRow("optional, but an empty video was there")
        << QStringList{"S.webm="} << false << false << critical;
}

void TestQuillonVideo::packagingWithoutVideo()
{
    QFETCH(QStringList, files);
    QFETCH(bool, required);
    QFETCH(bool, result);
    QFETCH(QString, message);
    VideoScene scene;
    QVERIFY(scene.load(QStringLiteral("/plain.html")));
    const QString folder = scene.openVideoEvidence();
    const QString stem = TimeStamp::ForFileName(QString());
    for (const QString &file : files) {
        // The entry is split at its first "=" only, and later ones stay in the content. The
        // replacement swaps every capital S in the name, so a new row may use that letter only as
        // the placeholder.
        QString name = file.section(u'=', 0, 0);
        QVERIFY(putFile(folder + '/' + name.replace(u'S', stem), file.section(u'=', 1).toUtf8()));
    }
    const QStringList before = fileNames(folder);
    const QStringList rows = scene.session().custodyRows();
    LogCapture log;

    // Starts with the opposite of the expected value, so the check shows that the call really
    // wrote to it. It is true in all rows, including the one in which the call succeeds.
    bool noVideo = false;
    QCOMPARE(scene.quillon()->addDownloadedVideos(required, &noVideo), result);
    QVERIFY(noVideo);
    // The message is copied first because replace() changes the string in place. "{folder}"
    // becomes the real folder and "/S." the real stem, which gives the full path of the empty
    // file.
    QCOMPARE(log.messagesContaining(QString(message).replace("{folder}", folder).replace(
                                        "/S.", '/' + stem + '.'))
                 .size(),
             1);
    // Nothing is recorded, removed or added.
    QCOMPARE(scene.session().custodyRows(), rows);
    // The packaging must leave a folder without a video as it is. That also allows the second call
    // below to meet the same files and give the same result.
    QCOMPARE(fileNames(folder), before);
    // Without the out-parameter, as the finalisation asks.
    QCOMPARE(scene.quillon()->addDownloadedVideos(required), result);
}

// The video is digested on a worker while the event loop runs; packaging then
// records those digests without reading the file again: a rewrite that keeps
// its size and time is not seen.
void TestQuillonVideo::packagingRecordsTheDigestsTakenAhead()
{
    VideoScene scene;
    QVERIFY(scene.load(QStringLiteral("/plain.html")));
    const QString folder = scene.openVideoEvidence();
    scene.quillon()->vevovovir()->setWebViews(objectOf(scene.session().left()), QVariant());
    const QString video = folder + QStringLiteral("/20261218-101500123UTC.mp4");
    // 9 MiB and 5 bytes, 9437189 in all, every byte an "a".
    const QByteArray taken(9 * 1048576 + 5, 'a');
    QVERIFY(putFile(video, taken));
    const QDateTime modified = QFileInfo(video).lastModified();

    QFutureWatcher<DigestedFiles> watcher;
    // The spy is connected before the future is set, so even a quick worker cannot finish unseen.
    // Waiting on it runs the event loop, through which the watcher delivers its signal.
    QSignalSpy finished(&watcher, &QFutureWatcherBase::finished);
    watcher.setFuture(QtConcurrent::run(
        [folder] { return DigestedFiles::ofFiles(ytDlpOutputCandidates(folder)); }));
    QVERIFY(finished.wait(30000));
    // The expected digests are computed from the file while it still holds the first content,
    // separately from the worker's result.
    const FileDigests::Result ahead = FileDigests::ofFile(video);
    // Same length, other content. If the packaging read the file again, it would record the
    // digests of the "b" bytes and the comparison at the end would fail.
    QVERIFY(putFile(video, QByteArray(taken.size(), 'b')));
    QFile rewritten(video);
    QVERIFY(rewritten.open(QIODevice::ReadWrite));
    // Setting the time needs an open file. ReadWrite does not truncate an existing one, and
    // nothing is written through this handle, so size and content stay. Size and modification time
    // are then the same as when the digests were taken.
    QVERIFY(rewritten.setFileTime(modified, QFileDevice::FileModificationTime));
    rewritten.close();

    bool noVideo = true;
    // The digests go in as the third argument. The other packaging tests omit it.
    QVERIFY(scene.quillon()->addDownloadedVideos(true, &noVideo, watcher.result()));
    QVERIFY(!noVideo);
    const EventModel *model = scene.quillon()->eventModel();
    QStringList recorded;
    // Walks from the last row to the first, which puts the events in the order in which they were
    // recorded. Events without an evidence file are passed over, as the member is null for them.
    for (int row = model->rowCount() - 1; row >= 0; --row) {
        const Event *event = model->eventAt(row);
        if (!event->evidenceFile)
            continue;
        const HashInfo *hashes = event->evidenceFile->fileInfo()->hashInfo();
        recorded << event->evidenceFile->FileName() + ' ' + hashes->sha2_256() + ' '
                        + hashes->md5() + ' ' + hashes->sha3_256();
    }
    QCOMPARE(recorded.size(), 2);
    // All three digests are compared with those of the first content. For the summary only the
    // name is checked, because it is written during the packaging and has no digest taken ahead.
    QCOMPARE(recorded.first(), QFileInfo(video).fileName() + ' ' + ahead.sha2_256 + ' '
                                   + ahead.md5 + ' ' + ahead.sha3_256);
    QVERIFY(recorded.last().startsWith(QFileInfo(video).fileName() + "-summary.json "));
}

void TestQuillonVideo::packagingTwoVideos()
{
    VideoScene scene;
    QVERIFY(scene.load(QStringLiteral("/plain.html")));
    const QString folder = scene.openVideoEvidence();
    // The view supplies the title of the loaded page, which names the second video below because
    // that one brings no title.
    scene.quillon()->vevovovir()->setWebViews(objectOf(scene.session().left()), QVariant());
    const QString first = QStringLiteral("20261218-101500123UTC");
    const QString second = QStringLiteral("20261218-101500456UTC");
    // The first video has a title, a status file, subtitles and a source record; the second has
    // only a description. Each sidecar belongs to the video with the same stem, and url.txt
    // belongs to the folder as a whole.
    const QMap<QString, QByteArray> files{
        {first + ".mp4", "first video"},
        {first + ".info.json", R"({"title": "First", "webpage_url": "https://page"})"},
        {first + ".yt-dlp-status.json", R"({"Attempts": [{"Stage": "video"}]})"},
        {first + ".manual.en.vtt", "WEBVTT\n"},
        {first + ".source.json", R"({"url": "https://media"})"},
        {second + ".webm", "second video"},
        {second + ".description", "About the second"},
        {"url.txt", " https://media/direct \n"}};
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        QVERIFY(putFile(folder + '/' + it.key(), it.value()));

    bool noVideo = true;
    QVERIFY(scene.quillon()->addDownloadedVideos(true, &noVideo));
    QVERIFY(!noVideo);

    // Two events each, in the order of the files.
    const EventModel *model = scene.quillon()->eventModel();
    QStringList recorded;
    for (int row = model->rowCount() - 1; row >= 0; --row) {
        const Event *event = model->eventAt(row);
        if (event->evidenceFile)
            recorded << event->description + ' ' + event->evidenceFile->FileName();
    }
    // Only the last four events count, so earlier ones with a file would not disturb the check.
    // Each video is followed by its own summary before the next video begins.
    QCOMPARE(recorded.mid(recorded.size() - 4),
             QStringList({"Video downloaded " + first + ".mp4",
                          "Evidence summary saved (JSON) " + first + ".mp4-summary.json",
                          "Video downloaded " + second + ".webm",
                          "Evidence summary saved (JSON) " + second + ".webm-summary.json"}));

    // The media files and their summaries stay with the downloader's record.
    QCOMPARE(fileNames(folder),
             QStringList({first + ".mp4", first + ".mp4-summary.json", first + ".source.json",
                          second + ".webm", second + ".webm-summary.json"}));
    QCOMPARE(readFile(folder + '/' + first + ".mp4"), QByteArray("first video"));
    // Returns the yt-dlp part of a summary together with the embedded file names in the order in
    // which the summary lists them.
    const auto embeddedOf = [&folder](const QString &media) {
        const QJsonObject ytDlp = jsonObject(readFile(folder + '/' + media + "-summary.json"))
                                      .value("YT-DLP Information")
                                      .toObject();
        QStringList names;
        for (const QJsonValue &item : ytDlp.value("Embedded flag results").toArray())
            names << item.toObject().value("File name").toString();
        return std::make_pair(ytDlp, names);
    };
    const auto [firstInformation, firstNames] = embeddedOf(first + ".mp4");
    // Unlike in the first test the order is checked here, and it is alphabetical. The source
    // record is not embedded, which is why it is still in the folder.
    QCOMPARE(firstNames, QStringList({first + ".info.json", first + ".manual.en.vtt",
                                      first + ".yt-dlp-status.json"}));
    // Comes from url.txt with the surrounding blanks and the line end removed, not from the
    // address in the source record.
    QCOMPARE(firstInformation.value("Source URL").toString(), "https://media/direct");
    const QJsonArray attempts{QJsonObject{{"Stage", "video"}}};
    QCOMPARE(firstInformation.value("Collection attempts").toArray(), attempts);
    QCOMPARE(firstInformation.value("Metadata").toObject().value("Title").toString(), "First");
    const auto [secondInformation, secondNames] = embeddedOf(second + ".webm");
    QCOMPARE(secondNames, QStringList({second + ".description"}));
    // Without an information JSON the key is left out altogether, instead of holding an empty
    // object.
    QVERIFY(!secondInformation.contains("Metadata"));

    const auto fileInformation = [&folder](const QString &media) {
        return jsonObject(readFile(folder + '/' + media + "-summary.json"))
            .value("File information")
            .toObject();
    };
    // The name is made from the title in the information JSON and the extension of the media file:
    // "First" and ".mp4" give "First.mp4".
    QCOMPARE(fileInformation(first + ".mp4").value("Original File Name").toString(), "First.mp4");
    QCOMPARE(fileInformation(first + ".mp4").value("Download Timestamp").toString(), first);
    // No title: the page's.
    QCOMPARE(fileInformation(second + ".webm").value("Original File Name").toString(),
             "Harbour clip.webm");
    // Each summary takes the timestamp from its own file name, so two videos in one folder keep
    // their separate times.
    QCOMPARE(fileInformation(second + ".webm").value("Download Timestamp").toString(), second);
}

QTEST_MAIN(TestQuillonVideo)
#include "tst_quillonvideo.moc"
