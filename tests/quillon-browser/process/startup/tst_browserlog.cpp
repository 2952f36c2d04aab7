/*
 * Checks the browser's log file: its name, which messages reach it, the layout of a line, and that
 * lines stay whole when several threads write. Messages go through Qt's logging macros or straight
 * into the handler, and lines() then reads the file back. The message handler and the logging
 * switch belong to the process and not to a test, so init() and cleanup() set and undo them around
 * each test.
 */
#include "process/startup/browserlog.h"
#include "process/startup/startuplog.h"

#include "testfiles.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <memory>
#include <vector>

// The two categories form a pair: with the switch off, even debug messages of the first are
// written, while the second loses debug and info messages and keeps its warnings.
Q_LOGGING_CATEGORY(lcTestCapture, "sablonet.browser.capture")
Q_LOGGING_CATEGORY(lcTestOther, "norva.other")

namespace {

// A warning that contains this sentence is left out of the log; the case of the letters and the
// severity both matter.
const QString droppedSentence =
    QStringLiteral("The current style does not support customization of this control");

} // namespace

// One temporary folder serves the whole run, while the log file in it is opened and removed around
// each test.
class TestBrowserLog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void fileNamedByStartTime();
    void switchOffKeepsAlwaysWrittenCategories();
    void switchOnWritesEverything();
    void dropsStyleWarningOnly();
    void lineFormat();
    void linesStayWholeAcrossThreads();

private:
    QStringList lines() const;

    QTemporaryDir m_dir;
    QString m_folder;
};

void TestBrowserLog::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Neither level of this path exists at the start, so the first open() has to create both.
    m_folder = m_dir.filePath(QStringLiteral("domain/log"));
}

void TestBrowserLog::init()
{
    // The file is opened before the handler is installed, so no message arrives without a place to
    // go. The switch is reset because switchOnWritesEverything() leaves it on.
    QVERIFY(BrowserLog::open(m_folder));
    BrowserLog::setLoggingEnabled(false);
    BrowserLog::install();
}

void TestBrowserLog::cleanup()
{
    // Qt's default handler comes back first, so nothing is written while the file is being
    // removed. The removal matters to the tests that count lines.
    qInstallMessageHandler(nullptr);
    QFile::remove(BrowserLog::filePath());
}

void TestBrowserLog::cleanupTestCase()
{
    qInstallMessageHandler(nullptr);
}

// Skipping empty parts keeps the line break at the end of the file from counting as one more line.
QStringList TestBrowserLog::lines() const
{
    return QString::fromLocal8Bit(readFile(BrowserLog::filePath())).split(QLatin1Char('\n'),
                                                                           Qt::SkipEmptyParts);
}

void TestBrowserLog::fileNamedByStartTime()
{
    const QFileInfo file(BrowserLog::filePath());
    QVERIFY(file.isFile());
    QCOMPARE(file.absolutePath(), QDir(m_folder).absolutePath());
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d{8}-\\d{9}-browser-log\\.txt$"))
                 .match(file.fileName())
                 .hasMatch(),
             qPrintable(file.fileName()));
}

void TestBrowserLog::switchOffKeepsAlwaysWrittenCategories()
{
    // Of the seven messages four must arrive: three because of their category, and other-warning
    // because of its severity.
    qCDebug(lcTestCapture) << "capture-debug";
    qCDebug(lcTestOther) << "other-debug";
    qCInfo(lcTestOther) << "other-info";
    qDebug() << "default-debug";
    qCInfo(lcStartup) << "startup-info";
    qCDebug(lcBrowserStartup) << "browser-startup-debug";
    qCWarning(lcTestOther) << "other-warning";
    const QString text = lines().join(QLatin1Char('\n'));
    QVERIFY(text.contains(QStringLiteral("capture-debug")));
    QVERIFY(text.contains(QStringLiteral("startup-info")));
    QVERIFY(text.contains(QStringLiteral("browser-startup-debug")));
    QVERIFY(text.contains(QStringLiteral("other-warning")));
    QVERIFY(!text.contains(QStringLiteral("other-debug")));
    QVERIFY(!text.contains(QStringLiteral("other-info")));
    QVERIFY(!text.contains(QStringLiteral("default-debug")));
}

void TestBrowserLog::switchOnWritesEverything()
{
    // Only the switch differs from the test before: two messages that were dropped there are
    // written here.
    BrowserLog::setLoggingEnabled(true);
    qCDebug(lcTestOther) << "other-debug";
    qDebug() << "default-debug";
    const QString text = lines().join(QLatin1Char('\n'));
    QVERIFY(text.contains(QStringLiteral("other-debug")));
    QVERIFY(text.contains(QStringLiteral("default-debug")));
}

void TestBrowserLog::dropsStyleWarningOnly()
{
    // Only the first message is dropped. The second has the same sentence but is critical, and the
    // third is a warning in lower case, so two lines remain.
    qWarning().noquote() << "QQuickButton:" << droppedSentence << "(property: background)";
    qCritical().noquote() << "QQuickButton:" << droppedSentence << "(critical)";
    qWarning().noquote() << droppedSentence.toLower();
    const QStringList written = lines();
    QCOMPARE(written.size(), 2);
    QVERIFY(written.at(0).startsWith(QStringLiteral("Critical: ")));
    QVERIFY(written.at(0).contains(QStringLiteral("(critical)")));
    QVERIFY(written.at(1).startsWith(QStringLiteral("Warning: ")));
}

void TestBrowserLog::lineFormat()
{
    // The handler is called directly, because the macros would fill in this file's own position.
    // With a fixed context the end of the line is known: "(src/page.cpp:42, void Page::load())".
    const QMessageLogContext context("src/page.cpp", 42, "void Page::load()", "sablonet.startup");
    BrowserLog::browserMessageHandler(QtInfoMsg, context, QStringLiteral("loaded"));
    const QMessageLogContext bare;
    BrowserLog::browserMessageHandler(QtCriticalMsg, bare, QStringLiteral("bare"));
    const QStringList written = lines();
    QCOMPARE(written.size(), 2);
    QVERIFY2(QRegularExpression(QStringLiteral(
                                    "^Info: \\d{8}-\\d{9} loaded \\(src/page\\.cpp:42, "
                                    "void Page::load\\(\\)\\)$"))
                 .match(written.at(0))
                 .hasMatch(),
             qPrintable(written.at(0)));
    QVERIFY2(QRegularExpression(QStringLiteral("^Critical: \\d{8}-\\d{9} bare \\(:0, \\)$"))
                 .match(written.at(1))
                 .hasMatch(),
             qPrintable(written.at(1)));
}

void TestBrowserLog::linesStayWholeAcrossThreads()
{
    const int threads = 4;
    const int perThread = 200;
    // Owning pointers keep the threads alive until the loop below has waited for them; a QThread
    // must not be destroyed while it runs.
    std::vector<std::unique_ptr<QThread>> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back(QThread::create([t] {
            for (int i = 0; i < perThread; ++i)
                qCWarning(lcTestOther).noquote() << QStringLiteral("thread-%1-line-%2").arg(t).arg(i);
        }));
        workers.back()->start();
    }
    // Reading waits for every writer, since an earlier look could find fewer than the 4 * 200 =
    // 800 lines.
    for (const auto &worker : workers)
        QVERIFY(worker->wait(60000));
    const QStringList written = lines();
    QCOMPARE(written.size(), threads * perThread);
    // The count alone would miss lines whose parts were mixed, so each one must match from start
    // to end. The function part accepts any character, because the signature of a lambda contains
    // parentheses itself.
    const QRegularExpression whole(QStringLiteral(
        "^Warning: \\d{8}-\\d{9} thread-\\d-line-\\d+ \\([^()]*:\\d+, [^\\n]*\\)$"));
    for (const QString &line : written)
        QVERIFY2(whole.match(line).hasMatch(), qPrintable(line));
}

QTEST_GUILESS_MAIN(TestBrowserLog)
#include "tst_browserlog.moc"
