#include "reviewwindowsession.h"

#include "pngbytes.h"
#include "quickitemsearch.h"
#include "reviewevidencerow.h"
#include "scriptedreviewdialogs.h"
#include "testfiles.h"
#include "windowgrab.h"

#include "controller/quillon.h"
#include "session/acquisition.h"

#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using Call = ScriptedReviewDialogs::Call;

namespace {

const QString ArtifactFolder = QStringLiteral(TEST_ARTIFACTS);

// Named as the recorder names them, listed by name whatever the case of its letters.
const QString FirstVideo = QStringLiteral("/Video/a-Video.mp4");
const QString SecondVideo = QStringLiteral("/Video/B-Video.webm");

// Stored with and without the separator after the root.
enum Screenshot { Rooted, Unrooted, Last };
const QStringList ScreenshotPaths{QStringLiteral("/Screenshots/S-1-Screenshot.png"),
                                  QStringLiteral("Screenshots/S-2-Screenshot.png"),
                                  QStringLiteral("/Screenshots/S-3-Screenshot.png")};
const QList<QColor> ScreenshotColours{QColor(200, 30, 30), QColor(30, 160, 60),
                                      QColor(40, 70, 200)};

QByteArray colouredPng(const QColor &colour)
{
    QImage image(320, 200, QImage::Format_RGB32);
    image.fill(colour);
    return PngBytes::written(image);
}

// ffmpeg makes no folder.
bool writeVideo(const QString &path, double seconds = 1)
{
    return QDir().mkpath(QFileInfo(path).path()) && writeTestVideo(path, seconds);
}

QColor rowColour(const ReviewWindowSession &review, const QString &list, const QString &text,
                 int index)
{
    return findQuickItem(review.listRow(list, index), text)->property("color").value<QColor>();
}

int currentIndex(const ReviewWindowSession &review, const QString &list)
{
    return review.item(list)->property("currentIndex").toInt();
}

// Clicks the menu's Download once its list has laid its entries out.
bool chooseMenuDownload(const ReviewWindowSession &review)
{
    QObject *menu = review.object(QStringLiteral("reviewFileMenu"));
    QQuickItem *download = review.fileMenuItem(QStringLiteral("reviewFileDownload"));
    if (!menu || !download)
        return false;
    const auto laidOut = [menu] {
        return menu->property("height").toReal()
               > menu->property("topPadding").toReal() + menu->property("bottomPadding").toReal();
    };
    if (!QTest::qWaitFor(laidOut))
        return false;
    const QPointF centre =
        download->mapToScene(QPointF(download->width() / 2, download->height() / 2));
    QTest::mouseClick(review.window(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    return true;
}

QQuickItem *viewerDownload(const ReviewWindowSession &review)
{
    return findQuickItem(review.item(QStringLiteral("screenshotImage")),
                         QStringLiteral("customImageDownloadButton"));
}

} // namespace

// The VIDEO and SCREENSHOTS pages of a review over the real controller: the recordings it
// found in the acquisition folder loaded in the real player over FFmpeg's back end without
// playing, the screenshots the acquisition database stores shown from their image data, and
// both saved through the window's file menu and the viewer to the same file of the folder.
class TestReviewWindowMedia : public QObject
{
    Q_OBJECT

private slots:
    void cleanupTestCase();

    void withoutRecordingsThePageSaysWhy_data();
    void withoutRecordingsThePageSaysWhy();

    void firstRecordingIsLoadedNotPlaying();
    void rightClickOnARecordingLoadsItAndOffersOnlyDownload();
    void firstScreenshotShowsFromItsImageData();
    void railKeysStepThroughScreenshotsWithoutWrapping();
    void viewerAndMenuSaveTheSameFile_data();
    void viewerAndMenuSaveTheSameFile();

private:
    // The session with recordings and screenshots, made at its first use.
    ReviewWindowSession &media();

    std::unique_ptr<ReviewWindowSession> m_media;
    Quillon *m_quillon = nullptr;
    std::shared_ptr<ScriptedReviewDialogs::Script> m_script;
    QTemporaryDir m_outside;
};

void TestReviewWindowMedia::cleanupTestCase()
{
    m_media.reset();
    QGuiApplication::setQuitOnLastWindowClosed(true);
}

ReviewWindowSession &TestReviewWindowMedia::media()
{
    if (m_media)
        return *m_media;
    ReviewedAcquisition acquisition;
    acquisition.videoRecording = true;
    m_media = std::make_unique<ReviewWindowSession>(acquisition);
    [this] {
        QVERIFY(m_media->isPrepared());
        const QString folder = m_media->fixture().acquisitionFolder();
        QVERIFY(writeVideo(folder + SecondVideo));
        // Long enough to be still playing across a change of tab.
        QVERIFY(writeVideo(folder + FirstVideo, 30));
        for (int i = 0; i < ScreenshotPaths.size(); ++i) {
            // The file on disk differs from the stored image: the page shows the stored one.
            QVERIFY(putFile(folder + QLatin1Char('/') + ScreenshotPaths.at(i),
                            colouredPng(Qt::white)));
            QVERIFY(ReviewEvidenceRow::insert(m_media->fixture().databasePath(),
                                              {QStringLiteral("S-%1").arg(i + 1),
                                               QStringLiteral("Screenshot"), ScreenshotPaths.at(i),
                                               colouredPng(ScreenshotColours.at(i))}));
        }
        m_quillon = m_media->open();
        QVERIFY(m_quillon);
        m_script = std::make_shared<ScriptedReviewDialogs::Script>();
        m_quillon->setReviewDialogs(std::make_unique<ScriptedReviewDialogs>(m_script));
    }();
    return *m_media;
}

void TestReviewWindowMedia::withoutRecordingsThePageSaysWhy_data()
{
    QTest::addColumn<bool>("recording");
    QTest::addColumn<QString>("text");
    QTest::newRow("recording off")
        << false << QStringLiteral("The user disabled the video recording for this acquisition.");
    QTest::newRow("recording on") << true
                                  << QStringLiteral(
                                         "Video not found or recorded due an internal error.");
}

// Neither list nor player without a recording, only the reason; nor is a video file beside a
// review whose recording was off listed. The screenshots page is empty and offers no download.
void TestReviewWindowMedia::withoutRecordingsThePageSaysWhy()
{
    QFETCH(bool, recording);
    QFETCH(QString, text);
    ReviewedAcquisition acquisition;
    acquisition.videoRecording = recording;
    ReviewWindowSession review(acquisition);
    QVERIFY(review.isPrepared());
    if (!recording)
        QVERIFY(writeVideo(review.fixture().acquisitionFolder() + FirstVideo));
    QVERIFY(review.open());

    QVERIFY(review.click(QStringLiteral("videoTabButton")));
    QTRY_VERIFY(review.item("videoTab")->isVisible());
    QQuickItem *empty = review.item(QStringLiteral("videoEmptyText"));
    QVERIFY(empty->isVisible());
    QCOMPARE(empty->property("text").toString(), text);
    QVERIFY(!review.item("videoGrid")->isVisible());
    QVERIFY(!review.item("reviewVideoPlayer")->isVisible());
    // The whole reason shows, not cut at the page's edge.
    QVERIFY(empty->property("implicitWidth").toReal() <= empty->width());
    QVERIFY(saveDrawnWindowGrab(review.window(), ArtifactFolder,
                                QStringLiteral("video-empty-%1").arg(recording ? "on" : "off")));

    QVERIFY(review.click(QStringLiteral("screenshotsTabButton")));
    QTRY_VERIFY(review.item("screenshotTab")->isVisible());
    QCOMPARE(review.item("screenshotList")->property("count").toInt(), 0);
    QQuickItem *viewer = review.item(QStringLiteral("screenshotImage"));
    QVERIFY(viewer->isVisible());
    QCOMPARE(viewer->property("source").toUrl(), QUrl());
    QVERIFY(!viewerDownload(review)->isEnabled());
    QVERIFY(
        saveDrawnWindowGrab(review.window(), ArtifactFolder,
                            QStringLiteral("screenshots-empty-%1").arg(recording ? "on" : "off")));
}

// Before the page is ever shown the first recording, by name whatever the case, is current
// and loaded, and stays paused; a change of tab neither pauses nor clears the player.
void TestReviewWindowMedia::firstRecordingIsLoadedNotPlaying()
{
    ReviewWindowSession &review = media();
    QVERIFY(m_quillon);
    const QString folder = review.fixture().acquisitionFolder();
    QObject *player = review.item(QStringLiteral("reviewVideoPlayer"));
    QCOMPARE(review.item("listVideos")->property("count").toInt(), 2);
    QCOMPARE(currentIndex(review, "listVideos"), 0);
    QCOMPARE(player->property("currentFile").toString(),
             m_quillon->reviewFileUrl(folder + FirstVideo));
    QVERIFY(!player->property("isPlaying").toBool());

    QVERIFY(review.click(QStringLiteral("videoTabButton")));
    QTRY_VERIFY(review.item("videoTab")->isVisible());
    QVERIFY(!review.item("videoEmptyText")->isVisible());
    for (int row = 0; row < 2; ++row) {
        QTRY_VERIFY(review.listRow("listVideos", row));
        const QString path = row == 0 ? folder + FirstVideo : folder + SecondVideo;
        const QString shown = findQuickItem(review.listRow("listVideos", row), "videoItemText")
                                  ->property("text")
                                  .toString();
        const QString displayName = m_quillon->reviewFileDisplayName(path);
        QCOMPARE(shown, displayName.isEmpty() ? QFileInfo(path).fileName() : displayName);
        QCOMPARE(rowColour(review, "listVideos", "videoItemText", row),
                 QColor(row == 0 ? "#F9C712" : "#D8E5F7"));
    }
    QTRY_VERIFY(player->property("mediaDurationMs").toReal() > 0);
    QVERIFY(saveDrawnWindowGrab(review.window(), ArtifactFolder, QStringLiteral("video-first")));
    QVERIFY(saveItemGrab(review.item("reviewVideoPlayer"), ArtifactFolder,
                         QStringLiteral("video-first-player")));

    // Playing, it plays on while another tab is shown, and is where it was on the way back.
    QMetaObject::invokeMethod(player, "togglePlayback");
    QTRY_VERIFY(player->property("isPlaying").toBool());
    QVERIFY(review.click(QStringLiteral("screenshotsTabButton")));
    QTRY_VERIFY(!review.item("videoTab")->isVisible());
    QVERIFY(player->property("isPlaying").toBool());
    QVERIFY(review.click(QStringLiteral("videoTabButton")));
    QTRY_VERIFY(review.item("videoTab")->isVisible());
    QCOMPARE(player->property("currentFile").toString(),
             m_quillon->reviewFileUrl(folder + FirstVideo));
    QVERIFY(player->property("isPlaying").toBool());
    QMetaObject::invokeMethod(player, "togglePlayback");
    QTRY_VERIFY(!player->property("isPlaying").toBool());
}

// The right-clicked row becomes current and loaded; the menu opens at the click and offers
// the recording for a plain download only, which saves that file.
void TestReviewWindowMedia::rightClickOnARecordingLoadsItAndOffersOnlyDownload()
{
    ReviewWindowSession &review = media();
    QVERIFY(m_quillon);
    const QString path = review.fixture().acquisitionFolder() + SecondVideo;
    QVERIFY(review.click(QStringLiteral("videoTabButton")));
    QTRY_VERIFY(review.item("videoTab")->isVisible());
    QObject *player = review.item(QStringLiteral("reviewVideoPlayer"));
    QPoint at;
    QVERIFY(review.clickRow("listVideos", 1, Qt::RightButton, &at));
    QCOMPARE(currentIndex(review, "listVideos"), 1);
    QCOMPARE(player->property("currentFile").toString(), m_quillon->reviewFileUrl(path));
    QCOMPARE(rowColour(review, "listVideos", "videoItemText", 1), QColor("#F9C712"));
    QCOMPARE(rowColour(review, "listVideos", "videoItemText", 0), QColor("#D8E5F7"));
    QObject *menu = review.object(QStringLiteral("reviewFileMenu"));
    QTRY_VERIFY(menu->property("opened").toBool());
    QCOMPARE(menu->property("sourcePath").toString(), path);
    // At the click inside the row.
    QQuickItem *row = review.listRow("listVideos", 1);
    const QPointF clicked = row->mapToScene(QPointF(at));
    const QPointF menuTopLeft =
        qvariant_cast<QQuickItem *>(menu->property("contentItem"))->mapToScene(QPointF());
    QVERIFY(qAbs(menuTopLeft.x() - clicked.x()) < 30 && qAbs(menuTopLeft.y() - clicked.y()) < 30);
    QQuickItem *download = review.fileMenuItem(QStringLiteral("reviewFileDownload"));
    QVERIFY(download && download->isVisible() && download->isEnabled());
    QCOMPARE(download->property("text").toString(), QStringLiteral("Download"));
    QVERIFY(!review.fileMenuItem(QStringLiteral("reviewFileDownloadUnencrypted"))->isVisible());
    QVERIFY(saveDrawnWindowGrab(review.window(), ArtifactFolder, QStringLiteral("video-menu")));

    const QString destination = m_outside.filePath(QStringLiteral("saved-video.webm"));
    m_script->savePaths << destination;
    QVERIFY(chooseMenuDownload(review));
    QTRY_COMPARE(m_script->callsOf(Call::Save).size(), 1);
    QCOMPARE(readFile(destination), readFile(path));
    QVERIFY(!player->property("isPlaying").toBool());
}

// The first screenshot shows at once from the image the acquisition stored, not the file.
void TestReviewWindowMedia::firstScreenshotShowsFromItsImageData()
{
    ReviewWindowSession &review = media();
    QVERIFY(m_quillon);
    QVERIFY(review.click(QStringLiteral("screenshotsTabButton")));
    QTRY_VERIFY(review.item("screenshotTab")->isVisible());
    QCOMPARE(review.item("screenshotList")->property("count").toInt(), ScreenshotPaths.size());
    QCOMPARE(currentIndex(review, "screenshotList"), 0);
    QTRY_VERIFY(review.listRow("screenshotList", 0));
    QCOMPARE(findQuickItem(review.listRow("screenshotList", 0), "screenshotItemText")
                 ->property("text")
                 .toString(),
             QStringLiteral("S-1-Screenshot.png"));
    QCOMPARE(rowColour(review, "screenshotList", "screenshotItemText", 0), QColor("#F9C712"));
    QObject *viewer = review.item(QStringLiteral("screenshotImage"));
    QObject *stored = m_quillon->reviewAcquisition()->screenshots().constFirst();
    QCOMPARE(viewer->property("source").toString(),
             QStringLiteral("data:image/png;base64,")
                 + stored->property("imageBase64").toString());
    QTRY_COMPARE(viewer->property("status").toInt(), 1); // Image.Ready
    QVERIFY(waitForSwappedFrames(review.window(), 2, 2000));
    const QImage frame = review.window()->grabWindow();
    QQuickItem *viewport =
        findQuickItem(qobject_cast<QQuickItem *>(viewer), QStringLiteral("customImageViewport"));
    const QPointF centre =
        viewport->mapToScene(QPointF(viewport->width() / 2, viewport->height() / 2));
    QCOMPARE(frame.pixelColor((centre * frame.devicePixelRatio()).toPoint()),
             ScreenshotColours.at(Rooted));
    QVERIFY(saveWindowGrab(review.window(), ArtifactFolder, QStringLiteral("screenshots-first")));
}

// After a click on the tab, Down and Up on the rail move through the screenshots and stop at
// both ends; each screenshot shown is the current one's.
void TestReviewWindowMedia::railKeysStepThroughScreenshotsWithoutWrapping()
{
    ReviewWindowSession &review = media();
    QVERIFY(m_quillon);
    QVERIFY(review.click(QStringLiteral("screenshotsTabButton")));
    QTRY_VERIFY(review.item("screenshotTab")->isVisible());
    QVERIFY(review.clickRow("screenshotList", 0, Qt::LeftButton));
    QVERIFY(review.click(QStringLiteral("screenshotsTabButton")));
    QObject *viewer = review.item(QStringLiteral("screenshotImage"));
    const QList<QObject *> stored = m_quillon->reviewAcquisition()->screenshots();
    const QList<int> expected{Unrooted, Last, Last, Unrooted, Rooted, Rooted};
    const QList<int> keys{Qt::Key_Down, Qt::Key_Down, Qt::Key_Down,
                          Qt::Key_Up,   Qt::Key_Up,   Qt::Key_Up};
    for (int step = 0; step < keys.size(); ++step) {
        QTest::keyClick(review.window(), Qt::Key(keys.at(step)));
        QCOMPARE(currentIndex(review, "screenshotList"), expected.at(step));
        QCOMPARE(viewer->property("source").toString(),
                 QStringLiteral("data:image/png;base64,")
                     + stored.at(expected.at(step))->property("imageBase64").toString());
        if (step == 1)
            QVERIFY(saveDrawnWindowGrab(review.window(), ArtifactFolder,
                                        QStringLiteral("screenshots-last")));
    }
    // On another tab the keys leave the screenshots alone.
    QVERIFY(review.click(QStringLiteral("videoTabButton")));
    QTest::keyClick(review.window(), Qt::Key_Down);
    QCOMPARE(currentIndex(review, "screenshotList"), int(Rooted));
}

void TestReviewWindowMedia::viewerAndMenuSaveTheSameFile_data()
{
    QTest::addColumn<int>("row");
    QTest::newRow("leading separator") << int(Rooted);
    QTest::newRow("no leading separator") << int(Unrooted);
}

// Whether or not the stored path starts at the root, the viewer's Download and the menu's
// name the same file in the acquisition folder, never a sibling of it, and save that file.
void TestReviewWindowMedia::viewerAndMenuSaveTheSameFile()
{
    QFETCH(int, row);
    ReviewWindowSession &review = media();
    QVERIFY(m_quillon);
    QString relative = ScreenshotPaths.at(row);
    if (relative.startsWith(QLatin1Char('/')))
        relative.remove(0, 1);
    const QString file = review.fixture().acquisitionFolder() + QLatin1Char('/') + relative;
    QVERIFY(review.click(QStringLiteral("screenshotsTabButton")));
    QTRY_VERIFY(review.item("screenshotTab")->isVisible());

    QVERIFY(review.clickRow("screenshotList", row, Qt::RightButton));
    QCOMPARE(currentIndex(review, "screenshotList"), row);
    QObject *menu = review.object(QStringLiteral("reviewFileMenu"));
    QTRY_VERIFY(menu->property("opened").toBool());
    QCOMPARE(menu->property("sourcePath").toString(), file);
    QCOMPARE(review.item("screenshotImage")->property("downloadPath").toString(), file);
    QVERIFY(!review.fileMenuItem(QStringLiteral("reviewFileDownloadUnencrypted"))->isVisible());
    QVERIFY(saveDrawnWindowGrab(review.window(), ArtifactFolder,
                                QStringLiteral("screenshots-menu-%1").arg(row)));
    const QString fromMenu = m_outside.filePath(QStringLiteral("menu-%1.png").arg(row));
    m_script->savePaths << fromMenu;
    const qsizetype saves = m_script->callsOf(Call::Save).size();
    QVERIFY(chooseMenuDownload(review));
    QTRY_COMPARE(m_script->callsOf(Call::Save).size(), saves + 1);
    QTRY_VERIFY(!menu->property("visible").toBool());

    const QString fromViewer = m_outside.filePath(QStringLiteral("viewer-%1.png").arg(row));
    m_script->savePaths << fromViewer;
    QQuickItem *download = viewerDownload(review);
    QVERIFY(download->isEnabled());
    QTest::mouseClick(
        review.window(), Qt::LeftButton, Qt::NoModifier,
        download->mapToScene(QPointF(download->width() / 2, download->height() / 2)).toPoint());
    QTRY_COMPARE(m_script->callsOf(Call::Save).size(), saves + 2);
    QCOMPARE(readFile(fromMenu), readFile(file));
    QCOMPARE(readFile(fromViewer), readFile(file));
}

QTEST_MAIN(TestReviewWindowMedia)
#include "tst_reviewwindowmedia.moc"
