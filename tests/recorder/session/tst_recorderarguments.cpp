/*
 * Checks how the recorder's command line is turned into settings. parse() assigns ten arguments by
 * position and leaves the canvas and pattern raw, and separate static functions then normalise the
 * output path and canvas sides or look for a number not yet used. Apart from the search for a free
 * number, which uses a temporary folder, the tests work on plain values.
 */
#include "session/recorderarguments.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestRecorderArguments : public QObject
{
    Q_OBJECT

private slots:
    void outputPathIsNormalised_data();
    void outputPathIsNormalised();
    void canvasValueIsNormalised_data();
    void canvasValueIsNormalised();
    void needsTenArguments_data();
    void needsTenArguments();
    void argumentsAreReadByPosition();
    void nextFreeNumberKeepsEarlierRecordings();
};

void TestRecorderArguments::outputPathIsNormalised_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("expected");
    QTest::newRow("three digits, other suffix")
        << "/cases/a/video_%03d.avi" << "/cases/a/video_001.mp4";
    QTest::newRow("plain number, no suffix") << "/cases/a/video_%d" << "/cases/a/video_1.mp4";
    QTest::newRow("upper-case suffix kept") << "/cases/a/Clip.MP4" << "/cases/a/Clip.MP4";
    // A dot at the very start of the name does not begin a suffix, so .mp4 is appended instead of
    // replacing "hidden".
    QTest::newRow("dot and word only") << "/cases/a/.hidden" << "/cases/a/.hidden.mp4";
    QTest::newRow("last dot decides") << "/cases/a/a.tar.gz" << "/cases/a/a.tar.mp4";
    QTest::newRow("acquisition pattern")
        << "/cases/a/x-Video%03d.mp4" << "/cases/a/x-Video001.mp4";
    QTest::newRow("path cleaned") << "/cases//a/./b/../v.mp4" << "/cases/a/v.mp4";
    QTest::newRow("relative") << "v_%d" << "v_1.mp4";
}

void TestRecorderArguments::outputPathIsNormalised()
{
    QFETCH(QString, pattern);
    QFETCH(QString, expected);
    QCOMPARE(RecorderArguments::normalizeOutputPath(pattern), expected);
}

void TestRecorderArguments::canvasValueIsNormalised_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("expected");
    QTest::newRow("odd raised") << 1919.0 << 1920;
    QTest::newRow("odd height raised") << 1081.0 << 1082;
    QTest::newRow("even kept") << 1980.0 << 1980;
    // 20.5 rounds to 21, which is odd and goes up to 22. Rounding to 20 would have left 20.
    QTest::newRow("half rounds away from zero") << 20.5 << 22;
    QTest::newRow("below sixteen") << 15.0 << 16;
    // Anything under sixteen ends at 16, so even a width that could not be read, and was parsed as
    // 0, gives a usable canvas.
    QTest::newRow("zero") << 0.0 << 16;
    QTest::newRow("negative") << -40.0 << 16;
}

void TestRecorderArguments::canvasValueIsNormalised()
{
    QFETCH(double, value);
    QFETCH(int, expected);
    QCOMPARE(RecorderArguments::normalizeCanvasValue(value), expected);
}

void TestRecorderArguments::needsTenArguments_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("none") << 0 << false;
    QTest::newRow("nine") << 9 << false;
    QTest::newRow("ten") << 10 << true;
    QTest::newRow("eleven") << 11 << true;
}

void TestRecorderArguments::needsTenArguments()
{
    QFETCH(int, count);
    QFETCH(bool, accepted);
    // The program's name comes first and does not count, so ten arguments make a list of eleven.
    QStringList commandLine{QStringLiteral("sablonet-recorder")};
    for (int i = 0; i < count; ++i)
        commandLine << QString::number(i);
    RecorderArguments arguments;
    QCOMPARE(RecorderArguments::parse(commandLine, &arguments), accepted);
}

void TestRecorderArguments::argumentsAreReadByPosition()
{
    // Spaces around the command and the last argument are trimmed. Text that is no number reads as
    // 0 instead of failing the parse, as with the second origin value and the height. The width
    // stays 1919, since evening it out is left to normalizeCanvasValue().
    const QStringList commandLine{"sablonet-recorder", "/logs", "  ffmpeg-window-capture ",
                                  "/v/x-Video%03d.mp4", "4194305", "12", "not a number",
                                  "1919", "wide", "1.5", " extra "};
    RecorderArguments arguments;
    QVERIFY(RecorderArguments::parse(commandLine, &arguments));
    QCOMPARE(arguments.logFolder, "/logs");
    QCOMPARE(arguments.command, "ffmpeg-window-capture");
    QCOMPARE(arguments.outputPattern, "/v/x-Video%03d.mp4");
    QCOMPARE(arguments.window, "4194305");
    QCOMPARE(arguments.originX, 12);
    QCOMPARE(arguments.originY, 0);
    QCOMPARE(arguments.canvasWidth, 1919.0);
    QCOMPARE(arguments.canvasHeight, 0.0);
    QCOMPARE(arguments.scale, 1.5);
    QCOMPARE(arguments.extra, "extra");
}

void TestRecorderArguments::nextFreeNumberKeepsEarlierRecordings()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString pattern = folder.filePath(QStringLiteral("case-Video%03d.mp4"));
    QCOMPARE(RecorderArguments::firstFreeOutputPath(pattern),
             folder.filePath(QStringLiteral("case-Video001.mp4")));
    // A number counts as taken whatever the suffix: 001 exists as .mp4 and 002 only as .mkv, so
    // the next free one is 003. Empty files are enough, as only their names matter.
    for (const char *taken : {"case-Video001.mp4", "case-Video002.mkv"}) {
        QFile file(folder.filePath(QString::fromLatin1(taken)));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QCOMPARE(RecorderArguments::firstFreeOutputPath(pattern),
             folder.filePath(QStringLiteral("case-Video003.mp4")));
    // Without a placeholder there is no number to advance, so the path comes back unchanged even
    // though that file exists.
    const QString unnumbered = folder.filePath(QStringLiteral("case-Video001.mp4"));
    QCOMPARE(RecorderArguments::firstFreeOutputPath(unnumbered), unnumbered);
}

QTEST_GUILESS_MAIN(TestRecorderArguments)
#include "tst_recorderarguments.moc"
