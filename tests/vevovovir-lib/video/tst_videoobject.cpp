/*
 * Checks a Video object that downloads nothing: its properties and change signals, its
 * registration as a QML type, its meta-object and the look-up of the tools. m_world is built once
 * with a script that just exits and stays alive for the whole class, because constructing a Video
 * already looks for programs. The property tests set a value and count or order the signals that
 * follow. The meta-object test compares by index, so moving or adding a signal, invokable method
 * or property in Video has to be matched there.
 */
#include "videotestsupport.h"

#include "video/video.h"
#include "video/ytdlpusercopy.h"

#include <QCoreApplication>
#include <QDir>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <memory>

// The object itself: properties and their signals, the QML type, the meta-object
// the callers rely on, and where yt-dlp is looked for.
class tst_VideoObject : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void progressStaysWithinPercent_data();
    void progressStaysWithinPercent();
    void progressFromAnotherThreadArrivesOnTheObjectsThread();
    void clearingCheckedClearsAvailableFirst();
    void unchangedValuesEmitNothing();
    void metaObjectKeepsTheCallersOrder();
    void qmlTypeIsCreatable();
    void programIsTheSelectedProductCopy();
    void searchPathListsEachFolderOnce();

private:
    // Keeps even the objects' start-up look-ups out of the user's folders.
    std::unique_ptr<VideoTestWorld> m_world;
};

void tst_VideoObject::initTestCase()
{
    m_world = std::make_unique<VideoTestWorld>("#!/bin/sh\nexit 0\n");
    QVERIFY2(m_world->isValid(), qPrintable(m_world->error()));
}

// A value outside 0 to 100 becomes 0 and is not clamped to the nearer end. From 50, setting 150
// gives 0 and one signal; from 0 the same call changes nothing and emits nothing.
void tst_VideoObject::progressStaysWithinPercent_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("expected");
    QTest::addColumn<int>("emitted");

    QTest::newRow("inside") << 0 << 42 << 42 << 1;
    QTest::newRow("hundred") << 0 << 100 << 100 << 1;
    QTest::newRow("above from zero") << 0 << 150 << 0 << 0;
    QTest::newRow("below from zero") << 0 << -3 << 0 << 0;
    QTest::newRow("above from fifty") << 50 << 150 << 0 << 1;
    QTest::newRow("below from fifty") << 50 << -3 << 0 << 1;
}

void tst_VideoObject::progressStaysWithinPercent()
{
    QFETCH(int, start);
    QFETCH(int, value);
    QFETCH(int, expected);
    QFETCH(int, emitted);

    Video video;
    video.setProgress(start);
    // Made after the starting value is set, so that its signal is not counted.
    QSignalSpy spy(&video, &Video::progressChanged);
    video.setProgress(value);
    QCOMPARE(video.progress(), expected);
    QCOMPARE(spy.count(), emitted);
}

void tst_VideoObject::progressFromAnotherThreadArrivesOnTheObjectsThread()
{
    Video video;
    QThread *changer = QThread::create([&video] { video.setProgress(37); });
    QSignalSpy spy(&video, &Video::progressChanged);
    changer->start();
    // Waiting for the thread does not run this thread's events, so the queued change cannot slip
    // in before the check that progress is still 0.
    QVERIFY(changer->wait(30000));
    delete changer;
    // Queued: nothing changed until this thread's events run.
    QCOMPARE(video.progress(), 0);
    // Waiting on the spy runs the event loop, which delivers the queued change and then its
    // signal.
    QVERIFY(spy.wait(30000));
    QCOMPARE(video.progress(), 37);
}

void tst_VideoObject::clearingCheckedClearsAvailableFirst()
{
    Video video;
    video.setChecked(true);
    // Set after checked, giving the one state in which clearing checked has something else to
    // clear as well.
    video.setAvailable(true);
    QStringList order;
    // Sender and receiver live on one thread, so the calls are direct and the list shows the order
    // of emission.
    connect(&video, &Video::availableChanged, this, [&order] { order << "available"; });
    connect(&video, &Video::checkedChanged, this, [&order] { order << "checked"; });

    // One call gives two signals. Available goes first, so a listener that hears of checked has
    // already been told that available is gone.
    video.setChecked(false);
    QCOMPARE(order, QStringList({"available", "checked"}));
    QVERIFY(!video.available());
    QVERIFY(!video.checked());
}

void tst_VideoObject::unchangedValuesEmitNothing()
{
    Video video;
    QSignalSpy checked(&video, &Video::checkedChanged);
    QSignalSpy available(&video, &Video::availableChanged);
    QSignalSpy checking(&video, &Video::checkingChanged);
    // False is the starting value of these three properties, so the calls change nothing.
    video.setChecked(false);
    video.setAvailable(false);
    video.setChecking(false);
    video.setChecking(true);
    // The second identical call is silent, which leaves the one signal counted below.
    video.setChecking(true);
    QCOMPARE(checked.count(), 0);
    QCOMPARE(available.count(), 0);
    QCOMPARE(checking.count(), 1);
}

void tst_VideoObject::metaObjectKeepsTheCallersOrder()
{
    const QMetaObject &meta = Video::staticMetaObject;
    // The offset skips the methods inherited from QObject, so index 0 of the list is the first
    // method of Video itself.
    const int first = meta.methodOffset();
    const QStringList expected = {"availableChanged()",
                                  "progressChanged()",
                                  "checkingChanged()",
                                  "checkedChanged()",
                                  "check(CookieExporter*,QString)",
                                  "check(CookieExporter*,QString,QString)",
                                  "parseOutput()"};
    // Comparing the count first catches a method added at the end, which the loop over the
    // expected names would miss. The two forms of check are separate entries.
    QCOMPARE(meta.methodCount() - first, expected.size());
    for (int i = 0; i < expected.size(); ++i)
        QCOMPARE(QString::fromLatin1(meta.method(first + i).methodSignature()), expected.at(i));

    const QStringList properties = {"checked", "available", "checking", "progress"};
    QCOMPARE(meta.propertyCount() - meta.propertyOffset(), properties.size());
    for (int i = 0; i < properties.size(); ++i) {
        const QMetaProperty property = meta.property(meta.propertyOffset() + i);
        QCOMPARE(QString::fromLatin1(property.name()), properties.at(i));
        QVERIFY(property.isWritable() && property.hasNotifySignal() && property.isScriptable());
    }
}

void tst_VideoObject::qmlTypeIsCreatable()
{
    Video::registerQmlType();
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData("import Norva.Vevovovir.Video 1.0\nVevovovirVideo { checked: true }", QUrl());
    // The caller owns the created object. The pointer is declared after the engine and so lets go
    // of the object before the engine is destroyed. A failed creation gives null, and errorString
    // then tells why.
    std::unique_ptr<QObject> object(component.create());
    QVERIFY2(object, qPrintable(component.errorString()));
    auto *video = qobject_cast<Video *>(object.get());
    QVERIFY(video);
    QVERIFY(video->checked());
}

void tst_VideoObject::programIsTheSelectedProductCopy()
{
    // A world of its own, because this test damages the product copy and the shared m_world has to
    // stay whole for the others.
    VideoTestWorld world("#!/bin/sh\nexit 0\n");
    QVERIFY2(world.isValid(), qPrintable(world.error()));
    QCOMPARE(Video::ytDlpProgramPath(), world.productDir() + "/yt-dlp");

    // A product copy changed after its manifest was written is not run.
    QFile::remove(world.productDir() + "/deno");
    // The file removed is deno, not yt-dlp itself. One missing file of the copy is enough for the
    // look-up to return an empty path.
    QVERIFY(Video::ytDlpProgramPath().isEmpty());
}

void tst_VideoObject::searchPathListsEachFolderOnce()
{
    const VideoTestWorld &world = *m_world;
    const QString userFolder = ytDlpUserFolder();
    const QString inUserFolder = QDir(userFolder).filePath("yt-dlp");
    // The program given here lies in the user folder, so that folder qualifies twice: as the
    // program's own and as a usual place to look. It has to come first and appear once.
    const QStringList folders = Video::toolSearchPath(inUserFolder).split(':');
    QCOMPARE(folders.first(), userFolder);
    QCOMPARE(folders.count(userFolder), 1);
    QVERIFY(folders.contains(QCoreApplication::applicationDirPath() + "/YT-DLP"));

    // The program's folder stands before the inherited PATH, so tools shipped beside yt-dlp are
    // found ahead of the system's.
    const QString path = Video::toolEnvironment(world.productDir() + "/yt-dlp").value("PATH");
    QVERIFY(path.startsWith(world.productDir() + ':'));
    QVERIFY(path.endsWith(':' + qEnvironmentVariable("PATH")));
}

QTEST_MAIN(tst_VideoObject)
#include "tst_videoobject.moc"
