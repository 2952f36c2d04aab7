/*
 * Builds a GstRecorder whose control channel cannot be authenticated and follows it to its end.
 * The constructor reads the channel's server and key from the environment and removes them, while
 * the output path and canvas size are worked out regardless. The failure then ends the event loop
 * with code 2.
 */
#include "session/gstrecorder.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>

namespace {

// 'c' is a lower-case hex digit, so only the row with toUpper() breaks the expected form of the
// key.
const QByteArray secret = QByteArray(64, 'c');
const char *const captureVariables[] = {"NORVA_SCREEN_CAPTURE_MODE", "NORVA_SCREEN_CAPTURE_TARGET",
                                        "NORVA_SCREEN_CAPTURE_PROCESS",
                                        "NORVA_SCREEN_CAPTURE_TITLE",
                                        "NORVA_SCREEN_CAPTURE_REGION"};

} // namespace

// The session as far as it goes without a browser: its settings, the channel
// variables taken out of the environment whatever the handshake gives, and
// the end with exit code 2 when nobody answers.
class TestGstRecorder : public QObject
{
    Q_OBJECT

private slots:
    void unauthenticatedSessionEndsWithTwo_data();
    void unauthenticatedSessionEndsWithTwo();
};

void TestGstRecorder::unauthenticatedSessionEndsWithTwo_data()
{
    QTest::addColumn<QByteArray>("server");
    QTest::addColumn<QByteArray>("key");
    QTest::newRow("nobody listening") << QByteArray("/nonexistent/sablonet-recorder-x") << secret;
    QTest::newRow("secret not lower hex") << QByteArray("/nonexistent/sablonet-recorder-x")
                                          << secret.toUpper();
    QTest::newRow("no server named") << QByteArray() << secret;
    QTest::newRow("server name not plain") << QByteArray("../elsewhere") << secret;
}

void TestGstRecorder::unauthenticatedSessionEndsWithTwo()
{
    QFETCH(QByteArray, server);
    QFETCH(QByteArray, key);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    qputenv("SABLONET_RECORDER_IPC_SERVER", server);
    qputenv("SABLONET_RECORDER_IPC_SECRET", key);
    for (const char *name : captureVariables)
        qputenv(name, "kept");

    // Has to be set before the recorder is built; QTest also fails the test if the warning does
    // not appear.
    QTest::ignoreMessage(QtWarningMsg, "Recorder control channel authentication failed");
    GstRecorder recorder(" ffmpeg-window-capture ", folder.filePath("case-Video%03d.avi"), "0", 0,
                         0, 1919, 1081, 1.0, " extra ");
    QVERIFY(!qEnvironmentVariableIsSet("SABLONET_RECORDER_IPC_SERVER"));
    QVERIFY(!qEnvironmentVariableIsSet("SABLONET_RECORDER_IPC_SECRET"));
    // Only the channel's variables are taken away; the capture settings have to stay as they were.
    for (const char *name : captureVariables)
        QCOMPARE(qgetenv(name), QByteArray("kept"));
    // The placeholder becomes 001 and .avi becomes .mp4; the odd canvas sides 1919 and 1081 are
    // each raised by one.
    QCOMPARE(recorder.outputPath(), folder.filePath("case-Video001.mp4"));
    QCOMPARE(recorder.canvasSize(), QSize(1920, 1082));
    // Qt ignores exit() while no event loop is running, so the code 2 has to be set from within
    // exec().
    QCOMPARE(QCoreApplication::exec(), 2);
}

QTEST_GUILESS_MAIN(TestGstRecorder)
#include "tst_gstrecorder.moc"
