/*
 * Runs ExifParser against the installed exiftool, on small images made on the spot, and compares
 * the JSON answers with what was put into those images. A request goes in through doExif(), the
 * answer comes back through the event loop as the done signal, and the tests then read result()
 * and isCompleted(). Other tests kill the child, let it hang or leave the program out, to see how
 * failures are reported and that the next request gets a fresh child. Program and CommandTimeoutMs
 * are static and shared by all tests, so cleanup() puts them back.
 */
#include "exiftool/exiftoolprocess.h"
#include "metadata/exifparser.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <signal.h>

namespace {

// Text that is no JSON array, such as an "ERROR: " result, gives an empty object rather than a
// crash, so the comparison in the calling test fails with a readable difference.
QJsonObject firstRecord(const QString &json)
{
    return QJsonDocument::fromJson(json.toUtf8()).array().first().toObject();
}

// Signal 0 delivers nothing and just checks that the process exists. The guard is needed because
// kill() takes 0 and negative numbers as process groups. A child that has ended but was not yet
// waited for still counts as alive.
bool alive(qint64 pid)
{
    return pid > 0 && ::kill(pid_t(pid), 0) == 0;
}

} // namespace

class TestExifParser : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void readsRealImages_data();
    void readsRealImages();
    void namesArePassedSafely_data();
    void namesArePassedSafely();
    void lineBreakInNameRefused_data();
    void lineBreakInNameRefused();
    void killedChildIsRestarted();
    void hungChildTimesOutAndIsRestarted();
    void missingProgram();
    void requestsQueueAndEachAnswers();
    void destructionStopsExifTool();

private:
    QString makePng(const QString &name, const QString &description) const;

    QScopedPointer<QTemporaryDir> m_dir;
};

void TestExifParser::init()
{
    // init() runs before each data row too, and reset() deletes the previous folder with its
    // images, so equal file names in two rows don't meet.
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
}

void TestExifParser::cleanup()
{
    // Runs after a failed test as well, so a fake program or a 400 ms limit can't leak into the
    // next one.
    ExifParser::Program = QStringLiteral("exiftool");
    ExifParser::CommandTimeoutMs = ExifToolProcess::DefaultCommandTimeoutMs;
}

// Returns an empty string if saving fails. The format is given explicitly because names such as
// "-execute" have no suffix to derive it from.
QString TestExifParser::makePng(const QString &name, const QString &description) const
{
    QImage image(32, 16, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    image.setText("Description", description);
    const QString path = m_dir->filePath(name);
    return image.save(path, "PNG") ? path : QString();
}

void TestExifParser::readsRealImages_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QVariant>("value");
    QTest::newRow("png text") << "scan.png" << QByteArray("PNG") << "PNG:Description"
                              << QVariant("Seized on 3 May");
    QTest::newRow("png size") << "scan.png" << QByteArray("PNG") << "PNG:ImageWidth"
                              << QVariant(32);
    QTest::newRow("jpeg") << "photo.jpg" << QByteArray("JPEG") << "File:ImageHeight"
                          << QVariant(16);
    QTest::newRow("jpeg type") << "photo.jpg" << QByteArray("JPEG") << "File:FileType"
                               << QVariant("JPEG");
}

void TestExifParser::readsRealImages()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, format);
    QFETCH(QString, tag);
    QFETCH(QVariant, value);
    QVERIFY(ExifParser::isAvailable());
    QImage image(32, 16, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    image.setText("Description", "Seized on 3 May");
    const QString path = m_dir->filePath(name);
    QVERIFY(image.save(path, format.constData()));

    ExifParser parser;
    QSignalSpy done(&parser, &ExifParser::done);
    QVERIFY(parser.doExif(path));
    // wait() counts only emissions that arrive after it is called, so this relies on done coming
    // from the event loop and not from inside doExif().
    QVERIFY(done.wait(20000));
    QVERIFY(parser.isCompleted());
    const QJsonObject record = firstRecord(parser.result());
    QCOMPARE(record.value("File:FileName").toString(), name);
    QCOMPARE(record.value(tag).toVariant(), value);
}

void TestExifParser::namesArePassedSafely_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("blanks and accents") << "Beweis Nr. 1 – Übersicht.png";
    // exiftool takes a leading dash as an option, and in an argument file a line starting with #
    // as a comment. Each name must come back unchanged as File:FileName.
    QTest::newRow("reads as an option") << "-execute";
    QTest::newRow("reads as a comment") << "#notes.png";
    QTest::newRow("table switch inside") << "My-Trip -T.png";
    QTest::newRow("trailing blank") << "trailing.png ";
}

void TestExifParser::namesArePassedSafely()
{
    QFETCH(QString, name);
    QVERIFY(!makePng(name, "named oddly").isEmpty());
    // A relative name, from the file's folder.
    const QString previous = QDir::currentPath();
    // With an absolute path the dash or # would no longer be the first character, and those rows
    // would prove nothing.
    QVERIFY(QDir::setCurrent(m_dir->path()));
    ExifParser parser;
    QSignalSpy done(&parser, &ExifParser::done);
    const bool sent = parser.doExif(name);
    // Restored before the first check on the result, since a failing QVERIFY returns at once and
    // would leave the process in the temporary folder.
    QDir::setCurrent(previous);
    QVERIFY(sent);
    QVERIFY(done.wait(20000));
    const QJsonObject record = firstRecord(parser.result());
    QCOMPARE(record.value("File:FileName").toString(), name);
    QCOMPARE(record.value("PNG:Description").toString(), QString("named oddly"));
}

void TestExifParser::lineBreakInNameRefused_data()
{
    QTest::addColumn<QString>("name");
    // Where arguments are passed one per line, the part after the break would arrive as an
    // argument of its own, here -ver.
    QTest::newRow("line feed") << "evidence.png\n-ver";
    QTest::newRow("carriage return") << "evidence\r.png";
}

void TestExifParser::lineBreakInNameRefused()
{
    QFETCH(QString, name);
    const QString odd = makePng(name, "odd");
    // The oddly named file really exists, so the refusal is due to its name and not to a missing
    // file.
    QVERIFY(!odd.isEmpty());
    const QString plain = makePng("plain.png", "plain");
    ExifParser parser;
    QSignalSpy done(&parser, &ExifParser::done);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^ExifParser refused a file name "
                                                          "holding a line break"));
    QVERIFY(!parser.doExif(odd));
    QVERIFY(!parser.isCompleted());
    QVERIFY(parser.result().isEmpty());
    // Nothing was sent: the next answer is the next file's, and the only one.
    QVERIFY(parser.doExif(plain));
    QVERIFY(done.wait(20000));
    // Leaves time for a surplus answer to arrive before the count is checked.
    QTest::qWait(200);
    QCOMPARE(done.size(), 1);
    QCOMPARE(firstRecord(parser.result()).value("PNG:Description").toString(),
             QString("plain"));
}

void TestExifParser::killedChildIsRestarted()
{
    const QString path = makePng("a.png", "first");
    ExifParser parser;
    QSignalSpy done(&parser, &ExifParser::done);
    QVERIFY(parser.doExif(path));
    QVERIFY(done.wait(20000));
    auto *process = parser.findChild<ExifToolProcess *>();
    QVERIFY(process);
    const qint64 pid = process->processId();
    QVERIFY(alive(pid));

    QTest::ignoreMessage(QtWarningMsg, "ExifParser process failed; error=Crashed");
    // Drops the answer to the first request, so the two emissions counted below both stem from the
    // kill.
    done.clear();
    QCOMPARE(::kill(pid_t(pid), SIGKILL), 0);
    // Reported both as an error and as a crash exit.
    QTRY_COMPARE_WITH_TIMEOUT(done.size(), 2, 10000);
    QVERIFY(parser.result().startsWith("ERROR: "));

    done.clear();
    QVERIFY(parser.doExif(path));
    QVERIFY(done.wait(20000));
    QVERIFY(parser.isCompleted());
    // The same ExifToolProcess object now reports another pid: the child was replaced, not the
    // object around it.
    QVERIFY(process->processId() != pid);
    QCOMPARE(firstRecord(parser.result()).value("PNG:Description").toString(),
             QString("first"));
}

void TestExifParser::hungChildTimesOutAndIsRestarted()
{
    // Hangs at its first start without a word, then behaves.
    const QString script = m_dir->filePath("stuck-exiftool");
    QFile file(script);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The marker file beside the script tells the first start from later ones. cat swallows the
    // requests without answering, and exec keeps the pid, so stopping the child hits cat or
    // exiftool itself and not a shell in front of it.
    file.write("#!/bin/sh\n"
               "if [ ! -e \"$0.once\" ]; then touch \"$0.once\"; exec cat > /dev/null; fi\n"
               "exec exiftool \"$@\"\n");
    file.close();
    QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    ExifParser::Program = script;
    ExifParser::CommandTimeoutMs = 400;
    const QString path = makePng("b.png", "second try");

    ExifParser parser;
    QSignalSpy done(&parser, &ExifParser::done);
    QTest::ignoreMessage(QtWarningMsg,
                         "ExifToolProcess: exiftool did not answer within 400 ms - stopping it");
    QTest::ignoreMessage(QtWarningMsg, "ExifParser process failed; error=Crashed");
    QVERIFY(parser.doExif(path));
    QTRY_COMPARE_WITH_TIMEOUT(done.size(), 2, 10000);
    QVERIFY(!parser.isCompleted());
    // Although the crash is reported after the timeout, the text of the timeout has to remain as
    // the result.
    QCOMPARE(parser.result(), QString("ERROR: exiftool did not answer within 400 ms"));

    // A real start of exiftool may well take longer than 400 ms.
    ExifParser::CommandTimeoutMs = 20000;
    done.clear();
    QVERIFY(parser.doExif(path));
    QVERIFY(done.wait(20000));
    QVERIFY(parser.isCompleted());
    QCOMPARE(firstRecord(parser.result()).value("PNG:Description").toString(),
             QString("second try"));
}

void TestExifParser::missingProgram()
{
    ExifParser::Program = m_dir->filePath("no-exiftool-here");
    QVERIFY(!ExifParser::isAvailable());
    QCOMPARE(ExifParser::procPath(), ExifParser::Program);
    ExifParser parser;
    QSignalSpy done(&parser, &ExifParser::done);
    QTest::ignoreMessage(QtWarningMsg, "ExifParser process failed; error=FailedToStart");
    QVERIFY(!parser.doExif(makePng("c.png", "unread")));
    // No event loop has run since the call, so done was emitted from within doExif().
    QCOMPARE(done.size(), 1);
    QVERIFY(!parser.isCompleted());
}

void TestExifParser::requestsQueueAndEachAnswers()
{
    const QString first = makePng("first.png", "one");
    const QString second = makePng("second.png", "two");
    ExifParser parser;
    QStringList answers;
    // The result is read inside the slot, because the answer to the second request replaces that
    // of the first.
    connect(&parser, &ExifParser::done, this, [&] {
        answers.append(firstRecord(parser.result()).value("PNG:Description").toString());
    });
    QVERIFY(parser.doExif(first));
    QVERIFY(parser.doExif(second));
    QTRY_COMPARE_WITH_TIMEOUT(answers.size(), 2, 20000);
    QCOMPARE(answers, (QStringList{"one", "two"}));
}

void TestExifParser::destructionStopsExifTool()
{
    qint64 pid = 0;
    {
        ExifParser parser;
        QSignalSpy done(&parser, &ExifParser::done);
        QVERIFY(parser.doExif(makePng("d.png", "last")));
        QVERIFY(done.wait(20000));
        pid = parser.findChild<ExifToolProcess *>()->processId();
        QVERIFY(alive(pid));
    }
    // Checked without waiting: the destructor must have ended the child and collected its exit
    // status before it returns.
    QVERIFY(!alive(pid));
}

QTEST_GUILESS_MAIN(TestExifParser)
#include "tst_exifparser.moc"
