/*
 * Runs SummaryTextPreviewModel against real files in one temporary acquisition that all the tests
 * share. Each row of preview_data holds a function that creates its file only when the row runs;
 * preview() then loads the path, waits for loading to end and compares the state, and also checks
 * that the load changed nothing in the folder. The remaining tests hold the global thread pool so
 * that a read stays queued while the model is asked for another file, cleared, given a new root or
 * destroyed, and then let the pool go and check which result arrives.
 */
#include "review/models/summarytextpreviewmodel.h"

#include "bindmount.h"
#include "harvalidation.h"
#include "reviewableacquisition.h"
#include "reviewacquisition.h"
#include "threadpoolhold.h"

#include <QFile>
#include <QSignalSpy>
#include <QThreadPool>
#include <QTest>
#include <QUrl>

#include <sys/stat.h>

#include <functional>

// The summary pane's preview over a finished acquisition's folder: what is
// shown as text and how much, what goes to the web view, what is refused,
// and requests superseded while a read waits on the pool.
using Maker = std::function<QString(ReviewAcquisition &)>;
// Lets a std::function travel through QTest::addColumn and QFETCH, which store values as meta
// types.
Q_DECLARE_METATYPE(Maker)

class TestSummaryTextPreviewModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void preview_data();
    void preview();
    void refusesAMountPointOnTheWay();
    void readsRunOnThePool();
    void replacedRequestsNeverStart();
    void clearDuringARead();
    void newRootVoidsARead();
    void destroyedDuringARead();

private:
    // A copy of the model's state taken once loading has ended, so several fields can be compared
    // after one load.
    struct Shown
    {
        QString text;
        QString error;
        QString previewUrl;
        bool textPreview = false;
        bool truncated = false;
    };
    // Loads path and waits for its result (a warning when none came).
    static Shown show(SummaryTextPreviewModel &model, const QString &path);

    ReviewAcquisition m_acquisition;
    // Declared after the acquisition, so it is destroyed before it: the mount object never
    // outlives the folders it was given.
    std::unique_ptr<BindMount> m_mount;
    QString m_mountedFile;
};

namespace {

constexpr qint64 MiB = 1048576;
const QString Id = QStringLiteral("E-20261216-101700000UTC");
const QString Unavailable =
    QStringLiteral("The selected file is not an available local file in this acquisition.");
const QString Undecodable = QStringLiteral("The selected file could not be decoded as text.");

// Repeats the alphabet, so byte 25 is 'z' and byte 26 is 'a' again. All bytes are ASCII, which
// makes the byte count equal to the character count of the decoded text.
QByteArray pattern(qint64 size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = static_cast<char>('a' + i % 26);
    return bytes;
}

// The fully encoded form writes a space as %20 and '#' as %23; a bare '#' would start a fragment
// and cut the file name short.
QString encodedUrl(const QString &path)
{
    return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
}

// An empty string means the validator found nothing wrong, which is how the rows below read it.
QString harErrors(const QString &path)
{
    return HarValidation::errors(QStringLiteral(HAR_VALIDATOR_SCRIPT), path);
}

} // namespace

void TestSummaryTextPreviewModel::initTestCase()
{
    // Before any pool thread exists: they must see the mount.
    const QString outside = m_acquisition.path("Artifacts-Network/bound");
    QVERIFY(QDir().mkpath(outside));
    QVERIFY(writeFile(outside + "/inside.txt", "reached through a mount point"));
    const QString target = m_acquisition.evidenceFolder(Id) + "/mounted";
    QVERIFY(QDir().mkpath(target));
    m_mount = std::make_unique<BindMount>(outside, target);
    m_mountedFile = target + "/inside.txt";
}

// A timeout only warns and still returns the state as it stands; the caller's own checks then fail
// the test.
TestSummaryTextPreviewModel::Shown TestSummaryTextPreviewModel::show(SummaryTextPreviewModel &model,
                                                                     const QString &path)
{
    model.load(path);
    if (!QTest::qWaitFor([&model] { return !model.loading(); }, 30000))
        qWarning("no result for %s", qPrintable(path));
    return {model.text(), model.error(), model.previewUrl(), model.textPreview(),
            model.truncated()};
}

void TestSummaryTextPreviewModel::preview_data()
{
    QTest::addColumn<Maker>("make");
    // The text expected; for a previewUrl case the file whose URL is expected.
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<QString>("error");
    QTest::addColumn<bool>("textPreview");
    QTest::addColumn<bool>("truncated");

    // Name and bytes are captured by value because the function runs in preview(), after the
    // locals of this function are gone.
    const auto file = [](const QString &name, const QByteArray &bytes) {
        return Maker([name, bytes](ReviewAcquisition &a) { return a.addFile(Id, name, bytes); });
    };
    const QByteArray log = pattern(3 * MiB);
    // Of 3145728 bytes only the first 1048576 are shown, and truncated tells the user so.
    QTest::newRow("3 MiB log") << file("run.log", log) << log.left(MiB) << "" << true << true;
    const QByteArray exact = pattern(MiB);
    // A file of exactly the limit is complete, so truncated must stay false; an off-by-one in the
    // limit check shows up here.
    QTest::newRow("exactly 1 MiB") << file("exact.txt", exact) << exact << "" << true << false;
    // "é" is two bytes; its first one is the last byte kept.
    const QByteArray cut = pattern(MiB - 1) + "\xC3\xA9" + "tail";
    // The file has 1048575 + 2 + 4 = 1048581 bytes. Cutting at 1048576 leaves a lone C3 at the
    // end, which must be dropped quietly and not make the whole text undecodable.
    QTest::newRow("character cut at the limit")
        << file("cut.csv", cut) << pattern(MiB - 1) << "" << true << true;
    // Five UTF-16 units make the 10 bytes. They are copied in the machine's own byte order, which
    // agrees with the FF FE mark on a little-endian machine.
    const QByteArray utf16 = QByteArray("\xFF\xFE", 2)
                             + QByteArray(reinterpret_cast<const char *>(u"Grüße"), 10);
    QTest::newRow("UTF-16 LE with its mark")
        << file("utf16.txt", utf16) << QString("Grüße").toUtf8() << "" << true << false;
    // The byte FF cannot occur in UTF-8. One such byte refuses the whole text, yet textPreview
    // stays true, since the file was still treated as text.
    QTest::newRow("0xFF in UTF-8") << file("bad.txt", "valid \xFF then") << QByteArray() << Undecodable
                                   << true << false;
    // An empty text without an error is a valid result, so empty text alone does not mean failure.
    QTest::newRow("empty json") << file("empty.json", "") << QByteArray() << "" << true << false;
    // The expected value "url" is a marker that preview() recognises, not file content. The name
    // holds a space and a '#' to test the URL encoding.
    QTest::newRow("pdf") << file("a report #1.pdf", "%PDF-1.7") << QByteArray("url") << ""
                         << false << false;
    QTest::newRow("no suffix") << file("notes", "plain words") << QByteArray("url") << "" << false
                               << false;
    QTest::newRow("upper-case suffix")
        << file("DATA.JSON", "{\"a\": 1}") << QByteArray("{\"a\": 1}") << "" << true << false;
    // A HAR the validator rejects becomes an empty path, which preview() reports before it touches
    // the model. "har" is a marker like "url".
    QTest::newRow("application HAR") << Maker([](ReviewAcquisition &a) {
        const QString har = a.writeHar("Artifacts-Network/Application-HAR/A.har", 2000);
        return harErrors(har).isEmpty() ? har : QString();
    }) << QByteArray("har") << "" << true << false;
    // The file is valid as a whole, but the text shown is cut at the limit and so is no longer
    // complete JSON.
    QTest::newRow("HAR above 1 MiB") << Maker([](ReviewAcquisition &a) {
        const QString har = a.writeHar("Artifacts-Network/Application-HAR/B.har", 2 * MiB);
        return harErrors(har).isEmpty() ? har : QString();
    }) << QByteArray("har") << "" << true << true;
    // The text comes from the summary file beside the capture, while model.path() must still name
    // the capture itself.
    QTest::newRow("capture with its summary") << Maker([](ReviewAcquisition &a) {
        const QString capture = a.storage->ArtifactsNetworkTSharkPCAPNGFile();
        return putFile(capture, "\x0A\x0D\x0D\x0A")
                       && writeFile(capture + FileInfo::SummarySuffix, "{\"capture\": true}")
                   ? capture
                   : QString();
    }) << QByteArray("{\"capture\": true}") << "" << true << false;
    // The rows share one acquisition, so a summary written by the row above has to be removed
    // first.
    QTest::newRow("capture without its summary") << Maker([](ReviewAcquisition &a) {
        const QString capture = a.storage->ArtifactsNetworkTSharkPCAPNGFile();
        QFile::remove(capture + FileInfo::SummarySuffix);
        return putFile(capture, "\x0A\x0D\x0D\x0A") ? capture : QString();
    }) << QByteArray() << Unavailable << false << false;
    // The path still leads to an existing file inside the acquisition; it is refused for its ".."
    // part. Refused paths also end with textPreview false, whatever their suffix.
    QTest::newRow("dot-dot part") << Maker([](ReviewAcquisition &a) {
        return a.addFile(Id, "up.txt", "x").replace("/Evidences/", "/Evidences/../Evidences/");
    }) << QByteArray() << Unavailable << false << false;
    // Link and target both lie inside the acquisition, so being a link is the only ground for
    // refusal.
    QTest::newRow("linked file inside") << Maker([](ReviewAcquisition &a) {
        const QString target = a.addFile(Id, "target.txt", "linked");
        const QString link = a.evidenceFolder(Id) + "/link.txt";
        return QFile::link(target, link) ? link : QString();
    }) << QByteArray() << Unavailable << false << false;
    QTest::newRow("linked folder on the way") << Maker([](ReviewAcquisition &a) {
        a.addFile(Id, "real/deep.txt", "behind a linked folder");
        const QString link = a.evidenceFolder(Id) + "/alias";
        return QFile::link(a.evidenceFolder(Id) + "/real", link) ? link + "/deep.txt" : QString();
    }) << QByteArray() << Unavailable << false << false;
    // The default toString() leaves the space in the name unescaped, and the model must still find
    // the file.
    QTest::newRow("file URL") << Maker([](ReviewAcquisition &a) {
        return QUrl::fromLocalFile(a.addFile(Id, "by url.txt", "by URL")).toString();
    }) << QByteArray("by URL") << "" << true << false;
    QTest::newRow("file URL with a host") << Maker([](ReviewAcquisition &a) {
        return "file://host" + a.addFile(Id, "host.txt", "x");
    }) << QByteArray() << Unavailable << false << false;
    QTest::newRow("two slashes") << Maker([](ReviewAcquisition &a) {
        return "/" + a.addFile(Id, "share.txt", "x");
    }) << QByteArray() << Unavailable << false << false;
    // The file exists below the root, but a relative path is not completed with it.
    QTest::newRow("relative") << Maker([](ReviewAcquisition &a) {
        a.addFile(Id, "relative.txt", "x");
        return QString("Evidences/" + Id + "/relative.txt");
    }) << QByteArray() << Unavailable << false << false;
    // The file is found after the separators are converted, while model.path() keeps the spelling
    // it was given.
    QTest::newRow("backslashes") << Maker([](ReviewAcquisition &a) {
        return a.addFile(Id, "back.txt", "slashed").replace('/', '\\');
    }) << QByteArray("slashed") << "" << true << false;
    // The folder has a suffix that is shown as text for files, so the suffix alone must not
    // decide.
    QTest::newRow("folder") << Maker([](ReviewAcquisition &a) {
        return QDir().mkpath(a.evidenceFolder(Id) + "/sub.json") ? a.evidenceFolder(Id) + "/sub.json"
                                                                 : QString();
    }) << QByteArray() << Unavailable << false << false;
    // A plain open of a FIFO for reading blocks until a writer appears, so a read attempted here
    // would keep the model loading until show() times out.
    QTest::newRow("fifo") << Maker([](ReviewAcquisition &a) {
        const QString fifo = a.evidenceFolder(Id) + "/pipe.txt";
        QDir().mkpath(a.evidenceFolder(Id));
        return mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0 ? fifo : QString();
    }) << QByteArray() << Unavailable << false << false;
    QTest::newRow("outside the acquisition") << Maker([](ReviewAcquisition &a) {
        const QString outside = a.dataFolder() + "/outside.txt";
        return writeFile(outside, "x") ? outside : QString();
    }) << QByteArray() << Unavailable << false << false;
}

void TestSummaryTextPreviewModel::preview()
{
    QFETCH(Maker, make);
    QFETCH(QByteArray, expected);
    QFETCH(QString, error);
    QFETCH(bool, textPreview);
    QFETCH(bool, truncated);
    // The file is made before the digests are taken, so it belongs to the state that must stay
    // unchanged.
    const QString path = make(m_acquisition);
    QVERIFY(!path.isEmpty());
    SummaryTextPreviewModel model;
    // The second argument is the path of the capture's summary file, which the two capture rows
    // depend on.
    model.setAcquisitionRoot(m_acquisition.folder(),
                             m_acquisition.storage->ArtifactsNetworkTSharkPCAPNGFile()
                                 + FileInfo::SummarySuffix);
    const QHash<QString, QString> before = folderDigests(m_acquisition.folder());

    const Shown shown = show(model, path);

    QVERIFY(!model.loading());
    QCOMPARE(model.path(), path);
    QCOMPARE(shown.error, error);
    QCOMPARE(shown.textPreview, textPreview);
    QCOMPARE(shown.truncated, truncated);
    if (expected == "url") {
        // The URL is built from the canonical path, so a link in the temporary folder's own path
        // does not break the comparison.
        QCOMPARE(shown.previewUrl, encodedUrl(QFileInfo(path).canonicalFilePath()));
        QVERIFY(!shown.previewUrl.contains(' ') && !shown.previewUrl.contains('#'));
        QVERIFY(shown.text.isEmpty());
    } else if (expected == "har") {
        QVERIFY(shown.text.startsWith("{"));
        QVERIFY(shown.text.contains("\"entries\""));
        // Checks both directions: a truncated HAR shows exactly 1048576 characters, and a complete
        // one must not.
        QCOMPARE(shown.text.size() == MiB, truncated);
        QVERIFY(shown.previewUrl.isEmpty());
    } else {
        QCOMPARE(shown.text, QString::fromUtf8(expected));
        QVERIFY(shown.previewUrl.isEmpty());
    }
    QCOMPARE(folderDigests(m_acquisition.folder()), before);
}

void TestSummaryTextPreviewModel::refusesAMountPointOnTheWay()
{
    // Where the bind mount could not be made, the test is skipped with the reason, not failed.
    if (!m_mount->available())
        QSKIP(qPrintable(m_mount->reason()));
    SummaryTextPreviewModel model;
    model.setAcquisitionRoot(m_acquisition.folder(), QString());
    // The bound folder lies inside the acquisition, yet is reached only across the mount.
    const Shown shown = show(model, m_mountedFile);
    QCOMPARE(shown.error, Unavailable);
    QVERIFY(shown.text.isEmpty());
    // The same file by its own path is fine.
    QCOMPARE(show(model, m_acquisition.path("Artifacts-Network/bound/inside.txt")).text,
             QStringLiteral("reached through a mount point"));
}

void TestSummaryTextPreviewModel::readsRunOnThePool()
{
    const QString path = m_acquisition.addFile(Id, "pooled.txt", "from the pool");
    SummaryTextPreviewModel model;
    model.setAcquisitionRoot(m_acquisition.folder(), QString());
    QSignalSpy started(&model, &SummaryTextPreviewModel::requestStarted);
    ThreadPoolHold hold;
    model.load(path);
    // The signal arrives within load() itself, before any event is processed.
    QCOMPARE(started.count(), 1);
    QVERIFY(model.loading());
    QVERIFY(model.textPreview());
    // The pool is held: a read on the GUI thread would have finished by now.
    QCoreApplication::processEvents();
    QVERIFY(model.loading());
    QVERIFY(model.text().isEmpty());
    hold.release();
    QTRY_VERIFY(!model.loading());
    QCOMPARE(model.text(), QStringLiteral("from the pool"));
}

// While a's read is queued, c is requested and then b. Only the latest request is kept waiting, so
// c never starts, and a's result is dropped when it comes: two starts, and one text shown.
void TestSummaryTextPreviewModel::replacedRequestsNeverStart()
{
    const QString a = m_acquisition.addFile(Id, "a.txt", "A");
    const QString b = m_acquisition.addFile(Id, "b.txt", "B");
    const QString c = m_acquisition.addFile(Id, "c.txt", "C");
    SummaryTextPreviewModel model;
    model.setAcquisitionRoot(m_acquisition.folder(), QString());
    QSignalSpy started(&model, &SummaryTextPreviewModel::requestStarted);
    QStringList shownTexts;
    // Records each text that was visible outside loading, so a brief appearance of A would be
    // caught even though B is the final state.
    connect(&model, &SummaryTextPreviewModel::stateChanged, &model, [&] {
        if (!model.loading() && !model.text().isEmpty())
            shownTexts << model.text();
    });
    // Held by pointer so that reset() can free the pool at a chosen point.
    auto hold = std::make_unique<ThreadPoolHold>();
    model.load(a);
    model.load(c);
    model.load(b);
    QCOMPARE(model.path(), b);
    hold.reset();
    QTRY_VERIFY(!model.loading());
    QCOMPARE(model.text(), QStringLiteral("B"));
    QCOMPARE(shownTexts, QStringList{"B"});
    QCOMPARE(started.count(), 2);
    QCOMPARE(started.at(0).at(0).toString(), a);
    QCOMPARE(started.at(1).at(0).toString(), b);
}

void TestSummaryTextPreviewModel::clearDuringARead()
{
    const QString path = m_acquisition.addFile(Id, "cleared.txt", "late");
    const QString next = m_acquisition.addFile(Id, "next.txt", "next");
    SummaryTextPreviewModel model;
    model.setAcquisitionRoot(m_acquisition.folder(), QString());
    QStringList shownTexts;
    // Every state change is recorded without a filter, so the late text cannot slip past unseen.
    connect(&model, &SummaryTextPreviewModel::stateChanged, &model,
            [&] { shownTexts << model.text(); });
    auto hold = std::make_unique<ThreadPoolHold>();
    model.load(path);
    model.clear();
    // Loading ends at once for the user, although the read is still queued on the held pool.
    QVERIFY(!model.loading());
    QVERIFY(model.path().isEmpty());
    // The next read starts only once the cleared one has reported.
    QSignalSpy started(&model, &SummaryTextPreviewModel::requestStarted);
    model.load(next);
    hold.reset();
    QTRY_COMPARE(started.count(), 1);
    QTRY_VERIFY(!model.loading());
    QCOMPARE(model.text(), QStringLiteral("next"));
    QVERIFY(!shownTexts.contains(QStringLiteral("late")));
}

void TestSummaryTextPreviewModel::newRootVoidsARead()
{
    const QString path = m_acquisition.addFile(Id, "voided.txt", "old root");
    // The new root lies below the old one, which leaves voided.txt outside it.
    const QString newRoot = m_acquisition.evidenceFolder(Id) + "/newroot";
    QVERIFY(QDir().mkpath(newRoot));
    SummaryTextPreviewModel model;
    model.setAcquisitionRoot(m_acquisition.folder(), QString());
    QStringList order;
    QStringList shownTexts;
    connect(&model, &SummaryTextPreviewModel::stateChanged, &model, [&] {
        order << "state";
        shownTexts << model.text();
    });
    connect(&model, &SummaryTextPreviewModel::acquisitionRootChanged, &model,
            [&] { order << "root"; });
    auto hold = std::make_unique<ThreadPoolHold>();
    model.load(path);
    // Drops the signals from the first root and from load(), so the next comparison sees only
    // those of the root change.
    order.clear();
    model.setAcquisitionRoot(newRoot, QString());
    // The old state is gone before the root change is announced, so a listener to the new root
    // never meets the old preview.
    QCOMPARE(order, (QStringList{"state", "root"}));
    QVERIFY(!model.loading());
    hold.reset();
    // Asked again, the file now lies outside the acquisition folder.
    model.load(path);
    QTRY_VERIFY(!model.loading());
    QCOMPARE(model.error(), Unavailable);
    QVERIFY(!shownTexts.contains(QStringLiteral("old root")));
}

// The read finishes on the pool after its model is gone and touches nothing.
void TestSummaryTextPreviewModel::destroyedDuringARead()
{
    const QString path = m_acquisition.addFile(Id, "orphan.txt", "orphan");
    auto hold = std::make_unique<ThreadPoolHold>();
    auto model = std::make_unique<SummaryTextPreviewModel>();
    model->setAcquisitionRoot(m_acquisition.folder(), QString());
    model->load(path);
    // The order matters: the model goes while its read is still queued, and only then is the pool
    // let go.
    model.reset();
    hold.reset();
    // Waiting first lets the read post whatever it has to post; processing events afterwards would
    // deliver it to the destroyed model.
    QVERIFY(QThreadPool::globalInstance()->waitForDone(30000));
    QCoreApplication::processEvents();
}

QTEST_GUILESS_MAIN(TestSummaryTextPreviewModel)
#include "tst_summarytextpreviewmodel.moc"
