/*
 * Calls Video's static naming and record helpers directly, mostly on temporary folders, without
 * starting yt-dlp. A download's files share one base, either a time stamp or a reserved evidence
 * name; the tests fix how that base is made unique, how it enters the output templates and how the
 * dump's name follows from it. The remaining tests pass text and JSON through the helpers that
 * shorten diagnostics and remove cookie values. Each test that needs a folder makes its own, so no
 * names are shared between them.
 */
#include "logcapture.h"
#include "testfiles.h"

#include "video/video.h"

#include <QDateTime>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <thread>

// The names and records a download leaves: stamps, reserved evidence names, the
// dump artefact's name, stage diagnostics, and cookie values kept out of metadata.
class tst_VideoFinish : public QObject
{
    Q_OBJECT

private slots:
    void stampsNeverRepeat();
    void stampSkipsAMillisecondTakenInTheFolder();
    void stampsOfConcurrentCallersDiffer();
    void evidenceNames_data();
    void evidenceNames();
    void evidenceNameTakenByAPrefixedFile();
    void evidenceNameNeedsAnExistingFolder();
    void outputTemplates();
    void dumpArtifactNames();
    void diagnosticsKeepTheLastBytes();
    void cookieValuesRedacted_data();
    void cookieValuesRedacted();
};

void tst_VideoFinish::stampsNeverRepeat()
{
    QTemporaryDir dir;
    const QString first = Video::uniqueUtcStamp(dir.path());
    // Nothing was written under the first stamp, so the folder cannot show that it is taken. The
    // difference has to come from what Video remembers between calls.
    const QString second = Video::uniqueUtcStamp(dir.path());
    QVERIFY(first != second);
    // The pattern gives 8 digits, a dash, 9 digits down to the millisecond and "UTC", 21
    // characters in all.
    QCOMPARE(first.size(), QString("yyyyMMdd-HHmmsszzzUTC").size());
    QVERIFY(first.endsWith("UTC"));
    // Dropping the last three characters removes "UTC", which the parsing pattern does not
    // contain.
    const QDateTime a = QDateTime::fromString(first.chopped(3), "yyyyMMdd-HHmmsszzz");
    const QDateTime b = QDateTime::fromString(second.chopped(3), "yyyyMMdd-HHmmsszzz");
    QVERIFY(a.isValid() && b.isValid());
    // Asks for order as well as difference: the later stamp lies at least one millisecond after
    // the earlier one.
    QVERIFY(a.msecsTo(b) >= 1);
}

void tst_VideoFinish::stampSkipsAMillisecondTakenInTheFolder()
{
    QTemporaryDir dir;
    // Occupy the next few candidates, hidden files too.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Takes 50 consecutive milliseconds from now on. A file counts against a stamp when its name
    // merely begins with it, hence the .mp4 ending.
    for (qint64 ms = now; ms < now + 50; ++ms) {
        const QString stamp =
            QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString("yyyyMMdd-HHmmsszzz'UTC'");
        QVERIFY(writeFile(dir.filePath(stamp + ".mp4"), "x"));
    }
    // The call may skip past the taken names, or the clock may have passed them while the files
    // were written. Either way no entry may begin with the stamp it returns.
    const QString stamp = Video::uniqueUtcStamp(dir.path());
    QDir folder(dir.path());
    QVERIFY(folder.entryList({stamp + "*"}, QDir::AllEntries | QDir::Hidden).isEmpty());
}

void tst_VideoFinish::stampsOfConcurrentCallersDiffer()
{
    QTemporaryDir dir;
    // Each thread appends to a list of its own, so the lists need no lock and the stamp call is
    // the only thing contended for.
    QStringList stamps[4];
    std::thread threads[4];
    for (int t = 0; t < 4; ++t) {
        threads[t] = std::thread([&dir, &stamps, t] {
            for (int i = 0; i < 50; ++i)
                stamps[t] << Video::uniqueUtcStamp(dir.path());
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    QStringList all;
    for (const QStringList &list : stamps)
        all << list;
    all.removeDuplicates();
    // Four threads with 50 stamps each give 200. One stamp handed out twice would leave 199 after
    // the duplicates are removed.
    QCOMPARE(all.size(), 200);
}

// Accepted names have 1 to 96 characters, begin with neither a dash nor an underscore and contain
// no dot or path separator. The rows with 96 and 97 characters pin the upper limit.
void tst_VideoFinish::evidenceNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("plain") << "Evidence_01-a" << true;
    QTest::newRow("one character") << "a" << true;
    QTest::newRow("96 characters") << QString(96, 'a') << true;
    QTest::newRow("97 characters") << QString(97, 'a') << false;
    QTest::newRow("leading dash") << "-ev" << false;
    QTest::newRow("leading underscore") << "_ev" << false;
    QTest::newRow("dot") << "ev.1" << false;
    QTest::newRow("separator") << "a/b" << false;
    QTest::newRow("parent") << ".." << false;
    QTest::newRow("empty") << "" << false;
}

void tst_VideoFinish::evidenceNames()
{
    QFETCH(QString, name);
    QFETCH(bool, accepted);
    QTemporaryDir dir;
    // A refusal returns an empty string. QCOMPARE treats a null and an empty QString as equal, so
    // this does not tell the two apart.
    QCOMPARE(Video::reserveEvidenceName(dir.path(), name), accepted ? name : QString());
    // Creating the status file is the reservation itself, so it must exist exactly when the name
    // was accepted.
    QCOMPARE(QFile::exists(dir.filePath(name + ".yt-dlp-status.json")), accepted);
    if (accepted) {
        QCOMPARE(readFile(dir.filePath(name + ".yt-dlp-status.json")), QByteArray("{}"));
        // Reserved once only.
        QVERIFY(Video::reserveEvidenceName(dir.path(), name).isEmpty());
    } else {
        // QDir::isEmpty passes over hidden files by default. The check above covers the hidden
        // name that an empty evidence name would produce.
        QVERIFY(QDir(dir.path()).isEmpty());
    }
}

void tst_VideoFinish::evidenceNameTakenByAPrefixedFile()
{
    QTemporaryDir dir;
    QVERIFY(writeFile(dir.filePath("ev12.mp4"), "x"));
    // Any file whose name begins with the evidence name blocks it. "ev12.mp4" begins with "ev1"
    // and so refuses it, while "ev2" below stays free.
    QVERIFY(Video::reserveEvidenceName(dir.path(), "ev1").isEmpty());
    QVERIFY(!QFile::exists(dir.filePath("ev1.yt-dlp-status.json")));
    QCOMPARE(readFile(dir.filePath("ev12.mp4")), QByteArray("x"));
    QCOMPARE(Video::reserveEvidenceName(dir.path(), "ev2"), "ev2");
}

void tst_VideoFinish::evidenceNameNeedsAnExistingFolder()
{
    QTemporaryDir dir;
    QVERIFY(Video::reserveEvidenceName(dir.filePath("missing"), "ev").isEmpty());
    // The refusal must not create the folder as a side effect.
    QVERIFY(!QFileInfo::exists(dir.filePath("missing")));
}

void tst_VideoFinish::outputTemplates()
{
    // The flag says whether the base is an evidence name. If so it stands alone; otherwise yt-dlp
    // puts the title and a dash before it.
    QCOMPARE(Video::videoOutputTemplate("/d", "B", true), "/d/B.%(ext)s");
    QCOMPARE(Video::videoOutputTemplate("/d", "B", false), "/d/%(title)s-B.%(ext)s");
    // The output path is the last of the arguments.
    QCOMPARE(Video::sourceJsonArguments("/d", "B").last(), "/d/B.source.json");
}

void tst_VideoFinish::dumpArtifactNames()
{
    QTemporaryDir dir;
    const QString d = dir.path();
    QCOMPARE(Video::dumpArtifactFilePath(d, "B", true), d + "/B.yt-dlp-dump.json");
    // With no info file to take a title from, "video" takes its place.
    QCOMPARE(Video::dumpArtifactFilePath(d, "B", false), d + "/video-B.yt-dlp-dump.json");
    // Files ending in "-B.info.json" are candidates, and of two the first by name wins. Zeta is
    // written first, so creation order cannot explain the choice of Alpha, and Other-C belongs to
    // another base.
    QVERIFY(writeFile(d + "/Zeta title-B.info.json", "{}"));
    QVERIFY(writeFile(d + "/Alpha title-B.info.json", "{}"));
    QVERIFY(writeFile(d + "/Other-C.info.json", "{}"));
    QCOMPARE(Video::dumpArtifactFilePath(d, "B", false), d + "/Alpha title-B.yt-dlp-dump.json");
    // With evidence names the info files do not matter.
    QCOMPARE(Video::dumpArtifactFilePath(d, "B", true), d + "/B.yt-dlp-dump.json");
}

void tst_VideoFinish::diagnosticsKeepTheLastBytes()
{
    QByteArray text(70000, 'a');
    // The last 65536 of 70000 bytes begin at index 4464. Marking that byte shows that exactly the
    // tail is kept: one byte more would begin with "a", and one less would lose the "B".
    text.replace(70000 - 65536, 1, "B");
    QJsonObject record{{"Stage", "video"}};
    LogCapture log;
    // Silences the expected long warning in the test output, and fails the test if it does not
    // come.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^yt-dlp stage video "));
    Video::attachStageDiagnostics(record, text);
    const QString diagnostics = record.value("Diagnostics").toString();
    QCOMPARE(diagnostics.size(), 65536);
    QVERIFY(diagnostics.startsWith('B'));
    QCOMPARE(record.value("Diagnostics truncated").toBool(), true);
    QCOMPARE(log.messagesContaining("yt-dlp stage video").size(), 1);

    QJsonObject small{{"Stage", "--write-subs"}};
    Video::attachStageDiagnostics(small, "short");
    QCOMPARE(small.value("Diagnostics").toString(), "short");
    QCOMPARE(small.value("Diagnostics truncated").toBool(), false);

    // Empty output adds neither key, so a silent stage leaves its record as it was.
    QJsonObject none{{"Stage", "video"}};
    Video::attachStageDiagnostics(none, QByteArray());
    QVERIFY(!none.contains("Diagnostics") && !none.contains("Diagnostics truncated"));
}

void tst_VideoFinish::cookieValuesRedacted_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("expected");

    // A value runs from the first equals sign to the semicolon, so "b=two=2" becomes
    // "b=[redacted]" with no "2" left over.
    QTest::newRow("header")
        << QByteArray(R"({"http_headers":{"Cookie":"a=1; b=two=2","Referer":"r"}})")
        << QByteArray(R"({"http_headers":{"Cookie":"a=[redacted]; b=[redacted]","Referer":"r"}})");
    // The key is matched whatever its case, and arrays inside the object are searched too.
    QTest::newRow("nested in formats")
        << QByteArray(R"({"formats":[{"http_headers":{"cookie":"x=y"}}]})")
        << QByteArray(R"({"formats":[{"http_headers":{"cookie":"x=[redacted]"}}]})");
    // Domain, Path and Secure describe the cookie and are kept; the value of the cookie itself
    // goes.
    QTest::newRow("cookies field keeps attributes")
        << QByteArray(R"({"cookies":"s=v; Domain=.example.org; Path=/; Secure"})")
        << QByteArray(R"({"cookies":"s=[redacted]; Domain=.example.org; Path=/; Secure"})");
    // The whole header value is replaced, including the scheme word.
    QTest::newRow("authorization")
        << QByteArray(R"({"http_headers":{"Authorization":"Bearer abc"}})")
        << QByteArray(R"({"http_headers":{"Authorization":"[redacted]"}})");
    // The key decides, not the text: a title that merely looks like a cookie is left alone.
    QTest::newRow("other values stay")
        << QByteArray(R"({"title":"Cookie=a","url":"https://x/?c=1","n":3})")
        << QByteArray(R"({"title":"Cookie=a","url":"https://x/?c=1","n":3})");
}

void tst_VideoFinish::cookieValuesRedacted()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, expected);
    const QJsonValue redacted = Video::redactCookieValues(QJsonDocument::fromJson(input).object());
    // Both sides are written out again by Qt, which sorts the keys of an object, so spacing and
    // key order in the rows above do not matter.
    QCOMPARE(QJsonDocument(redacted.toObject()).toJson(QJsonDocument::Compact),
             QJsonDocument::fromJson(expected).toJson(QJsonDocument::Compact));
}

QTEST_MAIN(tst_VideoFinish)
#include "tst_videofinish.moc"
