/*
 * Runs a file-to-file body transform against real files and checks the result record, the output
 * bytes and what is left on disk. The _data functions supply rows of body, specifications and
 * expected outcome, and the test of the same name writes the input, runs the transform and
 * compares. Most of the tests go through XAPTBodyTransformer::transformFile, while one calls
 * XAPTBodyFileChain::run directly so that it can choose the workspace. The tests share a per-row
 * folder tree that init() builds and cleanup() removes, with TMPDIR pointing into it, so a
 * leftover workspace shows up as an entry there.
 */
#include "bodytransformspecs.h"
#include "filesizelimit.h"
#include "rules/xaptbodyfilechain.h"
#include "rules/xaptbodytransformer.h"
#include "testfiles.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

namespace {

// The rows place matches and faults relative to multiples of this length, and the row names take
// those multiples as chunk boundaries. If the transformer read in pieces of another size, the rows
// could still pass but would no longer exercise a cut.
constexpr qsizetype Chunk = 262144;

const QString TextType = QStringLiteral("text/plain; charset=utf-8");
// These messages are compared in full, so a change of wording in the transformer makes the rows
// that use them fail.
const QString NotUtf8 = QStringLiteral("Body is not valid UTF-8 text");
const QString NotEncodable = QStringLiteral("Could not encode transformed UTF-8 text");
const QString EmptyMatch =
    QStringLiteral("Regex patterns that match an empty string are not supported");
const QString SameFile = QStringLiteral("Transform output must not be the input file");
const QString InWorkspace =
    QStringLiteral("Transform output must not lie inside the transform workspace");

QByteArray utf8(const QString &text)
{
    return text.toUtf8();
}

// Filler that no pattern of these tests occurs in.
QByteArray filler(qsizetype bytes)
{
    return QByteArray(bytes, 'x');
}

// Hidden and System are included so that dot files, pipes and dangling links count as leftovers
// too. QDir sorts by name by default, so lists taken before and after a run can be compared
// directly.
QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                  | QDir::NoDotAndDotDot);
}

// What the watches saw: a folder made in the temporary folder, the names that
// arrived in the workspace, and the transform opening its input pipe.
struct WatchEvents
{
    // Both watch numbers stay at -1 until the watch exists; a successful inotify_add_watch never
    // returns that value.
    int workspaceWatch = -1;
    int pipeWatch = -1;
    QString createdFolder;
    QStringList arrived;
    bool pipeOpened = false;
};

// Drains the queued events into the record and returns as soon as a read yields nothing. The
// descriptor must be non-blocking, or the last read would hang instead of ending the loop.
void readEvents(int notify, WatchEvents *events)
{
    // The buffer is aligned because the event headers are read in place through a cast pointer.
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        const ssize_t length = ::read(notify, buffer, sizeof buffer);
        if (length <= 0)
            return;
        for (ssize_t at = 0; at < length;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
            // The length is zero for an event on the watched object itself, such as the pipe being
            // opened; a name is present only for an entry inside a watched folder.
            const QString name = event->len ? QFile::decodeName(event->name) : QString();
            // The watch on the temporary folder has no field of its own, so its events reach the
            // last branch. The pipe flag is only ever raised: a later event without IN_OPEN must
            // not clear it.
            if (event->wd == events->pipeWatch)
                events->pipeOpened = events->pipeOpened || (event->mask & IN_OPEN);
            else if (event->wd == events->workspaceWatch)
                events->arrived << name;
            else if ((event->mask & IN_ISDIR) && (event->mask & IN_CREATE))
                events->createdFolder = name;
            // Events vary in size: the header is followed by len bytes of padded name, and the
            // next header starts after both.
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
    }
}

// Waits until the condition holds or the transform has returned.
template <typename Condition>
void waitFor(int notify, int done, WatchEvents *events, Condition condition)
{
    // The second descriptor is what keeps the endless poll from hanging when the transform fails
    // early and the awaited event never comes. Nothing reads it, so it stays readable and also
    // ends later calls.
    pollfd waits[2] = {{notify, POLLIN, 0}, {done, POLLIN, 0}};
    while (!condition() && !(waits[1].revents & POLLIN)) {
        ::poll(waits, 2, -1);
        // Events are read even in the round where the end was signalled, so those queued before it
        // are still recorded. A caller must check the record afterwards, since the condition may
        // not hold.
        readEvents(notify, events);
    }
}

} // namespace

// Qt Test runs the private slots as tests, takes rows from the slot with the matching _data
// suffix, and calls init() and cleanup() around every row, so no files carry over from one row to
// the next.
class TestXAPTBodyTransformFile : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void chunkBoundary_data();
    void chunkBoundary();
    void transformFile_data();
    void transformFile();
    void missingFiles();
    void stageFilesOfAChain();
    void outputThatIsTheInput_data();
    void outputThatIsTheInput();
    void outputInsideTheWorkspace_data();
    void outputInsideTheWorkspace();
    void failedChainKeepsTheOldOutput_data();
    void failedChainKeepsTheOldOutput();
    void writeFailureKeepsTheOldOutput();
    void replacesTheOutputThroughALink();

private:
    QString data(const QString &name) const { return QDir(m_data).filePath(name); }
    QString input(const QByteArray &body) const;
    // The system's temporary folder of the transforms: no workspace may be left in it.
    bool noWorkspaceLeft() const;

    std::unique_ptr<QTemporaryDir> m_root;
    QString m_temp;
    QString m_data;
    QByteArray m_savedTemp;
};

// The root is created before TMPDIR changes, so it lies in the real temporary folder. Workspaces
// and bodies get separate folders, which lets a test check either one for leftovers without seeing
// the other.
void TestXAPTBodyTransformFile::init()
{
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    m_temp = m_root->filePath("tmp");
    m_data = m_root->filePath("data");
    QVERIFY(QDir().mkpath(m_temp));
    QVERIFY(QDir().mkpath(m_data));
    // The old value is kept for cleanup(), because the environment belongs to the whole process
    // and would otherwise point to a deleted folder.
    m_savedTemp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(m_temp));
}

void TestXAPTBodyTransformFile::cleanup()
{
    // An unset variable is read as an empty array, so it is removed again instead of being set to
    // an empty string.
    if (m_savedTemp.isEmpty())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", m_savedTemp);
    m_root.reset();
}

// Each call overwrites the same file, so a test can hold one such body at a time. A failed write
// aborts the program, as QVERIFY returns without a value and cannot be used in a function that
// returns a path.
QString TestXAPTBodyTransformFile::input(const QByteArray &body) const
{
    const QString path = data("input.body");
    if (!writeFile(path, body))
        qFatal("could not write the input body");
    return path;
}

bool TestXAPTBodyTransformFile::noWorkspaceLeft() const
{
    return entries(m_temp).isEmpty();
}

void TestXAPTBodyTransformFile::chunkBoundary_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<XAPTBodyTransformSpec>("spec");
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<qint64>("replacements");

    // One word is searched in three ways: as exact bytes, ignoring case, and as a regular
    // expression. Each must find it wherever a boundary falls.
    const QList<QPair<const char *, XAPTBodyTransformSpec>> specs{
        {"bytes", exactSpec("needle", "[hit]")},
        {"case-insensitive", exactSpec("NEEDLE", "[hit]", false)},
        {"regex", regexSpec("ne+dle", "[hit]")}};
    // With a six-byte needle, Chunk - 3 leaves three bytes on each side of the boundary, Chunk - 6
    // makes the last needle byte the last of the chunk, and 2 * Chunk - 1 leaves one byte in the
    // second chunk and five in the third.
    const QList<QPair<const char *, qsizetype>> places{
        {"straddling the first boundary", Chunk - 3},
        {"ending at the boundary", Chunk - 6},
        {"starting at the boundary", Chunk},
        {"one byte before the second boundary", 2 * Chunk - 1}};
    for (const auto &[specName, spec] : specs) {
        for (const auto &[placeName, at] : places) {
            const QByteArray body = filler(at) + "needle" + filler(Chunk / 2);
            QTest::addRow("%s, %s", specName, placeName)
                << body << spec << filler(at) + "[hit]" + filler(Chunk / 2) << qint64(1);
        }
    }
    // Characters cut by a chunk boundary: the decoder carries their bytes over.
    const QByteArray smile = utf8(QStringLiteral("\U0001F600"));
    // Two of the four bytes of the character lie before the boundary and two after it; in the next
    // body the two-byte character is split one and one.
    const QByteArray cutFourBytes = filler(Chunk - 2) + smile + "xyz";
    const QByteArray cutTwoBytes = filler(Chunk - 1) + utf8(QStringLiteral("\u00e9")) + "z";
    // The pattern does not occur, so the row checks that decoding and encoding again returns the
    // same bytes with a count of zero.
    QTest::newRow("four-byte character cut, case-insensitive")
        << cutFourBytes << exactSpec("Q", "-", false) << cutFourBytes << qint64(0);
    QTest::newRow("four-byte character cut, regex")
        << cutFourBytes << regexSpec("xyz", "XYZ") << filler(Chunk - 2) + smile + "XYZ"
        << qint64(1);
    // The match begins with the cut character itself, so it can only be found once both of its
    // bytes have been joined.
    QTest::newRow("two-byte character cut, regex")
        << cutTwoBytes << regexSpec("\\x{e9}z", "ok") << filler(Chunk - 1) + "ok" << qint64(1);
}

void TestXAPTBodyTransformFile::chunkBoundary()
{
    QFETCH(QByteArray, body);
    QFETCH(XAPTBodyTransformSpec, spec);
    QFETCH(QByteArray, output);

    const QString outputPath = data("output.body");
    const XAPTBodyTransformResult result =
        XAPTBodyTransformer::transformFile(input(body), outputPath, TextType, {spec});
    // The message is compared before the flag so that a failing row reports the reason.
    QCOMPARE(result.error, QString());
    QVERIFY(result.ok);
    // QTEST fetches the expected value from the column of that name, which is why it has no QFETCH
    // above.
    QTEST(result.replacements, "replacements");
    QCOMPARE(result.inputBytes, body.size());
    QCOMPARE(result.outputBytes, output.size());
    QVERIFY(readFile(outputPath) == output);
    QVERIFY(noWorkspaceLeft());
}

void TestXAPTBodyTransformFile::transformFile_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("contentType");
    QTest::addColumn<BodyTransformSpecs>("specs");
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<qint64>("replacements");
    // An empty error marks a row that must succeed. Otherwise the output column is left empty and
    // the test expects no output file at all.
    QTest::addColumn<QString>("error");

    const QString png = QStringLiteral("image/png");
    // The length is passed because the literal contains a zero byte, at which the array would
    // otherwise end.
    const QByteArray image("\x89PNG\r\n\x1a\n\xff\x00needle\xfe\x00", 16);
    // Half of a surrogate pair: valid as a QString unit, but without a UTF-8 encoding, so a
    // replacement that contains it must fail when written.
    const QString highHalf(QChar(0xD800));

    // Matches do not overlap: they are taken at offsets 0 and 2, not at 0, 1 and 2, so the count
    // is 2 in all three ways of searching.
    QTest::newRow("aa twice in aaaa, bytes")
        << QByteArray("aaaa") << TextType << BodyTransformSpecs{exactSpec("aa", "b")}
        << QByteArray("bb") << qint64(2) << QString();
    QTest::newRow("aa twice in aaaa, case-insensitive")
        << QByteArray("aaaa") << TextType << BodyTransformSpecs{exactSpec("AA", "b", false)}
        << QByteArray("bb") << qint64(2) << QString();
    QTest::newRow("aa twice in aaaa, regex")
        << QByteArray("aaaa") << TextType << BodyTransformSpecs{regexSpec("aa", "b")}
        << QByteArray("bb") << qint64(2) << QString();
    // The changed flag follows the number of replacements, not a comparison of the bytes: here it
    // is set although output and input are equal.
    QTest::newRow("letter by the same letter: changed")
        << QByteArray("abc") << TextType << BodyTransformSpecs{exactSpec("b", "b")}
        << QByteArray("abc") << qint64(1) << QString();
    QTest::newRow("nothing found: not changed")
        << QByteArray("abc") << TextType << BodyTransformSpecs{regexSpec("z+", "y")}
        << QByteArray("abc") << qint64(0) << QString();
    QTest::newRow("binary body, exact and case-sensitive")
        << image << png << BodyTransformSpecs{exactSpec("needle", "pin")}
        << QByteArray("\x89PNG\r\n\x1a\n\xff\x00pin\xfe\x00", 13) << qint64(1) << QString();
    // The expected literal is split because a hex escape takes every hex digit that follows, and
    // the letter e would become part of it. The same applies to the split literals below.
    QTest::newRow("binary body, non-ASCII needle")
        << QByteArray("\xff\xc3\xa9\x00", 4) << QString("application/octet-stream")
        << BodyTransformSpecs{exactSpec(QStringLiteral("\u00e9"), "e")}
        << QByteArray("\xff"
                      "e\x00",
                      3)
        << qint64(1) << QString();
    QTest::newRow("image refuses case-insensitive")
        << image << png << BodyTransformSpecs{exactSpec("needle", "pin", false)} << QByteArray()
        << qint64(0) << "Case-insensitive transform requires a UTF-8 text content type";
    QTest::newRow("image refuses regex")
        << image << png << BodyTransformSpecs{regexSpec("ne+dle", "pin")} << QByteArray()
        << qint64(0) << "Regex transform requires a UTF-8 text content type";
    // The first stage alone would be accepted for this type, but one refused stage fails the whole
    // chain and leaves no output.
    QTest::newRow("image refuses the second stage")
        << image << png
        << BodyTransformSpecs{exactSpec("needle", "pin"), exactSpec("pin", "x", false)}
        << QByteArray() << qint64(0)
        << "Case-insensitive transform requires a UTF-8 text content type";
    QTest::newRow("invalid UTF-8 stops a text stage")
        << QByteArray("abc\xff"
                      "def")
        << TextType << BodyTransformSpecs{exactSpec("B", "x", false)} << QByteArray() << qint64(0)
        << NotUtf8;
    QTest::newRow("body cut inside a character stops a text stage")
        << QByteArray("abc\xc3") << TextType << BodyTransformSpecs{regexSpec("b", "x")}
        << QByteArray() << qint64(0) << NotUtf8;
    // An exact, case-sensitive stage works without decoding, so the unfinished character that
    // stops the row above passes through untouched.
    QTest::newRow("the same body through the bytes stage")
        << QByteArray("abc\xc3") << TextType << BodyTransformSpecs{exactSpec("b", "x")}
        << QByteArray("axc\xc3") << qint64(1) << QString();
    // Six bytes go in and three come out: the three-byte mark is dropped by the text stage.
    QTest::newRow("leading byte-order mark is not carried")
        << QByteArray("\xef\xbb\xbf"
                      "abc")
        << TextType << BodyTransformSpecs{exactSpec("B", "x", false)} << QByteArray("axc")
        << qint64(1) << QString();
    // The body is three UTF-16 units, x and a surrogate pair. Holding back one unit, in case a
    // two-letter match begins there, would split the pair, and each half alone cannot be encoded.
    QTest::newRow("pair cut by the kept tail is written whole")
        << utf8(QStringLiteral("x\U0001F600")) << TextType
        << BodyTransformSpecs{exactSpec("ab", "-", false)} << utf8(QStringLiteral("x\U0001F600"))
        << qint64(0) << QString();
    QTest::newRow("unpaired surrogate at the end")
        << QByteArray("abc") << TextType << BodyTransformSpecs{regexSpec("c", highHalf)}
        << QByteArray() << qint64(0) << NotEncodable;
    QTest::newRow("unpaired surrogate before more text")
        << QByteArray("abc") << TextType << BodyTransformSpecs{regexSpec("b", highHalf)}
        << QByteArray() << qint64(0) << NotEncodable;
    QTest::newRow("unpaired surrogate inside a replacement")
        << QByteArray("abc") << TextType
        << BodyTransformSpecs{exactSpec("B", "<" + highHalf + ">", false)} << QByteArray()
        << qint64(0) << NotEncodable;
    // The pattern first matches "aa" and then matches nothing before the b. The real match does
    // not save the run: it fails as a whole.
    QTest::newRow("empty regex match after real ones")
        << QByteArray("aab") << TextType << BodyTransformSpecs{regexSpec("a*", "x")}
        << QByteArray() << qint64(0) << EmptyMatch;
    // All the filler is consumed by x+, and the lookahead then matches empty before the y at
    // offset Chunk + 100, after more than a chunk of input has been read.
    QTest::newRow("empty regex match in a later chunk")
        << filler(Chunk + 100) + "y" << TextType << BodyTransformSpecs{regexSpec("x+|(?=y)", "-")}
        << QByteArray() << qint64(0) << EmptyMatch;
    // The bad pattern is the second one, so the valid first stage does not get to produce an
    // output.
    QTest::newRow("empty pattern")
        << QByteArray("abc") << TextType
        << BodyTransformSpecs{exactSpec("a", "b"), exactSpec("", "c")} << QByteArray() << qint64(0)
        << "Transform pattern must not be empty";
    QTest::newRow("no specifications")
        << QByteArray("abc") << TextType << BodyTransformSpecs{} << QByteArray() << qint64(0)
        << "No body transforms were provided";
    // The stages give "gamma beta gamma" with 2 replacements, "d beta d" with 2 and "d e d" with
    // 1. The reported count is the sum, 5.
    QTest::newRow("chain over both kinds of stage")
        << QByteArray("Alpha beta ALPHA") << TextType
        << BodyTransformSpecs{exactSpec("alpha", "gamma", false), exactSpec("gamma", "d"),
                              regexSpec("\\bbeta\\b", "e")}
        << QByteArray("d e d") << qint64(5) << QString();
}

void TestXAPTBodyTransformFile::transformFile()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, contentType);
    QFETCH(BodyTransformSpecs, specs);
    QFETCH(QByteArray, output);
    QFETCH(qint64, replacements);
    QFETCH(QString, error);

    const QString inputPath = input(body);
    const QString outputPath = data("output.body");
    const XAPTBodyTransformResult result =
        XAPTBodyTransformer::transformFile(inputPath, outputPath, contentType, specs);
    QCOMPARE(result.error, error);
    QCOMPARE(result.ok, error.isEmpty());
    // The input size is reported on failure as well, so this check stands before the branch for
    // failed rows.
    QCOMPARE(result.inputBytes, body.size());
    QVERIFY(readFile(inputPath) == body);
    QVERIFY(noWorkspaceLeft());
    if (!error.isEmpty()) {
        QVERIFY(!QFileInfo::exists(outputPath));
        QCOMPARE(result.outputBytes, 0);
        QVERIFY(!result.changed);
        // Only the input may remain in the folder: a partial or temporary file beside the intended
        // output would show here. The replacements column is not compared for failed rows.
        QCOMPARE(entries(m_data), QStringList{"input.body"});
        return;
    }
    QCOMPARE(readFile(outputPath), output);
    QCOMPARE(result.replacements, replacements);
    QCOMPARE(result.changed, replacements > 0);
    QCOMPARE(result.outputBytes, output.size());
}

void TestXAPTBodyTransformFile::missingFiles()
{
    const XAPTBodyTransformResult noInput = XAPTBodyTransformer::transformFile(
        data("absent.body"), data("output.body"), TextType, {exactSpec("a", "b")});
    QVERIFY(!noInput.ok);
    QCOMPARE(noInput.inputBytes, 0);
    // This is the system's text for a missing file, passed on as the error.
    QCOMPARE(noInput.error, QStringLiteral("No such file or directory"));

    const XAPTBodyTransformResult noFolder = XAPTBodyTransformer::transformFile(
        input("abc"), data("absent/output.body"), TextType, {exactSpec("a", "b")});
    QVERIFY(!noFolder.ok);
    QVERIFY(!noFolder.error.isEmpty());
    // The missing parent folder must be reported, not created.
    QVERIFY(!QFileInfo::exists(data("absent")));
    QVERIFY(noWorkspaceLeft());
}

// The workspace exists only while the transform runs. Its input is a pipe that
// the test holds open until the transform has opened it too, so that the first
// stage waits for the end of its input until the test watches the workspace;
// every stage file appears after that end.
void TestXAPTBodyTransformFile::stageFilesOfAChain()
{
    const QString pipe = data("body.fifo");
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    // Read and write: the open does not wait for a reader.
    const int writer = ::open(QFile::encodeName(pipe).constData(), O_RDWR | O_CLOEXEC);
    QVERIFY(writer >= 0);
    const int notify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    const int done = ::eventfd(0, EFD_CLOEXEC);
    QVERIFY(notify >= 0 && done >= 0);
    WatchEvents events;
    // The watch must exist before the thread starts, or the creation of the workspace could be
    // missed.
    QVERIFY(::inotify_add_watch(notify, QFile::encodeName(m_temp).constData(), IN_CREATE) >= 0);
    // Added after the test has opened the pipe itself, so the open that is recorded comes from the
    // transform.
    events.pipeWatch = ::inotify_add_watch(notify, QFile::encodeName(pipe).constData(), IN_OPEN);
    QVERIFY(events.pipeWatch >= 0);

    const QString outputPath = data("output.body");
    const BodyTransformSpecs specs{exactSpec("a", "b"), regexSpec("b+", "c"),
                                   exactSpec("C", "d", false)};
    XAPTBodyTransformResult result;
    std::thread transform([&] {
        // The main thread reads the result only after the join, so it needs no lock. The signal
        // follows the assignment and releases a waiting waitFor().
        result = XAPTBodyTransformer::transformFile(pipe, outputPath, TextType, specs);
        ::eventfd_write(done, 1);
    });

    waitFor(notify, done, &events, [&] { return !events.createdFolder.isEmpty(); });
    const QString workspace = QDir(m_temp).filePath(events.createdFolder);
    // Without a folder the watch stays at -1 and the checks after the join report it. No QVERIFY
    // may stand between the thread's start and its join: it would return and destroy a joinable
    // std::thread, which terminates the program.
    if (!events.createdFolder.isEmpty())
        events.workspaceWatch = ::inotify_add_watch(notify,
                                                    QFile::encodeName(workspace).constData(),
                                                    IN_CREATE | IN_MOVED_TO);
    const QByteArray body("aaa xyz");
    // The few bytes fit into the pipe's buffer, so the write does not wait for the reader. The
    // outcome is stored and checked later.
    const bool written = ::write(writer, body.constData(), size_t(body.size())) == body.size();
    // Closing earlier could drop the buffered body and leave the transform blocked while opening a
    // pipe without a writer. Closing now gives it the end of input it waits for.
    waitFor(notify, done, &events, [&] { return events.pipeOpened; });
    ::close(writer);
    transform.join();
    // Collects the stage-file events that came in while the main thread was waiting in the join.
    readEvents(notify, &events);
    ::close(notify);
    ::close(done);

    QVERIFY(written);
    QVERIFY2(events.workspaceWatch >= 0, qPrintable("no workspace was seen: " + result.error));
    QVERIFY(events.createdFolder.startsWith("xapt-body-transform-"));
    QCOMPARE(result.error, QString());
    // Three single letters become b, the run "bbb" becomes one c, and that becomes d: 3 + 1 + 1.
    QCOMPARE(result.replacements, 5);
    QCOMPARE(readFile(outputPath), QByteArray("d xyz"));
    // Other names may arrive too, among them an empty one when the watched folder is removed, so
    // just the full stage names are kept.
    const QStringList stageFiles =
        events.arrived.filter(QRegularExpression(QStringLiteral("^stage-\\d+\\.body$")));
    // Three stages need two files between them, in this order; the last stage leaves no stage file
    // in the workspace.
    QCOMPARE(stageFiles, (QStringList{"stage-0.body", "stage-1.body"}));
    QVERIFY(!QFileInfo::exists(workspace));
    QVERIFY(noWorkspaceLeft());
}

void TestXAPTBodyTransformFile::outputThatIsTheInput_data()
{
    QTest::addColumn<QString>("inputName");
    QTest::addColumn<QString>("outputName");

    QTest::newRow("the same path") << "body"
                                   << "body";
    QTest::newRow("a detour through ..") << "body"
                                         << "sub/../body";
    QTest::newRow("output a link to the input") << "body"
                                                << "link";
    QTest::newRow("input a link to the output") << "link"
                                                << "body";
    // A hard link is a second name for the same file, so comparing resolved paths would not reveal
    // it.
    QTest::newRow("a hard link") << "body"
                                 << "hard";
}

void TestXAPTBodyTransformFile::outputThatIsTheInput()
{
    QFETCH(QString, inputName);
    QFETCH(QString, outputName);

    // The body runs past one chunk with the match at its end, so the refusal has to come before
    // anything is written over the input.
    const QByteArray body = filler(Chunk + 10) + "secret";
    QVERIFY(writeFile(data("body"), body));
    QVERIFY(QDir().mkpath(data("sub")));
    QVERIFY(QFile::link(data("body"), data("link")));
    QCOMPARE(::link(QFile::encodeName(data("body")).constData(),
                    QFile::encodeName(data("hard")).constData()),
             0);
    // Taken after all the links and the folder are made, so the later comparison shows exactly
    // what the transform added or removed.
    const QStringList before = entries(m_data);

    const XAPTBodyTransformResult result = XAPTBodyTransformer::transformFile(
        data(inputName), data(outputName), TextType, {exactSpec("secret", "hidden")});
    QCOMPARE(result.error, SameFile);
    QVERIFY(!result.ok);
    QVERIFY(readFile(data("body")) == body);
    QCOMPARE(QFileInfo(data("link")).symLinkTarget(), data("body"));
    QCOMPARE(entries(m_data), before);
    QVERIFY(noWorkspaceLeft());
}

void TestXAPTBodyTransformFile::outputInsideTheWorkspace_data()
{
    QTest::addColumn<QString>("outputName");

    QTest::newRow("a file in it") << "workspace/output.body";
    QTest::newRow("a stage file's name") << "workspace/stage-0.body";
    // The folder does not exist, so its path cannot be resolved as a whole, yet the output must
    // still be recognised as lying in the workspace.
    QTest::newRow("a folder not made yet") << "workspace/sub/output.body";
    QTest::newRow("the workspace itself") << "workspace";
    // The path has no workspace prefix as written; it leads there only once the link is followed.
    QTest::newRow("through a link to it") << "data/workspace-link/output.body";
}

// The workspace's name is random, so the chain is given one of the test's own.
void TestXAPTBodyTransformFile::outputInsideTheWorkspace()
{
    QFETCH(QString, outputName);

    const QString workspace = m_root->filePath("workspace");
    QVERIFY(QDir().mkpath(workspace));
    QVERIFY(QFile::link(workspace, data("workspace-link")));
    XAPTBodyTransformResult result;
    // Two stages are passed, so an accepted chain would need a file between them; the folder must
    // still be empty afterwards.
    XAPTBodyFileChain::run(workspace, input("abc"), m_root->filePath(outputName), TextType,
                           {exactSpec("a", "b"), exactSpec("b", "c")}, &result);
    QCOMPARE(result.error, InWorkspace);
    QVERIFY(!result.ok);
    QCOMPARE(entries(workspace), QStringList());
}

void TestXAPTBodyTransformFile::failedChainKeepsTheOldOutput_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<BodyTransformSpecs>("specs");
    QTest::addColumn<QString>("error");
    QTest::addColumn<bool>("throughLink");

    // Every fault sits at offset Chunk + 100, so a full chunk has been handled before the failure.
    // A transform that wrote straight into the output would already have damaged it.
    const QByteArray firstChunkWritten = filler(Chunk + 100);
    for (const bool link : {false, true}) {
        const char *how = link ? "through a link" : "in place";
        QTest::addRow("invalid UTF-8 in the second chunk, %s", how)
            << firstChunkWritten + "\xff" << BodyTransformSpecs{exactSpec("X", "y", false)}
            << NotUtf8 << link;
        QTest::addRow("empty match in the second chunk, %s", how)
            << firstChunkWritten + "y" << BodyTransformSpecs{regexSpec("x+|(?=y)", "-")}
            << EmptyMatch << link;
        // The first stage turns all the filler into z and succeeds; the second then finds the
        // empty match before the y.
        QTest::addRow("last of two stages fails, %s", how)
            << firstChunkWritten + "y"
            << BodyTransformSpecs{exactSpec("x", "z"), regexSpec("z+|(?=y)", "-")} << EmptyMatch
            << link;
        // The lone lead byte ends the body, so it is known to be invalid only when the input ends.
        QTest::addRow("first of two stages fails, %s", how)
            << firstChunkWritten + "\xc3"
            << BodyTransformSpecs{exactSpec("X", "z", false), exactSpec("z", "w")} << NotUtf8
            << link;
    }
}

void TestXAPTBodyTransformFile::failedChainKeepsTheOldOutput()
{
    QFETCH(QByteArray, body);
    QFETCH(BodyTransformSpecs, specs);
    QFETCH(QString, error);
    QFETCH(bool, throughLink);

    const QByteArray old("the old output\n");
    QVERIFY(writeFile(data("old.body"), old));
    QString outputPath = data("old.body");
    if (throughLink) {
        outputPath = data("output.link");
        QVERIFY(QFile::link(data("old.body"), outputPath));
    }
    const QString inputPath = input(body);
    const QStringList before = entries(m_data);

    const XAPTBodyTransformResult result =
        XAPTBodyTransformer::transformFile(inputPath, outputPath, TextType, specs);
    QCOMPARE(result.error, error);
    QCOMPARE(result.outputBytes, 0);
    // The old content is read through its real name, which covers both the direct and the linked
    // output; the link itself is checked separately below.
    QCOMPARE(readFile(data("old.body")), old);
    QVERIFY(readFile(inputPath) == body);
    if (throughLink)
        QCOMPARE(QFileInfo(outputPath).symLinkTarget(), data("old.body"));
    QCOMPARE(entries(m_data), before);
    QVERIFY(noWorkspaceLeft());
}

// Writes that fail past a file-size limit, as on a full disk, in the last stage.
void TestXAPTBodyTransformFile::writeFailureKeepsTheOldOutput()
{
    const QByteArray old("the old output\n");
    QVERIFY(writeFile(data("old.body"), old));
    // Written before the limit applies, since the input is itself four times as long as the limit.
    const QString inputPath = input(filler(4 * Chunk));
    XAPTBodyTransformResult result;
    {
        // Each x becomes two bytes, so the output would be 8 * Chunk long against a limit of one
        // Chunk. The block keeps the limit object to this one call.
        const FileSizeLimit limit(Chunk);
        QVERIFY(limit.active());
        result = XAPTBodyTransformer::transformFile(inputPath, data("old.body"), TextType,
                                                    {exactSpec("x", "yy")});
    }
    QVERIFY(!result.ok);
    QVERIFY(!result.error.isEmpty());
    QCOMPARE(readFile(data("old.body")), old);
    QCOMPARE(entries(m_data), (QStringList{"input.body", "old.body"}));
}

void TestXAPTBodyTransformFile::replacesTheOutputThroughALink()
{
    QVERIFY(writeFile(data("old.body"), "the old output\n"));
    QVERIFY(QFile::link(data("old.body"), data("output.link")));
    const XAPTBodyTransformResult result = XAPTBodyTransformer::transformFile(
        input("a new body"), data("output.link"), TextType, {exactSpec("new", "rewritten")});
    QVERIFY(result.ok);
    QCOMPARE(readFile(data("old.body")), QByteArray("a rewritten body"));
    // The new content must land in the file the link points to: putting a new file in the link's
    // place would lose the link and leave the old file unchanged.
    QCOMPARE(QFileInfo(data("output.link")).symLinkTarget(), data("old.body"));
    QCOMPARE(result.outputBytes, 16);
}

// Starts the tests with a QCoreApplication, so no display is needed. The moc include below is
// required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestXAPTBodyTransformFile)
#include "tst_xaptbodytransformfile.moc"
