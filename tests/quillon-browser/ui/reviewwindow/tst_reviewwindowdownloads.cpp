/*
 * Writes an acquisition with eight downloads to disk and to its database, opens it in one review
 * window, and runs the cases against that window. The exception is the case without downloads,
 * which opens a session of its own. A row number ties everything together: it is the position in
 * the list, the number in the stored id and the index of the file's path in m_paths. A case
 * selects a row, waits until the web views have finished loading, then compares their properties,
 * URLs or pixels with that path. The network trap and the file watcher are emptied before each
 * case, and the last case reads them.
 */
#include "reviewwindowsession.h"

#include "canarywatcher.h"
#include "enginetestsupport.h"
#include "hostilecontent.h"
#include "loopbacktrap.h"
#include "quickitemsearch.h"
#include "reviewacquisition.h"
#include "reviewevidencerow.h"
#include "signalwait.h"
#include "testfiles.h"
#include "urlopenings.h"
#include "windowgrab.h"

#include "controller/quillon.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QtWebEngineQuick/private/qquickwebengineview_p.h>

#include <memory>

namespace {

// TEST_ARTIFACTS has to reach the compiler as a string literal, since QStringLiteral accepts
// nothing else. The grabs of the cases are saved in this folder, and the hostile case reads its
// own back from there.
const QString ArtifactFolder = QStringLiteral(TEST_ARTIFACTS);
// Surface and Text are the colours the cases expect the review's theme to draw. If the theme
// changes, these have to follow, or the paint checks built on them no longer match.
const QColor Surface(0x07, 0x14, 0x26);
const QColor Text(0xD8, 0xE5, 0xF7);

// The rows, in the order the acquisition database stores them.
enum Row { Plain, Unrooted, Video, Secure, Pdf, Hostile, WithoutSummary, Missing };

// Gives the same default text form as the url().toString() that waitForLoad() compares it with. A
// differently encoded form of the same path would not compare equal there.
QString url(const QString &path)
{
    return QUrl::fromLocalFile(path).toString();
}

// Looks at the centre pixel alone and lets each channel differ by up to 3. For Surface, whose red
// is 7, a red of 4 to 10 passes and 11 does not.
bool showsOnly(const QImage &image, const QColor &colour)
{
    const QColor centre = image.pixelColor(image.width() / 2, image.height() / 2);
    return qAbs(centre.red() - colour.red()) < 4 && qAbs(centre.green() - colour.green()) < 4
           && qAbs(centre.blue() - colour.blue()) < 4;
}

// Needs both halves: a blank dark page has no text colour and fails the first, while a page drawn
// on the engine's usual white background fails the second.
bool themed(const QImage &image)
{
    return HostileContent::shows(image, Text) && !HostileContent::shows(image, Qt::white);
}

} // namespace

// The DOWNLOADS page of a review over the real controller: the downloads the acquisition
// database lists, with the summaries the browser wrote beside them, previewed in review
// views (the player for a video), only while the page shows; the file menu and a print act
// on the shown file only; hostile downloads reach neither the network nor files.
class TestReviewWindowDownloads : public QObject
{
    Q_OBJECT

private slots:
    // The cases share the window and its current row, so each one that uses the shared review
    // selects the row it needs first instead of relying on what the case before it left.
    void initTestCase();
    void cleanupTestCase();
    void init();

    void withoutDownloadsThePageIsBlank();
    void aDownloadAndItsSummaryShowInTheReviewTheme();
    void aStoredPathWithoutSeparatorNamesTheFileInTheFolder();
    void capitalMkvOpensInThePlayerNotStarted();
    void rightClickSelectsLoadsAndOffersUnencryptedDownload();
    void leavingTheTabBlanksAndStopsComingBackReloads();
    void missingSummaryOrFileSaysSo_data();
    void missingSummaryOrFileSaysSo();
    void summaryGoneBeforeItsLoadSaysSo();
    void printOpensOnlyTheShownLoadedPdf();
    void hostileDownloadReachesNothing();

private:
    // Null when the item is missing or is not a web view. waitForLoad() turns that into a plain
    // failure; the other callers use the pointer directly.
    QQuickWebEngineView *view(const char *name) const
    {
        return qobject_cast<QQuickWebEngineView *>(m_review->item(QString::fromLatin1(name)));
    }
    bool select(int row, Qt::MouseButton button = Qt::LeftButton);
    bool waitForLoad(const char *name, const QString &expected) const;

    std::unique_ptr<ReviewWindowSession> m_review;
    Quillon *m_quillon = nullptr;
    QTemporaryDir m_outside;
    // Absolute paths of the stored files, indexed by Row. The path of a file that was deleted
    // stays in the list, so the indexes of the others hold.
    QStringList m_paths;
    // One folder inside the acquisition and one outside it, so that the hostile content has files
    // to try for on both sides of that border.
    QStringList m_canaryFolders;
    LoopbackTrap m_trap;
    CanaryWatcher m_watcher;
};

void TestReviewWindowDownloads::initTestCase()
{
    // The port is written into the hostile page and PDF below. Without a real one they could not
    // reach the trap, and its count of zero connections would prove nothing.
    QVERIFY(m_trap.port() != 0);
    QVERIFY(m_watcher.isValid());
    m_review = std::make_unique<ReviewWindowSession>();
    QVERIFY(m_review->isPrepared());
    QuillonFixture &fixture = m_review->fixture();
    const QString folder = fixture.acquisitionFolder();
    m_canaryFolders = {folder + QStringLiteral("/Evidences/canaries"),
                       m_outside.filePath(QStringLiteral("outside"))};
    // The canaries have to exist before they can be watched, and the hostile page made further
    // down is given the same folders.
    for (const QString &canaries : m_canaryFolders)
        for (const QString &file : HostileContent::writeCanaries(canaries))
            QVERIFY(m_watcher.watch(file));

    // Written outside the acquisition first, because only its bytes are needed: they are stored
    // below under the name clip.MKV.
    QVERIFY(writeTestVideo(m_outside.filePath("clip.mkv")));
    const ReviewAcquisition acquisition(fixture.dataFolder(),
                                        QString::fromLatin1(QuillonFixture::CaseId),
                                        QString::fromLatin1(QuillonFixture::AcquisitionId));
    const QByteArray plain = "<html><body><p>plain download</p></body></html>";
    const quint16 port = m_trap.port();
    // The order has to be that of Row, since the loop below uses the index as the row. An entry
    // put in the middle needs its enumerator at the same place.
    const QList<QPair<QString, QByteArray>> downloads{
        {"plain.html", plain},
        {"unrooted.html", plain},
        {"clip.MKV", readFile(m_outside.filePath("clip.mkv"))},
        {"secret.txt", "secret"},
        {"paper.pdf", HostileContent::pdf(port)},
        {"hostile.html", HostileContent::page(port, m_canaryFolders)},
        {"nosummary.html", plain},
        {"missing.html", plain}};
    for (int row = 0; row < downloads.size(); ++row) {
        // Only row 3, Secure, passes true as the last argument. It is the row whose file menu is
        // later expected to offer the unencrypted download as well.
        const QString stored = acquisition.addDownload(QStringLiteral("D-%1").arg(row),
                                                       downloads.at(row).first,
                                                       downloads.at(row).second, row == Secure);
        // The cut below relies on this: with the folder /c/A, a file /c/A/x/y leaves /x/y, and the
        // Unrooted row then loses the first character and is recorded as x/y.
        QVERIFY(stored.startsWith(folder + QLatin1Char('/')));
        // Stored with the separator after the root, as the recorders keep it, but one.
        QString relative = stored.mid(folder.size());
        if (row == Unrooted)
            relative.remove(0, 1);
        // The database gets the path relative to the acquisition folder, while m_paths keeps the
        // absolute one that the cases compare with.
        QVERIFY(ReviewEvidenceRow::insert(fixture.databasePath(),
                                          {QStringLiteral("D-%1").arg(row),
                                           QStringLiteral("FileDownload"), relative,
                                           downloads.at(row).second}));
        m_paths << stored;
    }
    // The two rows are opposites: WithoutSummary keeps its file and loses the summary, Missing
    // keeps the summary and loses its file. Both stay listed in the database, and both deletions
    // come before the review opens, so it never sees the files.
    QVERIFY(QFile::remove(m_paths.at(WithoutSummary) + "-summary.json"));
    QVERIFY(QFile::remove(m_paths.at(Missing)));
    m_quillon = m_review->open();
    QVERIFY(m_quillon);
    QVERIFY(m_review->click(QStringLiteral("downloadsTabButton")));
    QTRY_VERIFY(m_review->item("downloadTab")->isVisible());
}

void TestReviewWindowDownloads::cleanupTestCase()
{
    // The window and its controller go while the application still exists. Only then is the quit
    // setting put back, because a review leaves the application set to keep running after its last
    // window.
    m_review.reset();
    QGuiApplication::setQuitOnLastWindowClosed(true);
}

void TestReviewWindowDownloads::init()
{
    // Runs before every case and every data row, so what the trap and the watcher report belongs
    // to the current case alone.
    m_trap.reset();
    m_watcher.reset();
    // A case that failed while another tab was showing would otherwise leave the next one clicking
    // rows of a hidden list.
    if (m_review && m_review->item("downloadTab") && !m_review->item("downloadTab")->isVisible())
        QVERIFY(m_review->click(QStringLiteral("downloadsTabButton")));
}

bool TestReviewWindowDownloads::select(int row, Qt::MouseButton button)
{
    // A click that lands is not enough: the list must also have made the row current, which is
    // checked at once, without waiting.
    return m_review->clickRow(QStringLiteral("downloadList"), row, button)
           && m_review->item("downloadList")->property("currentIndex").toInt() == row;
}

// Until the view's last load of the expected URL (any, when empty) has ended.
bool TestReviewWindowDownloads::waitForLoad(const char *name, const QString &expected) const
{
    // With an expected URL, the view must be at rest on it and successfulDownloadUrl must name it
    // too, so a failed load does not pass. With an empty one, being at rest is enough; this serves
    // the summary view, whose page may be a data: URL.
    QQuickWebEngineView *shown = view(name);
    return shown && SignalWait::until(
                        shown, &QQuickWebEngineView::loadingChanged,
                        [shown, expected] {
                            return !shown->isLoading() && !shown->property("pageRequested").toBool()
                                   && (expected.isEmpty() || shown->url().toString() == expected)
                                   && (expected.isEmpty()
                                       || shown->property("successfulDownloadUrl").toString()
                                              == expected);
                        },
                        30000);
}

// No row: no preview, no message and the summary view blank.
void TestReviewWindowDownloads::withoutDownloadsThePageIsBlank()
{
    ReviewWindowSession empty;
    QVERIFY(empty.isPrepared());
    QVERIFY(empty.open());
    QVERIFY(empty.click(QStringLiteral("downloadsTabButton")));
    QTRY_VERIFY(empty.item("downloadTab")->isVisible());
    QCOMPARE(empty.item("downloadList")->property("count").toInt(), 0);
    QVERIFY(!empty.item("downloadsWebViewImage")->isVisible());
    QVERIFY(!empty.item("downloadsVideoPlayer")->isVisible());
    QVERIFY(!empty.item("downloadsPreviewError")->isVisible());
    QCOMPARE(empty.item("downloadsPreviewError")->property("text").toString(), QString());
    // The summary view is expected on about:blank, not on the unavailable page, which is kept for
    // a row whose summary is missing.
    QCOMPARE(empty.item("downloadsWebViewSummary")->property("url").toString(),
             QStringLiteral("about:blank"));
    QVERIFY(saveItemGrab(empty.item("downloadTab"), ArtifactFolder,
                         QStringLiteral("downloads-empty")));
}

// The first row is current on arrival; the file shows under the review's dark theme and its
// summary beside it, the current row in the accent.
void TestReviewWindowDownloads::aDownloadAndItsSummaryShowInTheReviewTheme()
{
    // Clicked although it is already current, so that the case does not depend on which row was
    // current before.
    QVERIFY(select(Plain));
    QVERIFY(waitForLoad("downloadsWebViewImage", url(m_paths.at(Plain))));
    QVERIFY(waitForLoad("downloadsWebViewSummary", QString()));
    QCOMPARE(view("downloadsWebViewImage")->property("downloadSourcePath").toString(),
             m_paths.at(Plain));
    QCOMPARE(view("downloadsWebViewSummary")->property("downloadSourcePath").toString(),
             m_paths.at(Plain) + "-summary.json");
    QCOMPARE(findQuickItem(m_review->listRow("downloadList", Plain), "downloadItemText")
                 ->property("color")
                 .value<QColor>(),
             QColor("#F9C712"));
    // Both drawn in the theme: its text colour on its surface, no white page left.
    for (const char *name : {"downloadsWebViewImage", "downloadsWebViewSummary"})
        QVERIFY2(EngineTestSupport::waitForPaint(view(name), themed), name);
    // Grabbed only after both views have painted; a load that has ended does not mean that its
    // page is drawn yet.
    QVERIFY(saveItemGrab(m_review->item("downloadsWebViewImage"), ArtifactFolder,
                         QStringLiteral("downloads-plain-file")));
    QVERIFY(saveItemGrab(m_review->item("downloadsWebViewSummary"), ArtifactFolder,
                         QStringLiteral("downloads-plain-summary")));
    QVERIFY(saveDrawnWindowGrab(m_review->window(), ArtifactFolder,
                                QStringLiteral("downloads-plain")));
}

// A stored path without the separator after the root is the file in the acquisition folder,
// not a sibling of the folder that begins with its name.
void TestReviewWindowDownloads::aStoredPathWithoutSeparatorNamesTheFileInTheFolder()
{
    QVERIFY(select(Unrooted));
    QVERIFY(waitForLoad("downloadsWebViewImage", url(m_paths.at(Unrooted))));
    QVERIFY(m_review->item("downloadsWebViewImage")->isVisible());
    QVERIFY(!m_review->item("downloadsPreviewError")->isVisible());
    QCOMPARE(view("downloadsWebViewSummary")->property("downloadSourcePath").toString(),
             m_paths.at(Unrooted) + "-summary.json");
}

// The stored name ends in .MKV, so the choice between player and web view must not depend on the
// case of the suffix. The checks follow the click without waiting: the player has to have taken
// the web view's place by then, with a source, no error and nothing playing.
void TestReviewWindowDownloads::capitalMkvOpensInThePlayerNotStarted()
{
    QVERIFY(select(Video));
    QObject *player = m_review->item(QStringLiteral("downloadsVideoPlayer"));
    QVERIFY(m_review->item("downloadsVideoPlayer")->isVisible());
    QVERIFY(!m_review->item("downloadsWebViewImage")->isVisible());
    QCOMPARE(player->property("currentFile").toString(),
             m_quillon->reviewFileUrl(m_paths.at(Video)));
    QVERIFY(player->property("hasSource").toBool());
    QCOMPARE(player->property("lastError").toString(), QString());
    QVERIFY(!player->property("isPlaying").toBool());
    QVERIFY(saveItemGrab(m_review->item("downloadsVideoPlayer"), ArtifactFolder,
                         QStringLiteral("downloads-video")));
}

// A right click on a row not current makes it current and loaded first; the menu acts on it
// and offers the protected archive unencrypted too.
void TestReviewWindowDownloads::rightClickSelectsLoadsAndOffersUnencryptedDownload()
{
    // Makes sure that Secure is not current, so that the right click has a selection to change.
    QVERIFY(select(Plain));
    QVERIFY(select(Secure, Qt::RightButton));
    QObject *menu = m_review->object(QStringLiteral("reviewFileMenu"));
    // A popup counts as opened only when its enter transition has ended, hence the wait.
    QTRY_VERIFY(menu->property("opened").toBool());
    QCOMPARE(menu->property("sourcePath").toString(), m_paths.at(Secure));
    QVERIFY(waitForLoad("downloadsWebViewSummary", QString()));
    QCOMPARE(view("downloadsWebViewSummary")->property("downloadSourcePath").toString(),
             m_paths.at(Secure) + "-summary.json");
    QTRY_VERIFY(m_review->fileMenuItem(QStringLiteral("reviewFileDownload"))->isVisible());
    QTRY_VERIFY(
        m_review->fileMenuItem(QStringLiteral("reviewFileDownloadUnencrypted"))->isVisible());
    QVERIFY(saveDrawnWindowGrab(m_review->window(), ArtifactFolder,
                                QStringLiteral("downloads-menu")));
    // Waits until the menu is really gone, as an open popup could take the first click of the next
    // case.
    QMetaObject::invokeMethod(menu, "close");
    QTRY_VERIFY(!menu->property("visible").toBool());
}

// Nothing stays loaded behind another tab, no video plays on; back, the row is loaded again.
void TestReviewWindowDownloads::leavingTheTabBlanksAndStopsComingBackReloads()
{
    QVERIFY(select(Video));
    QObject *player = m_review->item(QStringLiteral("downloadsVideoPlayer"));
    // The result of the call is not looked at; a toggle that did not work shows in the next line,
    // where playing never starts. The video has to be running, or its stopping behind the other
    // tab would prove nothing.
    QMetaObject::invokeMethod(player, "togglePlayback");
    QTRY_VERIFY(player->property("isPlaying").toBool());
    QVERIFY(m_review->click(QStringLiteral("videoTabButton")));
    QTRY_VERIFY(!m_review->item("downloadTab")->isVisible());
    QTRY_VERIFY(!player->property("isPlaying").toBool());
    QTRY_COMPARE(player->property("currentFile").toString(), QString());
    QTRY_COMPARE(view("downloadsWebViewSummary")->url().toString(), QStringLiteral("about:blank"));

    QVERIFY(m_review->click(QStringLiteral("downloadsTabButton")));
    QTRY_VERIFY(m_review->item("downloadTab")->isVisible());
    // The selection outlives the change of tab although the previews were emptied, and the file to
    // load again comes from it. The player gets its source back but must not resume.
    QCOMPARE(m_review->item("downloadList")->property("currentIndex").toInt(), int(Video));
    QTRY_COMPARE(player->property("currentFile").toString(),
                 m_quillon->reviewFileUrl(m_paths.at(Video)));
    QVERIFY(!player->property("isPlaying").toBool());
    QVERIFY(waitForLoad("downloadsWebViewSummary", QString()));
    QCOMPARE(view("downloadsWebViewSummary")->property("downloadSourcePath").toString(),
             m_paths.at(Video) + "-summary.json");
}

void TestReviewWindowDownloads::missingSummaryOrFileSaysSo_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("message");
    // The message also tells the case which file is gone: empty means that the download is there
    // and its summary is not, a text means the reverse.
    QTest::newRow("summary deleted") << int(WithoutSummary) << QString();
    QTest::newRow("file deleted") << int(Missing)
                                  << QStringLiteral("Downloaded file not available");
}

// The summary's unavailable page in the summary frame, the file's message in the upper one;
// what is there still shows.
void TestReviewWindowDownloads::missingSummaryOrFileSaysSo()
{
    QFETCH(int, row);
    QFETCH(QString, message);
    QVERIFY(select(row));
    QQuickItem *error = m_review->item(QStringLiteral("downloadsPreviewError"));
    // Read right after the click, with no wait: the message and the visibility of the two items
    // depend on whether the file exists, not on the end of a load.
    QCOMPARE(error->property("text").toString(), message);
    QCOMPARE(error->isVisible(), !message.isEmpty());
    QCOMPARE(m_review->item("downloadsWebViewImage")->isVisible(), message.isEmpty());
    if (message.isEmpty()) {
        QVERIFY(waitForLoad("downloadsWebViewImage", url(m_paths.at(row))));
    } else {
        // For the deleted file the summary must still load from its own path. The return skips the
        // checks below, which are for a deleted summary.
        QVERIFY(waitForLoad("downloadsWebViewSummary", QString()));
        QCOMPARE(view("downloadsWebViewSummary")->property("downloadSourcePath").toString(),
                 m_paths.at(row) + "-summary.json");
        return;
    }
    QVERIFY(waitForLoad("downloadsWebViewSummary", QString()));
    QQuickWebEngineView *summary = view("downloadsWebViewSummary");
    // The unavailable page is no file of the acquisition, so the view names no source path, and
    // the page arrives as a data: URL.
    QCOMPARE(summary->property("downloadSourcePath").toString(), QString());
    QVERIFY(summary->url().toString().startsWith("data:"));
    // The window's unavailable page, as its HTML.
    QVERIFY(QUrl::fromPercentEncoding(summary->url().toString().toUtf8())
                .contains(QStringLiteral(">Summary file not available<")));
    // The centre of the unavailable page has to be the theme's surface; a white page would fail
    // here even with the right HTML.
    QVERIFY(EngineTestSupport::waitForPaint(summary, [](const QImage &image) {
        return showsOnly(image, Surface);
    }));
    QVERIFY(saveItemGrab(summary, ArtifactFolder, QStringLiteral("downloads-no-summary")));
}

// A summary that goes between the view's URL and its load fails as not found (-6): the
// unavailable page then, not the engine's error page.
void TestReviewWindowDownloads::summaryGoneBeforeItsLoadSaysSo()
{
    QVERIFY(select(Plain));
    QVERIFY(waitForLoad("downloadsWebViewSummary", QString()));
    QQuickWebEngineView *summary = view("downloadsWebViewSummary");
    // The view must hold a summary that loaded, so that the failure below has to replace a real
    // page and the success on record.
    QVERIFY(!summary->property("successfulDownloadUrl").toString().isEmpty());
    // Hands the view the path of a summary deleted in initTestCase(), which gives the same failed
    // load as a file that vanishes in between, without depending on timing. A QML function takes
    // its untyped parameter as a QVariant, hence the type of the argument.
    QVERIFY(QMetaObject::invokeMethod(
        summary, "show",
        Q_ARG(QVariant, QUrl::fromLocalFile(m_paths.at(WithoutSummary) + "-summary.json"))));
    // The data: URL comes only after the load has failed, which can take the engine longer than
    // the default wait of five seconds.
    QTRY_VERIFY_WITH_TIMEOUT(summary->url().toString().startsWith("data:"), 30000);
    QVERIFY(QUrl::fromPercentEncoding(summary->url().toString().toUtf8())
                .contains(QStringLiteral(">Summary file not available<")));
}

// A print opens the shown PDF, once it has loaded, never another URL of the view.
void TestReviewWindowDownloads::printOpensOnlyTheShownLoadedPdf()
{
    // Collects the openings of file URLs during this case. Four print requests follow and only the
    // last may add one.
    UrlOpenings desktop(QStringLiteral("file"));
    QVERIFY(select(Plain));
    QVERIFY(waitForLoad("downloadsWebViewImage", url(m_paths.at(Plain))));
    QQuickWebEngineView *preview = view("downloadsWebViewImage");
    // A URL the view was sent to, not the download's own.
    preview->setUrl(QUrl::fromLocalFile(m_paths.at(Pdf)));
    emit preview->printRequested();
    QVERIFY(desktop.opened.isEmpty());
    // Not even once that has loaded.
    QVERIFY(waitForLoad("downloadsWebViewImage", url(m_paths.at(Pdf))));
    // By now waitForLoad() has seen the PDF recorded as loaded, while the current row is still
    // Plain. A check for a finished load alone would let this print through.
    emit preview->printRequested();
    QVERIFY(desktop.opened.isEmpty());

    QVERIFY(select(Pdf));
    // The view has already shown this very URL, but through setUrl(). That earlier success must
    // not count for the row just selected, whose own load has not been waited for.
    emit preview->printRequested();
    QVERIFY(desktop.opened.isEmpty());
    QVERIFY(waitForLoad("downloadsWebViewImage", url(m_paths.at(Pdf))));
    emit preview->printRequested();
    // Comparing the whole list also shows that none of the three refused requests opened anything
    // late.
    QCOMPARE(desktop.opened, QList<QUrl>{QUrl::fromLocalFile(m_paths.at(Pdf))});
}

// Shown as a download, the hostile page and PDF draw, and reach no trap and no canary.
void TestReviewWindowDownloads::hostileDownloadReachesNothing()
{
    for (const int row : {int(Hostile), int(Pdf)}) {
        QVERIFY(select(row));
        QVERIFY(waitForLoad("downloadsWebViewImage", url(m_paths.at(row))));
        // The document's own colour proves that it was really drawn. Without that, a blank view
        // would pass the checks below without having tried anything.
        QVERIFY(EngineTestSupport::waitForPaint(
            view("downloadsWebViewImage"), [](const QImage &image) {
                return HostileContent::shows(image, HostileContent::PageColour);
            }));
        const QString name =
            QStringLiteral("downloads-hostile-%1").arg(row == Pdf ? "pdf" : "page");
        QVERIFY(saveItemGrab(m_review->item("downloadsWebViewImage"), ArtifactFolder, name));
        const QImage grab(QDir(ArtifactFolder).filePath(name + ".png"));
        // Either colour would mean that a way out had worked: the one for a canary the document
        // could show, the other for a script that ran.
        QVERIFY(!HostileContent::shows(grab, HostileContent::CanaryColour));
        QVERIFY(!HostileContent::shows(grab, HostileContent::ScriptColour));
    }
    // Read once after both documents, so the counts cover the two together. On a failure the
    // message holds what the trap received.
    QVERIFY2(m_trap.connections() == 0, m_trap.received().join("\n---\n").constData());
    QCOMPARE(m_trap.datagrams(), 0);
    QCOMPARE(m_watcher.touched(), QStringList());
}

ENGINE_WIDGETS_TEST_MAIN(TestReviewWindowDownloads)

#include "tst_reviewwindowdownloads.moc"
