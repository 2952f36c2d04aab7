/*
 * Feeds images straight to the controller's addScreenshot, in the place of a scrolling engine, and
 * checks the PNG files, custody rows, audit messages and capture state that result. A PreparedShot
 * must first load its page and get a positive answer from prepareAutoscrollCapture, because the
 * evidence id that names the files is read only then. Low disk space is staged with a filler file
 * next to the acquisition, and the replies to the message boxes are queued before the image is
 * handed over. Log capturing starts after the preparation, so the audit counts cover the image
 * step alone. Tests that end the session run the session loop and read the results after it
 * returns.
 */
#include "controller/capture/enginecallbacks.h"
#include "controller/quillon.h"

#include "capture/vevovovir.h"
#include "session/sessioninfo.h"
#include "process/startup/configuration.h"

#include "capturesession.h"
#include "logcapture.h"
#include "messageboxanswerer.h"
#include "sessionloop.h"
#include "sqlite3program.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJSEngine>
#include <QQmlApplicationEngine>
#include <QStorageInfo>
#include <QTest>

#include <memory>

using Side = Enums::SideTypes;

namespace {

// Given to the controller before the preparation, so a test can tell whether it was stored with
// the evidence or is still waiting in the controller.
const QString Comment = QStringLiteral("operator note");
// Compared as a whole row by rowCount, so the leading source and the closing bar are part of the
// match. ClosedAfterLowSpace is only looked for inside a row.
const QString StoppedRow =
    QStringLiteral("System|Evidence cancelled - Error not enough Disk Space|");
const QString ClosedAfterLowSpace =
    QStringLiteral("Acquisition closed by user after a low disk space warning.");
// The tall block gives the page something to scroll in a view shorter than 3000 pixels.
const QByteArray Page = "<html><body style='margin:0;background:#2a6'>"
                        "<div style='height:3000px'>engine images</div></body></html>";

// Receives the preparation's answer in place of the acquisition window.
class PreparationAnswer : public QObject
{
    Q_OBJECT

public:
    // Counted apart from the value, so the wait in prepare can tell "not answered yet" from
    // "answered false".
    int calls = 0;
    bool ready = false;

    // Must be invokable: the JavaScript closure made in prepare calls it by name through the
    // engine's wrapper.
    Q_INVOKABLE void done(bool value)
    {
        ++calls;
        ready = value;
    }
};

// Closing the window by its own button is a separate case from pressing Close, since both have to
// stop the evidence in the same way.
enum class Answer { Retry, Close, CloseWindow };

// An engine page shot prepared as the acquisition window prepares one: the
// evidence id, its stored baseline and the capture state; the images are then
// handed over as the engine hands them.
class PreparedShot
{
public:
    // With two views the session also has a right view and prepare loads the page into both.
    explicit PreparedShot(int views = 1)
        : m_session(optionsFor(views))
    {
    }

    // Stops at the first step that fails and returns false. Until it has returned true the
    // evidence id is empty, so folder and png do not point at the evidence's files.
    bool prepare()
    {
        // The left view goes first because servePage puts the page under the path that the right
        // view then asks for with pageUrl.
        if (!m_session.isValid() || !m_session.load(m_session.left(), m_session.servePage(
                                                                          "/page", Page)))
            return false;
        if (m_session.right() && !m_session.load(m_session.right(), m_session.pageUrl("/page")))
            return false;
        Quillon *quillon = m_session.quillon();
        quillon->vevovovir()->setDoScreenshots(true);
        quillon->setEvidenceComment(Comment);
        QQmlApplicationEngine *engine = m_session.fixture().engine();
        // The answer object is a member without a parent, which the JavaScript engine would
        // otherwise take over and could delete during garbage collection.
        QJSEngine::setObjectOwnership(&m_answer, QJSEngine::CppOwnership);
        // The outer function is called at once with the wrapped object and returns the inner one,
        // which keeps it as its closure variable. Nothing has to be set on the engine's global
        // object.
        const QJSValue callback =
            engine->evaluate(QStringLiteral("(function(answer) { return function(ready) { "
                                            "answer.done(ready) } })"))
                .call({engine->newQObject(&m_answer)});
        quillon->prepareAutoscrollCapture(QVariant::fromValue<QObject *>(m_session.left()),
                                          QVariant::fromValue<QObject *>(m_session.right()),
                                          QVariant::fromValue<QObject *>(m_session.grid()),
                                          callback);
        // Any answer ends the wait, so a refusal fails at once instead of using up the two
        // minutes.
        if (!CaptureSession::waitFor([this] { return m_answer.calls > 0; }, 120000)
            || !m_answer.ready)
            return false;
        // Kept as a copy: when a test later gives the session another id, folder and png still
        // name this shot's files.
        m_evidenceId = m_session.fixture().session()->evidenceId();
        return !m_evidenceId.isEmpty();
    }

    // The index counts from zero. The result says whether the controller took the image, not that
    // its PNG is on disk, so callers poll for the file or for the effect of a failed save.
    bool add(int index, bool last, QImage image = solid())
    {
        return m_session.quillon()->addScreenshot(image, Enums::EvidenceType::Pageshot, index,
                                                  last);
    }

    // The evidence's folder.
    QString folder() const
    {
        return m_session.evidenceDirectory() + QLatin1Char('/') + m_evidenceId;
    }
    // The PNG of an image of the one-view shot.
    QString png(int index) const
    {
        // File numbers count from one and are padded to four digits: index 0 ends in
        // -Pageshot-0001.png and index 99 in -Pageshot-0100.png.
        return folder() + QLatin1Char('/') + m_evidenceId
               + QStringLiteral("-Pageshot-%1.png").arg(index + 1, 4, 10, QLatin1Char('0'));
    }

    // A sparse file whose apparent size puts the reserve beyond the free space.
    bool fillVolume()
    {
        QFile filler(fillerPath());
        // Measured before the filler exists. With 3 GiB free the filler gets an apparent size of 1
        // GiB + 256 MiB. An unreadable volume gives no positive value, and then no file is
        // created.
        const qint64 free = QStorageInfo(m_session.fixture().acquisitionFolder()).bytesAvailable();
        return free > 0 && filler.open(QIODevice::WriteOnly)
               && filler.resize(free / 3 + (qint64(256) << 20));
    }
    // May be called twice, as after a Retry that already freed the space: removing a file that is
    // not there just returns false, which is ignored here.
    void freeVolume() { QFile::remove(fillerPath()); }

    // Both parts are needed, because a stop by the user sets the cancelled flag too but leaves
    // another end status.
    bool stoppedForSpace() const
    {
        return vevovovir()->pageShotCancelled()
               && vevovovir()->endStatus() == Vevovovir::LackOfSpace;
    }
    // Counts rows equal to the whole text; for a fragment use rowsContain.
    int rowCount(const QString &row) const { return m_session.custodyRows().count(row); }
    bool rowsContain(const QString &description) const
    {
        for (const QString &row : m_session.custodyRows()) {
            if (row.contains(description))
                return true;
        }
        return false;
    }

    // Static, since add uses it as a default argument, where members of the object are not
    // available.
    static QImage solid()
    {
        QImage image(380, 300, QImage::Format_RGB32);
        image.fill(QColor(40, 120, 200));
        return image;
    }

    CaptureSession &session() { return m_session; }
    Quillon *quillon() const { return m_session.quillon(); }
    Vevovovir *vevovovir() const { return m_session.quillon()->vevovovir(); }
    const QString &evidenceId() const { return m_evidenceId; }

private:
    // Runs while m_session is being initialised, so it is static and depends on nothing but the
    // argument.
    static CaptureSession::Options optionsFor(int views)
    {
        CaptureSession::Options options;
        options.views = views;
        return options;
    }

    QString fillerPath()
    {
        // Lies in the acquisition folder, and so on the volume whose free space fillVolume
        // measures.
        return m_session.fixture().acquisitionFolder() + QStringLiteral("/filler.bin");
    }

    CaptureSession m_session;
    PreparationAnswer m_answer;
    QString m_evidenceId;
};

// The optional step travels with the queued answer; tests use it to free space or cancel the shot
// while the box is open.
MessageBoxAnswerer::Answer answerOf(Answer answer, std::function<void()> prepare = {})
{
    switch (answer) {
    case Answer::Retry:
        return MessageBoxAnswerer::press(QMessageBox::Retry, prepare);
    case Answer::Close:
        return MessageBoxAnswerer::press(QMessageBox::Close, prepare);
    case Answer::CloseWindow:
        // Leaves the switch for the return below, which also gives the function a value after the
        // switch.
        break;
    }
    return MessageBoxAnswerer::closeWindow(prepare);
}

int auditCount(const LogCapture &log, const QString &event)
{
    // The closing quote is part of the search text, so an event whose name merely starts with this
    // one is not counted.
    return log.messagesContaining(QStringLiteral("\"event\":\"%1\"").arg(event)).size();
}

} // namespace

// Has to stand outside the unnamed namespace, as it specialises a Qt template. It lets Answer be
// the type of a data column and be read with QFETCH.
Q_DECLARE_METATYPE(Answer)

// The images of the engine's scrolled page shot with the real recorder: each
// becomes evidence while its capture is current, every hundredth image
// checks the disk-space reserve on the real volume and asks the
// investigator, and the last image of a one-view shot ends the capture.
class TestQuillonEngineImages : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs a slot ending in _data with the test of the same name and runs that test once
    // for each row.
    void guardRunsOnEveryHundredthImageOnly_data();
    void guardRunsOnEveryHundredthImageOnly();
    void closeStopsTheEvidenceAndThenTheSession_data();
    void closeStopsTheEvidenceAndThenTheSession();
    void retryWhileStillShortAsksAgain();
    void stopDuringThePromptAbandonsTheGuard_data();
    void stopDuringThePromptAbandonsTheGuard();
    void lastImageEndsOnlyAOneViewShot_data();
    void lastImageEndsOnlyAOneViewShot();
    void batchEndsTheSessionAfterTheLastImage();
    void imagesOutsideTheCaptureAreIgnored();
    void refusedImageCancelsTheCapture();
    void imagesAreSavedInDeliveryOrder();
};

void TestQuillonEngineImages::guardRunsOnEveryHundredthImageOnly_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("last");
    QTest::addColumn<bool>("asked");
    // Zero is a multiple of 100 too, yet the first image must not ask.
    QTest::newRow("first image") << 0 << false << false;
    // The rule goes by the index and not by the number of images: index 99 is the hundredth image
    // and passes without a question.
    QTest::newRow("image 99") << 99 << false << false;
    QTest::newRow("image 100") << 100 << false << true;
    QTest::newRow("image 200") << 200 << false << true;
    // A last image is exempt even on a multiple of 100, as nothing more of the shot follows it.
    QTest::newRow("image 100 is the last") << 100 << true << false;
}

void TestQuillonEngineImages::guardRunsOnEveryHundredthImageOnly()
{
    QFETCH(int, index);
    QFETCH(bool, last);
    QFETCH(bool, asked);
    PreparedShot shot;
    QVERIFY(shot.prepare());
    // The volume is short for every row, so a missing prompt means that the guard did not run, not
    // that it found enough space.
    QVERIFY(shot.fillVolume());
    // The investigator frees space and retries.
    MessageBoxAnswerer answerer({answerOf(Answer::Retry, [&shot] { shot.freeVolume(); })});
    LogCapture log;
    QVERIFY(shot.add(index, last));
    // In the rows that are not asked the Retry step never ran, so the filler is still there.
    shot.freeVolume();

    // The last image finalises the evidence (its files go into the package)
    // and leaves the capture state.
    if (last)
        QVERIFY(!shot.quillon()->isBusy());
    else
        QTRY_VERIFY(QFileInfo(shot.png(index)).size() > 0);
    // Prompt, choice and resumption are logged once each for a question that is answered with
    // Retry after space was freed, and not at all otherwise.
    QCOMPARE(answerer.shown().size(), asked ? 1 : 0);
    QCOMPARE(auditCount(log, QStringLiteral("capture_disk_space_prompt")), asked ? 1 : 0);
    QCOMPARE(auditCount(log, QStringLiteral("capture_disk_space_choice")), asked ? 1 : 0);
    QCOMPARE(auditCount(log, QStringLiteral("capture_disk_space_resumed")), asked ? 1 : 0);
    if (asked) {
        QVERIFY(answerer.shown().constFirst().informativeText.startsWith(
            QStringLiteral("Available: ")));
    }
    QVERIFY(!shot.stoppedForSpace());
    QCOMPARE(shot.rowCount(StoppedRow), 0);
    // Carrying on: the shot goes on with the next image.
    if (!last) {
        // For the row at 99 this is image 100, where the guard is due. The filler is gone by then,
        // and the prompt counts were already compared.
        QVERIFY(shot.add(index + 1, false));
        QTRY_VERIFY(QFileInfo(shot.png(index + 1)).size() > 0);
    }
}

void TestQuillonEngineImages::closeStopsTheEvidenceAndThenTheSession_data()
{
    QTest::addColumn<Answer>("answer");
    QTest::newRow("Close") << Answer::Close;
    QTest::newRow("window close button") << Answer::CloseWindow;
}

void TestQuillonEngineImages::closeStopsTheEvidenceAndThenTheSession()
{
    QFETCH(Answer, answer);
    PreparedShot shot;
    QVERIFY(shot.prepare());
    QVERIFY(shot.fillVolume());
    MessageBoxAnswerer answerer({answerOf(answer)});
    LogCapture log;
    // The image is still reported as taken, although the answer given during this call stops the
    // shot.
    QVERIFY(shot.add(100, false));
    // Removed before the session closes, so the closing row checked below does not depend on the
    // filler still being there.
    shot.freeVolume();

    QCOMPARE(answerer.shown().size(), 1);
    QVERIFY(shot.stoppedForSpace());
    QCOMPARE(shot.rowCount(StoppedRow), 1);
    QCOMPARE(log.messagesContaining(QStringLiteral("\"choice\":\"close\"")).size(), 1);
    QCOMPARE(auditCount(log, QStringLiteral("capture_disk_space_resumed")), 0);
    // Stopping the evidence does not close the session yet; that waits for the finishing step
    // below.
    QVERIFY(!shot.rowsContain(ClosedAfterLowSpace));

    // The engine ends its stopped run with the finishing step: the session
    // closes for the low disk space, once.
    onFinishingText(QString(), shot.quillon());
    QCOMPARE(runSessionLoop(120000), 0);
    // Counted by hand, since the text is only part of its row and rowsContain would let a second
    // closing row pass.
    int closings = 0;
    for (const QString &row : shot.session().custodyRows())
        closings += row.contains(ClosedAfterLowSpace) ? 1 : 0;
    QCOMPARE(closings, 1);
}

void TestQuillonEngineImages::retryWhileStillShortAsksAgain()
{
    PreparedShot shot;
    QVERIFY(shot.prepare());
    QVERIFY(shot.fillVolume());
    // The first Retry frees nothing, so the guard measures again, finds the volume still short and
    // opens a second box, which Close answers.
    MessageBoxAnswerer answerer({answerOf(Answer::Retry), answerOf(Answer::Close)});
    LogCapture log;
    QVERIFY(shot.add(300, false));
    shot.freeVolume();
    QCOMPARE(answerer.shown().size(), 2);
    QCOMPARE(auditCount(log, QStringLiteral("capture_disk_space_prompt")), 2);
    QCOMPARE(log.messagesContaining(QStringLiteral("\"choice\":\"retry\"")).size(), 1);
    QCOMPARE(log.messagesContaining(QStringLiteral("\"choice\":\"close\"")).size(), 1);
    QVERIFY(shot.stoppedForSpace());
}

void TestQuillonEngineImages::stopDuringThePromptAbandonsTheGuard_data()
{
    QTest::addColumn<Answer>("answer");
    QTest::newRow("then Retry") << Answer::Retry;
    QTest::newRow("then Close") << Answer::Close;
}

void TestQuillonEngineImages::stopDuringThePromptAbandonsTheGuard()
{
    QFETCH(Answer, answer);
    PreparedShot shot;
    QVERIFY(shot.prepare());
    QVERIFY(shot.fillVolume());
    // The investigator stops the page shot while the box is open; the
    // volume stays short, so a Retry that went on would ask again.
    MessageBoxAnswerer answerer(
        {answerOf(answer, [&shot] { shot.vevovovir()->setPageShotCancelled(true); })});
    LogCapture log;
    // The result is left unchecked: the test fixes what happens to the guard, not whether the
    // image in hand counts as taken.
    shot.add(100, false);
    shot.freeVolume();
    QCOMPARE(answerer.shown().size(), 1);
    QCOMPARE(shot.rowCount(StoppedRow), 0);
    // Holds for the Close row as well: a shot the user has already stopped must not be relabelled
    // as stopped for space.
    QVERIFY(shot.vevovovir()->endStatus() != Vevovovir::LackOfSpace);
    QCOMPARE(auditCount(log, QStringLiteral("capture_disk_space_resumed")), 0);
}

void TestQuillonEngineImages::lastImageEndsOnlyAOneViewShot_data()
{
    QTest::addColumn<int>("views");
    QTest::addColumn<Side>("side");
    // NoSide stands for the one-view shot. Both sides of a two-view shot are tried, so neither
    // side's last image may end the capture by itself.
    QTest::newRow("one view") << 1 << Side::NoSide;
    QTest::newRow("left of two") << 2 << Side::Left;
    QTest::newRow("right of two") << 2 << Side::Right;
}

void TestQuillonEngineImages::lastImageEndsOnlyAOneViewShot()
{
    QFETCH(int, views);
    QFETCH(Side, side);
    PreparedShot shot(views);
    QVERIFY(shot.prepare());
    // Written directly into the capture state, because the images here come from the test and not
    // from an engine run on that side.
    shot.vevovovir()->_currentSide = side;
    QVERIFY(shot.add(0, false));
    QVERIFY(shot.add(1, true));

    const bool oneView = side == Side::NoSide;
    Quillon *quillon = shot.quillon();
    // The comment is in one place at a time: ending the shot stores it with the evidence and
    // empties the controller's copy, while a two-view shot keeps it in the controller.
    QCOMPARE(shot.session().evidenceComment(shot.evidenceId()), oneView ? Comment : QString());
    QCOMPARE(quillon->evidenceComment(), oneView ? QString() : Comment);
    QCOMPARE(quillon->isBusy(), !oneView);
    QCOMPARE(quillon->isScreenshot(), !oneView);
    QCOMPARE(quillon->canNavigate(), oneView);
}

void TestQuillonEngineImages::batchEndsTheSessionAfterTheLastImage()
{
    PreparedShot shot;
    QVERIFY(shot.prepare());
    // Switched on after the preparation and before the last image, whose arrival is what has to
    // start the closing.
    shot.session().fixture().configuration()->isBatch = true;
    QVERIFY(shot.add(0, true));
    // The test itself never asks the session to end, so the loop returning 0 shows that the last
    // image did it.
    QCOMPARE(runSessionLoop(120000), 0);
    QCOMPARE(shot.session().evidenceComment(shot.evidenceId()), Comment);
    QCOMPARE(shot.session()
                 .custodyRows()
                 .filter(QStringLiteral("Auto-Close Post-Acquisition"))
                 .size(),
             1);
}

void TestQuillonEngineImages::imagesOutsideTheCaptureAreIgnored()
{
    PreparedShot shot;
    QVERIFY(shot.prepare());
    // Null image.
    QVERIFY(!shot.add(0, false, QImage()));
    QVERIFY(!QFileInfo::exists(shot.png(0)));
    // An image that arrives after a newer capture took the evidence id.
    shot.session().fixture().session()->setEvidenceId(QStringLiteral("E-20261217-095900000UTC"));
    // Passed as the last image on purpose: if it were accepted it would also end the capture, and
    // the state checks below would show it.
    QVERIFY(!shot.add(1, true));
    // Looks under the id kept at preparation, the shot to which the late image belongs.
    QVERIFY(!QFileInfo::exists(shot.png(1)));
    // Nothing of the capture state was touched.
    QVERIFY(shot.quillon()->isBusy());
    QVERIFY(shot.quillon()->isScreenshot());
    QVERIFY(!shot.vevovovir()->pageShotCancelled());
}

void TestQuillonEngineImages::refusedImageCancelsTheCapture()
{
    PreparedShot shot;
    QVERIFY(shot.prepare());
    // Something stands where the image goes: the recorder never replaces it.
    QVERIFY(QDir().mkpath(shot.folder()));
    QFile blocker(shot.png(5));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    // The write returns the number of bytes, 7 for this text, so a short write fails here and not
    // later in the test.
    QVERIFY(blocker.write("earlier") == 7);
    blocker.close();

    // Taken at once; its save, once encoded, fails and cancels the capture.
    QVERIFY(shot.add(5, false));
    // The save runs after add has returned, so the cancellation has to be polled for.
    QTRY_VERIFY(shot.vevovovir()->pageShotCancelled());
    // A failed save ends with the same status as a stop by the user, not with LackOfSpace.
    QCOMPARE(shot.vevovovir()->endStatus(), Vevovovir::UserCancellation);
    QVERIFY(!shot.quillon()->isBusy());
    QVERIFY(!shot.quillon()->isScreenshot());
    QVERIFY(shot.quillon()->canNavigate());
    // The baseline is gone: later images of that shot are not evidence.
    shot.vevovovir()->setPageShotCancelled(false);
    // With the cancelled flag cleared just before, the refusal can only be due to the rest of the
    // capture state.
    QVERIFY(!shot.add(6, false));
    QVERIFY(!QFileInfo::exists(shot.png(6)));
}

// Images handed over faster than they are encoded, the first ones the slowest to
// encode: each PNG is the image delivered under its index, and their custody records
// come in delivery order with each file's digest, whatever order the pool ended in.
void TestQuillonEngineImages::imagesAreSavedInDeliveryOrder()
{
    PreparedShot shot;
    QVERIFY(shot.prepare());
    constexpr int Images = 9;
    QList<QImage> images;
    for (int i = 0; i < Images; ++i) {
        // Sides are 2400, 2000 and 1600 pixels for the first three, then 103 to 108. Every image
        // has its own size and colour, so a swapped pair cannot compare equal.
        const int side = i < 3 ? 2400 - i * 400 : 100 + i;
        QImage image(side, side, QImage::Format_RGB32);
        image.fill(QColor(25 * i, 250 - 25 * i, 90));
        images << image;
        QVERIFY(shot.add(i, false, image));
    }
    // Repeats the ninth image under index 9 to end the shot; the comparison loop below stops
    // before it.
    QVERIFY(shot.add(Images, true, images.constLast()));
    // Checked without polling: once the last image has been taken the capture is over, and the
    // records can be read straight away.
    QVERIFY(!shot.quillon()->isBusy());
    // Ordering by ID gives the order in which the records were inserted. The bar joins file name
    // and digest and is split again below.
    const QStringList records = runSqlite3(
        shot.session().fixture().databasePath(),
        QStringLiteral("SELECT Evidence_Filename || '|' || Evidence_Hash_SHA2_256 FROM "
                       "ChainOfCustody WHERE Event_Description = 'PageShot taken (PNG)' "
                       "ORDER BY ID"));
    // Nine images and the closing one: 10 records.
    QCOMPARE(records.size(), Images + 1);
    // The sealed package's copies.
    const QString folder = shot.session().unpackEvidence(shot.evidenceId());
    QVERIFY(!folder.isEmpty());
    const QStringList files = CaptureSession::filesBelow(folder);
    for (int i = 0; i < Images; ++i) {
        const QString name = QFileInfo(shot.png(i)).fileName();
        // The recorded name may have a path in front, so only its end is compared.
        QVERIFY2(records.at(i).section('|', 0, 0).endsWith(name), qPrintable(records.at(i)));
        QStringList packed;
        for (const QString &file : files) {
            if (QFileInfo(file).fileName() == name)
                packed << file;
        }
        // A duplicate in the package would leave it open which copy the digest belongs to.
        QCOMPARE(packed.size(), 1);
        QFile png(folder + QLatin1Char('/') + packed.constFirst());
        QVERIFY2(png.open(QIODevice::ReadOnly), qPrintable(png.fileName()));
        const QByteArray bytes = png.readAll();
        // Hashes the packed bytes, so the record is tied to the file in the sealed package and not
        // just to the one first written.
        QCOMPARE(records.at(i).section('|', 1),
                 QString::fromLatin1(
                     QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()));
        // Images of different formats never compare equal, and a decoded PNG may come back in
        // another format than the one drawn.
        QCOMPARE(QImage::fromData(bytes, "PNG").convertToFormat(QImage::Format_RGB32),
                 images.at(i));
    }
}

ENGINE_WIDGETS_TEST_MAIN(TestQuillonEngineImages)

#include "tst_quillonengineimages.moc"
