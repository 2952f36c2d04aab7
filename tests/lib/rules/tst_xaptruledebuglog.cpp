/*
 * Checks the debug log of the rule code through its three public functions: writing a line,
 * shortening text and redacting JSON values. The write tests point the global data folder, the
 * per-user name and HOME at fresh temporary folders, write lines, then read the resulting files
 * back from disk. Rotation, file modes and the output of several threads are judged from those
 * files, while two tests look at the captured log messages instead. The shortening and redaction
 * tests are tables of inputs and expected results and touch no files. Because the settings are
 * process-wide, they are saved before the first test and put back after the last.
 */
#include "rules/xaptruledebuglog.h"

#include "foundation/filesystemutil.h"
#include "foundation/systemvars.h"
#include "logcapture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <sys/stat.h>

#include <memory>
#include <vector>

namespace {

const QString PerUserFolder = QStringLiteral("norva.test");

// A JSON value written as JSON text ("\r\n" and "\u0000" escapes included).
QJsonValue json(const QByteArray &text)
{
    // The array brackets let a bare scalar such as "abc" or 42 be parsed too, since a JSON
    // document traditionally needs an array or object at its top. The one element is taken out
    // again below.
    const QByteArray wrapped = "[" + text + "]";
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(wrapped, &error);
    // A typing error in a row ends the whole run here, rather than comparing two undefined values
    // that would happen to be equal.
    if (error.error != QJsonParseError::NoError)
        qFatal("bad JSON in a test row: %s", text.constData());
    return document.array().at(0);
}

// Gives empty bytes both for an empty file and for one that can't be opened. A test that must tell
// these apart also asks whether the file exists.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces earlier content and reports a short write as failure. The folder must exist already, so
// callers run mkpath first where needed.
bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
           && file.write(bytes) == bytes.size();
}

// Complete lines as a log of this shape would hold them, exactly size bytes.
QByteArray filler(qint64 size)
{
    QByteArray bytes;
    bytes.reserve(size);
    // This line is 56 bytes long with its newline. A size of 5242880 therefore gives 93622 lines
    // (5242832 bytes) and 48 dots, and a size of 10 gives ten dots alone. The dots have no newline
    // after them, so the next line written lands directly behind them.
    const QByteArray line = "2027-01-01T00:00:00.000Z [XAPT_RULE_DEBUG] earlier line\n";
    while (bytes.size() + line.size() <= size)
        bytes += line;
    bytes += QByteArray(size - bytes.size(), '.');
    return bytes;
}

// Permission bits alone, without the file type. A missing file gives -1, which no real mode can
// equal, so one comparison can also state that a file must not exist.
int modeOf(const QString &path)
{
    struct stat status = {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? int(status.st_mode & 0777)
                                                                     : -1;
}

// A line as it is found in the file: time stamp, one space, the text.
struct StampedLine
{
    QDateTime stamp;
    QString text;
};

// Cuts at the first space, which works because the stamp contains none; later spaces stay in the
// text.
StampedLine splitStamp(const QString &line)
{
    const qsizetype space = line.indexOf(QLatin1Char(' '));
    return {QDateTime::fromString(line.left(space), Qt::ISODateWithMs), line.mid(space + 1)};
}

} // namespace

// Qt Test runs the private slots as tests and feeds a slot from the one with the same name plus
// "_data". The four lifecycle slots are not tests: init and cleanup surround each data row, so
// rows share no files.
class TestXAPTRuleDebugLog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void linesAreTimeStamped();
    void lineGoesToInformationLogUnquoted();
    void folderLocation_data();
    void folderLocation();
    void unusableFolderKeepsInformationLog();
    void rotation_data();
    void rotation();
    void filesAreOwnerOnly_data();
    void filesAreOwnerOnly();
    void concurrentWritersKeepLinesWhole();

    void limitDebugText_data();
    void limitDebugText();
    void redaction_data();
    void redaction();

private:
    // These paths are built from m_userData and a fixed per-user folder, so they hold between init
    // and cleanup and do not follow a test that changes the global settings itself.
    QString folder() const;
    QString currentFile() const;
    QString rotatedFile() const;

    // Owning pointers, because resetting one deletes its folder with everything in it, and
    // assigning a new one starts the next row empty.
    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<QTemporaryDir> m_userData;
    // Values found at the start of the run, restored by cleanupTestCase.
    QByteArray m_previousHome;
    QString m_previousUserData;
    QString m_previousPerUser;
    mode_t m_previousUmask = 0;
};

void TestXAPTRuleDebugLog::initTestCase()
{
    // The home folder is the fallback location: never the real one here.
    m_previousHome = qgetenv("HOME");
    // Saved before init overwrites them for the first time; reading them any later would save a
    // temporary path.
    m_previousUserData = FileSystemUtil::UserDataDir;
    m_previousPerUser = SystemVars::GetInstance()->domainName;
    // The usual umask: files would be readable by all unless the log says otherwise.
    m_previousUmask = ::umask(022);
}

// Runs before each test and each data row. A failed check here keeps the row from running, so
// nothing is written while the settings still have their former values.
void TestXAPTRuleDebugLog::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    m_userData = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid() && m_userData->isValid());
    qputenv("HOME", QFile::encodeName(m_home->path()));
    FileSystemUtil::UserDataDir = m_userData->path();
    SystemVars::GetInstance()->domainName = PerUserFolder;
}

// Deletes the folders but leaves the global settings pointing at the removed paths until the next
// init or cleanupTestCase.
void TestXAPTRuleDebugLog::cleanup()
{
    m_home.reset();
    m_userData.reset();
}

void TestXAPTRuleDebugLog::cleanupTestCase()
{
    qputenv("HOME", m_previousHome);
    FileSystemUtil::UserDataDir = m_previousUserData;
    SystemVars::GetInstance()->domainName = m_previousPerUser;
    ::umask(m_previousUmask);
}

// Spelled out by hand rather than asked of the log, so that a change of the layout or of the file
// names shows up as a failure.
QString TestXAPTRuleDebugLog::folder() const
{
    return m_userData->path() + QLatin1Char('/') + PerUserFolder + QStringLiteral("/log");
}

QString TestXAPTRuleDebugLog::currentFile() const
{
    return folder() + QStringLiteral("/xapt-rules-debug.log");
}

QString TestXAPTRuleDebugLog::rotatedFile() const
{
    return folder() + QStringLiteral("/xapt-rules-debug.1.log");
}

void TestXAPTRuleDebugLog::linesAreTimeStamped()
{
    // The second line has characters of two and four UTF-8 bytes, the latter being a surrogate
    // pair in a QString, so a wrong encoding or a split pair would change the text read back.
    const QStringList written = {QStringLiteral("[XAPT_RULE_DEBUG] rule=a matched=true"),
                                 QStringLiteral("[XAPT_RULE_DEBUG] name=Grüße 😀")};
    // One millisecond of slack on either side allows for stamps that are cut to whole
    // milliseconds.
    const QDateTime before = QDateTime::currentDateTimeUtc().addMSecs(-1);
    for (const QString &line : written)
        XAPTRuleDebugLog::writeRuleDebugLine(line);
    const QDateTime after = QDateTime::currentDateTimeUtc().addMSecs(1);

    const QString content = QString::fromUtf8(readAll(currentFile()));
    QVERIFY2(content.endsWith(QLatin1Char('\n')), qPrintable(content));
    QVERIFY(!content.contains(QLatin1Char('\r')));
    // Without the final newline removed, split would add an empty last item and the count would be
    // one too high.
    const QStringList lines = content.chopped(1).split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), written.size());
    // The shape is checked apart from parsing, because the ISO date parser also accepts other
    // spellings, such as an offset instead of Z.
    const QRegularExpression stampShape(
        QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z )"));
    QDateTime previous = before;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QVERIFY2(stampShape.match(lines[i]).hasMatch(), qPrintable(lines[i]));
        const StampedLine line = splitStamp(lines[i]);
        QCOMPARE(line.text, written[i]);
        QCOMPARE(line.stamp.timeSpec(), Qt::UTC);
        // Starting from the lower bound, each stamp must be no earlier than the one before it and
        // no later than the end of the writes.
        QVERIFY(line.stamp >= previous && line.stamp <= after);
        previous = line.stamp;
    }
}

void TestXAPTRuleDebugLog::lineGoesToInformationLogUnquoted()
{
    const LogCapture capture;
    // The inner quotes matter: streaming a QString to Qt's debug output normally adds outer quotes
    // and escapes the inner ones, and then the message would differ from the line.
    const QString line = QStringLiteral(R"([XAPT_RULE_DEBUG] context={"a":"b"})");
    XAPTRuleDebugLog::writeRuleDebugLine(line);
    QCOMPARE(capture.messages(), QStringList{line});
}

void TestXAPTRuleDebugLog::folderLocation_data()
{
    // "<data>" stands for the temporary user data folder, "<home>" for the
    // temporary home folder.
    QTest::addColumn<QString>("userData");
    QTest::addColumn<QString>("perUser");
    QTest::addColumn<QString>("expected");

    const auto row = [](const char *name, const char *userData, const char *perUser,
                        const char *expected) {
        QTest::newRow(name) << QString::fromUtf8(userData) << QString::fromUtf8(perUser)
                            << QString::fromUtf8(expected);
    };
    // Expected rules: slashes and backslashes where the parts meet collapse to one slash, a part
    // that is empty or just white space counts as not given, the home folder stands in for the
    // data folder, and "xapt" for the per-user folder.
    row("both given", "<data>", "norva.test", "<data>/norva.test/log");
    row("slash after the data folder", "<data>/", "norva.test", "<data>/norva.test/log");
    row("slash before the per-user folder", "<data>", "/norva.test", "<data>/norva.test/log");
    row("slashes on both sides", "<data>//", "//norva.test", "<data>/norva.test/log");
    row("backslashes on both sides", "<data>\\", "\\norva.test", "<data>/norva.test/log");
    row("empty data folder", "", "norva.test", "<home>/norva.test/log");
    row("blank data folder", " \t", "norva.test", "<home>/norva.test/log");
    row("empty per-user folder", "<data>", "", "<data>/xapt/log");
    row("blank per-user folder", "<data>", "  ", "<data>/xapt/log");
    row("neither given", "", "", "<home>/xapt/log");
}

void TestXAPTRuleDebugLog::folderLocation()
{
    QFETCH(QString, userData);
    QFETCH(QString, perUser);
    QFETCH(QString, expected);
    // Fills in the placeholders only now, because the temporary paths differ from row to row and
    // are unknown when the table is built.
    const auto placed = [this](QString text) {
        return text.replace(QStringLiteral("<data>"), m_userData->path())
            .replace(QStringLiteral("<home>"), m_home->path());
    };
    // Both settings change between writes in the same process, so the log must work out its folder
    // anew; a path remembered from an earlier row would fail here.
    FileSystemUtil::UserDataDir = placed(userData);
    SystemVars::GetInstance()->domainName = perUser;

    XAPTRuleDebugLog::writeRuleDebugLine(QStringLiteral("placed"));

    const QString file = placed(expected) + QStringLiteral("/xapt-rules-debug.log");
    QVERIFY2(QFileInfo::exists(file), qPrintable(file));
    QCOMPARE(splitStamp(QString::fromUtf8(readAll(file)).chopped(1)).text,
             QStringLiteral("placed"));
}

void TestXAPTRuleDebugLog::unusableFolderKeepsInformationLog()
{
    // The data folder is a plain file: no log folder can be made below it.
    const QString blocker = m_userData->filePath(QStringLiteral("blocker"));
    QVERIFY(writeAll(blocker, "not a folder"));
    FileSystemUtil::UserDataDir = blocker;
    const LogCapture capture;

    XAPTRuleDebugLog::writeRuleDebugLine(QStringLiteral("still logged"));

    // The line must arrive once and alone, and the file standing in the way must keep its content.
    QCOMPARE(capture.messages(), QStringList{QStringLiteral("still logged")});
    QCOMPARE(readAll(blocker), QByteArray("not a folder"));
}

void TestXAPTRuleDebugLog::rotation_data()
{
    QTest::addColumn<qint64>("filled");
    QTest::addColumn<bool>("olderCopy");
    QTest::addColumn<bool>("rotates");

    const qint64 full = XAPTRuleDebugLog::RotationSize;
    // Pins the limit at 5 MiB (5 * 1024 * 1024). The rows below are derived from the constant and
    // would otherwise follow a changed value unnoticed.
    QCOMPARE(full, qint64(5242880));
    QTest::newRow("empty file") << qint64(0) << false << false;
    // The size before the write decides. Here the file holds 5242879 bytes, and the 35 bytes of
    // the stamped "next line" take it to 5242914, past the limit, yet it is not rotated until a
    // later write.
    QTest::newRow("one byte short") << full - 1 << false << false;
    QTest::newRow("one byte short, older copy kept") << full - 1 << true << false;
    QTest::newRow("exactly full") << full << false << true;
    QTest::newRow("exactly full, older copy replaced") << full << true << true;
    QTest::newRow("beyond full") << full + 70 << false << true;
}

void TestXAPTRuleDebugLog::rotation()
{
    QFETCH(qint64, filled);
    QFETCH(bool, olderCopy);
    QFETCH(bool, rotates);
    QVERIFY(QDir().mkpath(folder()));
    const QByteArray before = filler(filled);
    QVERIFY(writeAll(currentFile(), before));
    const QByteArray older = "2026-12-31T00:00:00.000Z older copy\n";
    if (olderCopy)
        QVERIFY(writeAll(rotatedFile(), older));

    XAPTRuleDebugLog::writeRuleDebugLine(QStringLiteral("next line"));

    const QByteArray current = readAll(currentFile());
    const QByteArray rotated = readAll(rotatedFile());
    // The leading space is the one after the time stamp, so this also shows that a stamp precedes
    // the text.
    QVERIFY(current.endsWith(" next line\n"));
    if (rotates) {
        // Comparing sizes first gives a short message on failure; the contents of several
        // megabytes are then compared as a plain yes or no.
        QCOMPARE(rotated.size(), before.size());
        QVERIFY(rotated == before);
        // One newline means that the new file holds the new line alone.
        QCOMPARE(current.count('\n'), 1);
    } else {
        QVERIFY(current.startsWith(before));
        // Exactly one newline more: the log does not end the dotted last line of the filler before
        // adding its own.
        QCOMPARE(current.count('\n'), before.count('\n') + 1);
        QCOMPARE(rotated, olderCopy ? older : QByteArray());
        // Needed besides the comparison above, since a missing copy and an empty one both read as
        // empty bytes.
        QCOMPARE(QFileInfo::exists(rotatedFile()), olderCopy);
    }
}

void TestXAPTRuleDebugLog::filesAreOwnerOnly_data()
{
    QTest::addColumn<qint64>("filled"); // -1: no file before
    QTest::addColumn<int>("modeBefore");

    // The mode is not used in this row. Neither file nor folder is made beforehand, so the log has
    // to create both.
    QTest::newRow("new file") << qint64(-1) << 0;
    QTest::newRow("file readable by all") << qint64(10) << 0644;
    QTest::newRow("full file readable by all") << XAPTRuleDebugLog::RotationSize << 0644;
}

void TestXAPTRuleDebugLog::filesAreOwnerOnly()
{
    QFETCH(qint64, filled);
    QFETCH(int, modeBefore);
    if (filled >= 0) {
        QVERIFY(QDir().mkpath(folder()));
        QVERIFY(writeAll(currentFile(), filler(filled)));
        // Set explicitly, so that the starting mode comes from the row and not from the umask.
        QCOMPARE(::chmod(QFile::encodeName(currentFile()).constData(), mode_t(modeBefore)), 0);
    }

    XAPTRuleDebugLog::writeRuleDebugLine(QStringLiteral("Cookie: [redacted]"));

    // Holds for files that existed with 0644 as well: writing has to tighten an old file, not just
    // create new ones with narrow rights.
    QCOMPARE(modeOf(currentFile()), 0600);
    const bool rotated = filled >= XAPTRuleDebugLog::RotationSize;
    // In the full row the old content moves to the rotated file, which must not keep its former
    // 0644. In the other rows no rotated file may exist.
    QCOMPARE(modeOf(rotatedFile()), rotated ? 0600 : -1);
}

void TestXAPTRuleDebugLog::concurrentWritersKeepLinesWhole()
{
    constexpr int Writers = 8;
    constexpr int LinesEach = 40;
    // Every line is unique by writer and index, and its 400 equal letters show the writer, so
    // bytes mixed in from another thread would break the match.
    const auto lineOf = [](int writer, int index) {
        return QStringLiteral("writer=%1 line=%2 ").arg(writer).arg(index)
               + QString(400, QLatin1Char(char('a' + writer)));
    };
    // Close to full, so that the writers cross the rotation size together.
    QVERIFY(QDir().mkpath(folder()));
    // With its stamp and newline a line takes 442 or 443 bytes. The 320 lines come to 141680
    // bytes, so the 30000 bytes left are used up after about 68 lines, while the rest is far too
    // little for a second rotation.
    const QByteArray before = filler(XAPTRuleDebugLog::RotationSize - 30000);
    QVERIFY(writeAll(currentFile(), before));

    // The two semaphores form a starting gate: threads report through the first and wait at the
    // second until all eight are there, so that their writes really overlap.
    QSemaphore ready;
    QSemaphore go;
    std::vector<std::unique_ptr<QThread>> threads;
    for (int writer = 0; writer < Writers; ++writer) {
        // The writer number is captured by value because the loop variable changes; the semaphores
        // are captured by reference and must outlive the threads.
        threads.emplace_back(QThread::create([&, writer] {
            ready.release();
            go.acquire();
            for (int index = 0; index < LinesEach; ++index)
                XAPTRuleDebugLog::writeRuleDebugLine(lineOf(writer, index));
        }));
        threads.back()->start();
    }
    ready.acquire(Writers);
    go.release(Writers);
    // The files may be read only after all threads have ended, and a QThread object must not be
    // destroyed while it still runs.
    for (const auto &thread : threads)
        QVERIFY(thread->wait());

    // Rotated exactly once: the copy still begins with what was there before.
    const QByteArray rotated = readAll(rotatedFile());
    // A second rotation would have replaced this copy, and the filler would be gone.
    QVERIFY(rotated.startsWith(before));
    // The copy comes first, without its filler, then the current file. Together they must hold all
    // lines, including those written around the moment of rotation.
    QStringList written = QString::fromUtf8(rotated.mid(before.size()) + readAll(currentFile()))
                              .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QStringList found;
    for (const QString &line : written)
        found << splitStamp(line).text;
    QStringList expected;
    for (int writer = 0; writer < Writers; ++writer) {
        for (int index = 0; index < LinesEach; ++index)
            expected << lineOf(writer, index);
    }
    // The order among threads is not fixed, so both lists are sorted. Equal lists then mean that
    // no line was lost, doubled or torn.
    found.sort();
    expected.sort();
    QCOMPARE(found, expected);
}

void TestXAPTRuleDebugLog::limitDebugText_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("marker");

    QTest::newRow("empty") << 0 << QString();
    QTest::newRow("one short of the limit") << 5999 << QString();
    QTest::newRow("at the limit") << 6000 << QString();
    // The marker counts what was removed, not the length of the result: 6001 characters keep 6000
    // and report 1. The result can thus be longer than the limit.
    QTest::newRow("one beyond") << 6001 << QStringLiteral("...<truncated 1 chars>");
    QTest::newRow("500 beyond") << 6500 << QStringLiteral("...<truncated 500 chars>");
    QTest::newRow("far beyond") << 106000 << QStringLiteral("...<truncated 100000 chars>");
}

void TestXAPTRuleDebugLog::limitDebugText()
{
    QFETCH(int, length);
    QFETCH(QString, marker);
    QString text;
    // A running alphabet rather than one repeated letter, so that a cut at the wrong place or from
    // the wrong end changes the text.
    for (int i = 0; i < length; ++i)
        text += QChar(char16_t(u'a' + i % 26));

    const QString limited = XAPTRuleDebugLog::limitDebugText(text);

    // An empty marker means that the text must come back unchanged.
    const QString kept = marker.isEmpty() ? text : text.left(6000);
    QCOMPARE(limited, kept + marker);
}

void TestXAPTRuleDebugLog::redaction_data()
{
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QJsonValue>("expected");

    const auto row = [](const char *name, const char *value, const char *key,
                        const char *expected) {
        QTest::newRow(name) << json(value) << QString::fromUtf8(key) << json(expected);
    };
    const QByteArray body600 = '"' + QByteArray(600, 'b') + '"';
    const QByteArray body512 = '"' + QByteArray(512, 'b') + '"';
    // Bodies have a limit of their own, 512 characters, and a marker without a count, unlike
    // limitDebugText.
    const QByteArray cut600 = '"' + QByteArray(512, 'b') + "...<truncated>\"";

    // By key: the value goes whole, whatever its type.
    row("Set-Cookie", R"({"Set-Cookie":"sid=1"})", "", R"({"Set-Cookie":"[redacted]"})");
    row("X-Auth-Token number", R"({"X-Auth-Token":42})", "", R"({"X-Auth-Token":"[redacted]"})");
    row("request_cookie object", R"({"request_cookie":{"a":"b"}})", "",
        R"({"request_cookie":"[redacted]"})");
    row("upper-case PASSWORD", R"({"PASSWORD":"p"})", "", R"({"PASSWORD":"[redacted]"})");
    row("tokens array", R"({"tokens":["a","b"],"has_body":true})", "",
        R"({"tokens":"[redacted]","has_body":true})");
    row("client_secret null", R"({"client_secret":null})", "",
        R"({"client_secret":"[redacted]"})");
    // The key argument speaks for a value that has no enclosing object, here a bare string.
    row("secret key given", R"("abc")", "authorization", R"("[redacted]")");
    row("nested in arrays", R"([{"a":[{"cookie":"c","n":1}]}])", "",
        R"([{"a":[{"cookie":"[redacted]","n":1}]}])");
    // Under an ordinary key the value is not searched for secrets, so the token inside this
    // address remains.
    row("secret in a harmless value stays", R"({"url":"https://a.test/?token=abc"})", "",
        R"({"url":"https://a.test/?token=abc"})");
    row("scalars stay", R"({"n":1.5,"b":false,"z":null,"s":"x"})", "",
        R"({"n":1.5,"b":false,"z":null,"s":"x"})");

    // Bodies: strings under a body key are cut, nothing else.
    QTest::newRow("body of 600 is cut")
        << json(QByteArray("{\"request_body\":" + body600 + "}")) << QString()
        << json(QByteArray("{\"request_body\":" + cut600 + "}"));
    // The limit is inclusive, and the key is recognised in mixed case too.
    QTest::newRow("body of 512 stays")
        << json(QByteArray("{\"Response_Body\":" + body512 + "}")) << QString()
        << json(QByteArray("{\"Response_Body\":" + body512 + "}"));
    // The cut applies to a string directly under the body key; an array in between ends the
    // effect.
    QTest::newRow("string in an array under a body key stays")
        << json(QByteArray("{\"body_parts\":[" + body600 + "]}")) << QString()
        << json(QByteArray("{\"body_parts\":[" + body600 + "]}"));
    QTest::newRow("long string under another key stays")
        << json(QByteArray("{\"url\":" + body600 + "}")) << QString()
        << json(QByteArray("{\"url\":" + body600 + "}"));
    row("body size number stays", R"({"request_body_size":1000000})", "",
        R"({"request_body_size":1000000})");

    // Headers, body and secret key together in one object: each rule must act on its own part and
    // leave has_body alone.
    QTest::newRow("merged context")
        << json(QByteArray(R"({"request":{"headers":"Authorization: Bearer a\r\nCookie: c=1"},)"
                           R"("request_body":)"
                           + body600 + R"(,"has_body":true,"tokens":["t"]})"))
        << QString()
        << json(QByteArray(
               R"({"request":{"headers":"Authorization: [redacted]\r\nCookie: [redacted]"},)"
               R"("request_body":)"
               + cut600 + R"(,"has_body":true,"tokens":"[redacted]"})"));

    // Header texts: the secret lines' values go, the lines and names stay.
    row("request headers, CR LF",
        R"({"request_headers":"GET / HTTP/1.1\r\nAuthorization: Bearer abc\r\nAccept: */*\r\n"})",
        "",
        R"({"request_headers":"GET / HTTP/1.1\r\nAuthorization: [redacted]\r\nAccept: */*\r\n"})");
    row("request headers, LF",
        R"({"request_headers":"Host: a.test\nCookie: sid=1; x=2\nProxy-Authorization: Basic eA=="})",
        "",
        R"({"request_headers":"Host: a.test\nCookie: [redacted]\nProxy-Authorization: [redacted]"})");
    // Header lines may also be separated by NUL characters. Whichever separator the text uses has
    // to be the same afterwards.
    row("request headers, NUL",
        R"({"request_headers":"Cookie: sid=1\u0000User-Agent: t\u0000X-CSRF-Token: q"})", "",
        R"({"request_headers":"Cookie: [redacted]\u0000User-Agent: t\u0000X-CSRF-Token: [redacted]"})");
    row("response headers, two Set-Cookie lines",
        R"({"response_headers":"HTTP/2 200\nset-cookie: a=1\nSET-COOKIE: b=2\ncontent-type: text/html"})",
        "",
        R"({"response_headers":"HTTP/2 200\nset-cookie: [redacted]\nSET-COOKIE: [redacted]\ncontent-type: text/html"})");
    row("nested headers of request and response",
        R"({"request":{"url":"u","headers":"Authorization: a\r\nCookie: c"},)"
        R"("response":{"headers":"HTTP/1.1 200 OK\r\nSet-Cookie: s","body":"ok"}})",
        "",
        R"({"request":{"url":"u","headers":"Authorization: [redacted]\r\nCookie: [redacted]"},)"
        R"("response":{"headers":"HTTP/1.1 200 OK\r\nSet-Cookie: [redacted]","body":"ok"}})");
    row("dotted headers key", R"({"request.headers":"cookie:a=b"})", "",
        R"({"request.headers":"cookie:[redacted]"})");
    row("padding before the value kept", R"({"headers":"Cookie:\t  a=b"})", "",
        R"({"headers":"Cookie:\t  [redacted]"})");
    // The marker appears even where there was no value to hide.
    row("empty secret value", R"({"headers":"Cookie:"})", "",
        R"({"headers":"Cookie:[redacted]"})");
    // A line that starts with a space or tab continues the header before it. Under a secret header
    // each such line is replaced but keeps its indentation; under Accept it stays as it is.
    row("folded continuation of a secret line",
        R"({"headers":"Authorization: Bearer\r\n  abc\r\n\tdef\r\nAccept: x\r\n more"})", "",
        R"({"headers":"Authorization: [redacted]\r\n  [redacted]\r\n\t[redacted]\r\nAccept: x\r\n more"})");
    // The header name alone decides; words such as "token" or "cookie" in a value have no effect.
    row("harmless name with a secret-looking value",
        R"({"headers":"Referer: https://a.test/?token=1\nX-Note: cookie"})", "",
        R"({"headers":"Referer: https://a.test/?token=1\nX-Note: cookie"})");
    // Lines without a colon, or with the colon in first place, have no header name to test and
    // pass through whole.
    row("colon-less and pseudo-header lines",
        R"({"headers":"garbage cookie line\n:authority: a.test\n:path: /?token=1"})", "",
        R"({"headers":"garbage cookie line\n:authority: a.test\n:path: /?token=1"})");
    row("header text under another key stays", R"({"raw":"Cookie: a=b"})", "",
        R"({"raw":"Cookie: a=b"})");
    row("header text given with its key", R"("Cookie: a=b\nAccept: x")", "response_headers",
        R"("Cookie: [redacted]\nAccept: x")");
    // Headers given as an object are handled like any other nested object, one key at a time, so
    // Accept survives.
    row("a whole headers object goes by key", R"({"headers":{"Authorization":"a","Accept":"b"}})",
        "", R"({"headers":{"Authorization":"[redacted]","Accept":"b"}})");
}

void TestXAPTRuleDebugLog::redaction()
{
    QFETCH(QJsonValue, value);
    QFETCH(QString, key);
    QFETCH(QJsonValue, expected);
    // The comparison is between JSON values, so the order of keys in a row's text does not matter,
    // while types do: a redacted number must have become a string.
    QCOMPARE(XAPTRuleDebugLog::redactForDebug(value, key), expected);
}

// Supplies a main function with a core application and no GUI. The moc output is included after it
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestXAPTRuleDebugLog)
#include "tst_xaptruledebuglog.moc"
