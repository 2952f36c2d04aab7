/*
 * Opens one review window for the whole run and taps the rows of its file tree, then checks which
 * viewer has taken the file, through the QML properties of the player and the preview pane.
 * initTestCase() adds its own files to the fixture's acquisition, records the folder's digests and
 * only then opens the window. The tests share that window, so each starts from what the one before
 * left on screen; only the scripted dialogs are new for each. The last test compares the digests
 * again.
 */
#include "reviewwindowsession.h"

#include "enginetestsupport.h"
#include "reviewableacquisition.h"
#include "quickitemsearch.h"
#include "scriptedreviewdialogs.h"
#include "testfiles.h"
#include "windowgrab.h"

#include "controller/quillon.h"

#include <QDir>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString ArtifactFolder = QStringLiteral(TEST_ARTIFACTS);
// Notes and Folder are relative to the acquisition folder, and also the texts their rows show in
// the tree.
const QString Notes = QStringLiteral("notes.txt");
const QString Folder = QStringLiteral("pages");

using Call = ScriptedReviewDialogs::Call;

} // namespace

// The SUMMARY page of the program's review window over the real controller: the file tree
// beside the preview pane, which of the two viewers a chosen file goes to, what a folder
// does, and the tree's download.
class TestReviewWindowSummary : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void chosenFileGoesToItsViewer_data();
    void chosenFileGoesToItsViewer();
    void folderEmptiesBoth_data();
    void folderEmptiesBoth();
    void treeDownloadSavesTheRowsFile();
    void playbackGoesOnInAnotherTab();
    // Has to stay the last test: Qt Test runs the slots in the order of their declaration, and
    // this one judges what all those before it have done to the folder.
    void acquisitionIsUnchanged();

private:
    QString inAcquisition(const QString &relative) const
    {
        return m_review->fixture().acquisitionFolder() + QLatin1Char('/') + relative;
    }
    QQuickItem *item(const char *objectName) const
    {
        return m_review->item(QLatin1String(objectName));
    }
    // The tree's row of the entry, once the model lists it; null after 10 s.
    QQuickItem *treeLabel(const QString &name) const;
    // Returns false when the row does not appear. True means only that the click was sent, so
    // callers wait for its effect themselves.
    bool tapEntry(const QString &name, Qt::MouseButton button = Qt::LeftButton) const;
    // The video in the player, and the preview pane empty.
    bool showsVideo(const QString &relative) const;

    std::unique_ptr<ReviewWindowSession> m_review;
    // Shared with the dialogs object given to the controller: the test queues answers in it and
    // reads back the recorded calls.
    std::shared_ptr<ScriptedReviewDialogs::Script> m_script;
    // Comes from m_review->open() and is not deleted here.
    Quillon *m_quillon = nullptr;
    // Lies outside the acquisition, so that a saved download does not alter the digests.
    QTemporaryDir m_outside;
    QHash<QString, QString> m_before;
};

QQuickItem *TestReviewWindowSummary::treeLabel(const QString &name) const
{
    QQuickItem *found = nullptr;
    // qWaitFor() runs the event loop between tries, which lets the tree create its rows. The
    // labels are searched afresh on each try, so no pointer from an earlier one is kept.
    const bool listed = QTest::qWaitFor(
        [&] {
            for (QQuickItem *label :
                 findQuickItems(item("scrollView"), QStringLiteral("summaryFileLabel"))) {
                // A hidden label with the right text does not count, since it could not be
                // clicked.
                if (label->isVisible() && label->property("text").toString() == name)
                    found = label;
            }
            return found != nullptr;
        },
        10000);
    return listed ? found : nullptr;
}

bool TestReviewWindowSummary::tapEntry(const QString &name, Qt::MouseButton button) const
{
    QQuickItem *label = treeLabel(name);
    if (!label)
        return false;
    // Near the left end instead of the centre, because a long name's label can reach beyond the
    // visible tree. In a label 18 px high the point is (20, 9); scene coordinates are also those
    // of the window, which mouseClick() expects.
    const QPointF at = label->mapToScene(QPointF(20, label->height() / 2));
    QTest::mouseClick(m_review->window(), button, Qt::NoModifier, at.toPoint());
    return true;
}

bool TestReviewWindowSummary::showsVideo(const QString &relative) const
{
    QQuickItem *player = item("allFilesVideoPlayer");
    QQuickItem *pane = item("allFilesWebView");
    // Only the end of currentFile is compared, so it does not matter whether the player holds a
    // path or a URL.
    return player->isVisible() && player->property("currentFile").toString().endsWith(relative)
           && pane->property("path").toString().isEmpty();
}

void TestReviewWindowSummary::initTestCase()
{
    m_review = std::make_unique<ReviewWindowSession>();
    QVERIFY(m_review->isPrepared());
    QVERIFY(writeTestVideo(inAcquisition(QStringLiteral("clip.MP4"))));
    QVERIFY(writeTestVideo(inAcquisition(QStringLiteral("clip.WebM"))));
    QVERIFY(putFile(inAcquisition(QStringLiteral("clip.avi")), "not a video the player takes"));
    QVERIFY(putFile(inAcquisition(Notes), "the investigator's notes"));
    // Wider than the tree: the tree scrolls sideways.
    QVERIFY(putFile(inAcquisition(QStringLiteral("long-") + QString(150, QLatin1Char('n'))
                                  + QStringLiteral(".txt")),
                    "long"));
    QVERIFY(QDir().mkpath(inAcquisition(Folder)));
    QVERIFY(putFile(inAcquisition(Folder + QStringLiteral("/inner.txt")), "inner"));
    // After the test's own files and before open(): anything written while the window opens would
    // then show as a difference.
    m_before = folderDigests(m_review->fixture().acquisitionFolder());
    m_quillon = m_review->open();
    QVERIFY(m_quillon);
    QTRY_VERIFY(item("acquisitionSummaryTab")->isVisible());
}

void TestReviewWindowSummary::cleanupTestCase()
{
    m_review.reset();
    // True is Qt's default for this flag; it is set once the session is gone.
    QGuiApplication::setQuitOnLastWindowClosed(true);
}

void TestReviewWindowSummary::init()
{
    // Runs before each data row too. A fresh script means that no queued path or recorded call is
    // left from an earlier test, which the count of one save in treeDownloadSavesTheRowsFile()
    // relies on.
    m_script = std::make_shared<ScriptedReviewDialogs::Script>();
    m_quillon->setReviewDialogs(std::make_unique<ScriptedReviewDialogs>(m_script));
}

void TestReviewWindowSummary::chosenFileGoesToItsViewer_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("video");
    // Letter case does not count; any other extension is previewed.
    QTest::newRow("upper-case MP4") << "clip.MP4" << true;
    // The order of the rows matters: this one follows a video, so it also shows that the player is
    // emptied when a text is chosen.
    QTest::newRow("text after a video") << Notes << false;
    QTest::newRow("mixed-case WebM") << "clip.WebM" << true;
    QTest::newRow("AVI") << "clip.avi" << false;
}

void TestReviewWindowSummary::chosenFileGoesToItsViewer()
{
    QFETCH(QString, name);
    QFETCH(bool, video);
    QVERIFY(tapEntry(name));
    QQuickItem *player = item("allFilesVideoPlayer");
    QQuickItem *pane = item("allFilesWebView");
    if (video) {
        QTRY_VERIFY(showsVideo(name));
        // Loaded, not started (a WebM file tells no duration).
        QCOMPARE(player->property("lastError").toString(), QString());
        QVERIFY(!player->property("isPlaying").toBool());
    } else {
        QTRY_COMPARE(pane->property("path").toString(), inAcquisition(name));
        // Waits for the preview to finish, so that the grabs below show the file and not a
        // half-loaded pane.
        QTRY_VERIFY(!pane->property("busy").toBool());
        QVERIFY(!player->isVisible());
        // Hiding the player is not enough; it must have let go of its file as well.
        QCOMPARE(player->property("currentFile").toString(), QString());
    }
    // The viewers' rounded frame is a mask layer, which the offscreen page's grab leaves out.
    const QString grabName = QStringLiteral("summary-") + QString(name).replace('.', '-');
    // Dots become dashes in the names: clip.MP4 gives summary-clip-MP4 for the page and
    // summary-clip-MP4-viewer for the viewer alone.
    QVERIFY(saveItemGrab(item("acquisitionSummaryTab"), ArtifactFolder, grabName));
    QVERIFY(saveItemGrab(video ? player : pane, ArtifactFolder, grabName + "-viewer"));
}

void TestReviewWindowSummary::folderEmptiesBoth_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("button");
    QTest::newRow("left tap after a video") << "clip.MP4" << int(Qt::LeftButton);
    // A right tap chooses the row as well, so it must empty the viewers just as a left one does.
    QTest::newRow("right tap after a text") << Notes << int(Qt::RightButton);
}

void TestReviewWindowSummary::folderEmptiesBoth()
{
    QFETCH(QString, before);
    QFETCH(int, button);
    QVERIFY(tapEntry(before));
    // Something must be on show first, or the empty viewers below would prove nothing.
    QTRY_VERIFY(item("allFilesVideoPlayer")->isVisible()
                || !item("allFilesWebView")->property("path").toString().isEmpty());
    QVERIFY(tapEntry(Folder, Qt::MouseButton(button)));
    QTRY_COMPARE(item("allFilesWebView")->property("path").toString(), QString());
    QVERIFY(!item("allFilesVideoPlayer")->isVisible());
    QCOMPARE(item("allFilesVideoPlayer")->property("currentFile").toString(), QString());
}

// The player does not follow the tab: another tab leaves the video playing. The tree, shown
// again, is laid out afresh from its left edge.
void TestReviewWindowSummary::playbackGoesOnInAnotherTab()
{
    QVERIFY(tapEntry(QStringLiteral("clip.MP4")));
    QTRY_VERIFY(showsVideo(QStringLiteral("clip.MP4")));
    QQuickItem *player = item("allFilesVideoPlayer");
    // The player's function is called by name, so a wrong name fails only at run time; the wait
    // below tells whether playback began.
    QMetaObject::invokeMethod(player, "togglePlayback");
    QTRY_VERIFY(player->property("isPlaying").toBool());
    QQuickItem *tree = item("summaryTree");
    // The content of a Qt Quick view need not begin at 0, so its left edge is read instead of
    // assumed.
    const qreal left = tree->property("originX").toReal();
    // More than 20 px of overflow is needed for left + 20 to be a valid position. The long file
    // name provides it.
    QTRY_VERIFY(tree->property("contentWidth").toReal() > tree->width() + 20);
    tree->setProperty("contentX", left + 20);
    QVERIFY(m_review->click(QStringLiteral("reportTabButton")));
    QTRY_VERIFY(!item("acquisitionSummaryTab")->isVisible());
    QVERIFY(player->property("isPlaying").toBool());
    QVERIFY(m_review->click(QStringLiteral("summaryTabButton")));
    QTRY_VERIFY(item("acquisitionSummaryTab")->isVisible());
    QTRY_COMPARE(tree->property("contentX").toReal(), left);
    // Stops the video again, so that it does not run on into the later tests.
    QMetaObject::invokeMethod(player, "togglePlayback");
    QTRY_VERIFY(!player->property("isPlaying").toBool());
}

// The menu's Download hands the row's absolute path to the controller's save, unchanged.
void TestReviewWindowSummary::treeDownloadSavesTheRowsFile()
{
    const QString destination = m_outside.filePath(QStringLiteral("saved-notes.txt"));
    // Queued before the menu is used, because the save dialog is answered from the script.
    m_script->savePaths << destination;
    QVERIFY(tapEntry(Notes, Qt::RightButton));
    // Keys reach the entry once the menu has finished opening.
    QObject *menu = item("scrollView")->findChild<QObject *>(QStringLiteral("summaryTreeMenu"));
    // The menu is a popup, hence a QObject but no QQuickItem, so it is found with findChild() and
    // not with item().
    QVERIFY(menu);
    QTRY_VERIFY(menu->property("opened").toBool());
    QQuickItem *download = item("summaryTreeDownload");
    QVERIFY(download && download->isVisible());
    // The menu's own keys: the first entry, then Return.
    QTest::keyClick(m_review->window(), Qt::Key_Down);
    // Return acts on the highlighted entry, so it may be sent only once Down has taken effect.
    QTRY_VERIFY(download->property("highlighted").toBool());
    QTest::keyClick(m_review->window(), Qt::Key_Return);
    QTRY_COMPARE(m_script->callsOf(Call::Save).size(), 1);
    QCOMPARE(readFile(destination), readFile(inAcquisition(Notes)));
}

void TestReviewWindowSummary::acquisitionIsUnchanged()
{
    // Two QHash objects are equal only with the same keys and values, so an entry added, lost or
    // changed fails here.
    QCOMPARE(folderDigests(m_review->fixture().acquisitionFolder()), m_before);
}

ENGINE_WIDGETS_TEST_MAIN(TestReviewWindowSummary)

#include "tst_reviewwindowsummary.moc"
