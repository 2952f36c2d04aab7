/*
 * Checks which messages ManagerLog writes to its file and how a line is laid out. The file is
 * opened once and grows through all cases, so newLines() remembers how far it has read and returns
 * just what was added since. init() switches logging off and skips old lines before each case.
 * Most checks hand messages straight to handle(); the last one goes through Qt's logging macros
 * and so depends on install().
 */
#include "startup/managerlog.h"

#include "testfiles.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

// A category other than start-up, to show that its debug lines are dropped while logging is off.
Q_LOGGING_CATEGORY(otherLog, "sablonet.other")

// One log file for the whole program, as in the case manager: each case
// looks at the lines it added.
class TestManagerLog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void filters_data();
    void filters();
    void writesMessageWithoutContext();
    void writesStartupLineThroughQt();

private:
    QByteArray newLines();

    QTemporaryDir m_dir;
    QString m_path;
    // Bytes of the file already looked at; newLines() moves it to the end.
    qsizetype m_read = 0;
};

void TestManagerLog::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_path = ManagerLog::filePathIn(m_dir.path());
    // The name starts with eight digits, a dash and nine digits, the same stamp form that each log
    // line carries.
    QVERIFY(QRegularExpression("/\\d{8}-\\d{9}-sablonat-log\\.txt$").match(m_path).hasMatch());
    QVERIFY(ManagerLog::open(m_path));
    ManagerLog::install();
}

void TestManagerLog::init()
{
    ManagerLog::setLoggingEnabled(false);
    // The result is dropped on purpose: this moves past lines that an earlier case left unread,
    // for instance after a failed check.
    newLines();
}

QByteArray TestManagerLog::newLines()
{
    // Reads the file anew each time, so a line has to be in the file by the time the logging call
    // returns.
    const QByteArray all = readFile(m_path);
    const QByteArray added = all.mid(m_read);
    m_read = all.size();
    return added;
}

void TestManagerLog::filters_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("category");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("loggingOn");
    QTest::addColumn<QByteArray>("level"); // the line's start; empty when dropped

    // With logging off, debug and info lines are dropped unless their category is the start-up
    // one; warnings and above are written either way.
    QTest::newRow("debug, logging off") << int(QtDebugMsg) << QByteArray("default") << "d"
                                        << false << QByteArray();
    QTest::newRow("info, logging off") << int(QtInfoMsg) << QByteArray("sablonet.other") << "i"
                                       << false << QByteArray();
    QTest::newRow("debug, logging on") << int(QtDebugMsg) << QByteArray("default") << "d" << true
                                       << QByteArray("Debug: ");
    QTest::newRow("info, logging on") << int(QtInfoMsg) << QByteArray("default") << "i" << true
                                      << QByteArray("Info: ");
    QTest::newRow("start-up debug, logging off")
        << int(QtDebugMsg) << QByteArray("sablonet.startup") << "s" << false
        << QByteArray("Debug: ");
    QTest::newRow("warning, logging off") << int(QtWarningMsg) << QByteArray("default") << "w"
                                          << false << QByteArray("Warning: ");
    QTest::newRow("critical") << int(QtCriticalMsg) << QByteArray("default") << "c" << false
                              << QByteArray("Critical: ");
    QTest::newRow("fatal") << int(QtFatalMsg) << QByteArray("default") << "f" << false
                           << QByteArray("Fatal: ");
    // The style warning is dropped even with logging on. The next row has the same words in a
    // debug line and is kept, so the text alone does not decide.
    QTest::newRow("style warning")
        << int(QtWarningMsg) << QByteArray("qt.quick.controls")
        << "QML Button: The current style does not support customization of this control "
           "(property: \"background\" item: QQuickRectangle)"
        << true << QByteArray();
    QTest::newRow("style text in a debug line")
        << int(QtDebugMsg) << QByteArray("default")
        << "The current style does not support customization of this control" << true
        << QByteArray("Debug: ");
}

void TestManagerLog::filters()
{
    QFETCH(int, type);
    QFETCH(QByteArray, category);
    QFETCH(QString, text);
    QFETCH(bool, loggingOn);
    QFETCH(QByteArray, level);

    ManagerLog::setLoggingEnabled(loggingOn);
    // The context keeps just the pointers, so category has to live until handle() returns.
    const QMessageLogContext context("source.cpp", 42, "void f()", category.constData());
    // Called directly, not through qFatal(), so the fatal row does not abort the test program.
    ManagerLog::handle(QtMsgType(type), context, text);

    const QByteArray line = newLines();
    if (level.isEmpty()) {
        QCOMPARE(line, QByteArray());
        return;
    }
    // For the first written row this expects "Debug: ", the stamp, "d" and then " (source.cpp:42,
    // void f())" with a line break. Level and text are escaped so that they match literally.
    const QRegularExpression form(
        "^" + QRegularExpression::escape(QString::fromLatin1(level)) + "\\d{8}-\\d{9} "
        + QRegularExpression::escape(text) + " \\(source\\.cpp:42, void f\\(\\)\\)\n$");
    QVERIFY2(form.match(QString::fromLocal8Bit(line)).hasMatch(), line.constData());
}

void TestManagerLog::writesMessageWithoutContext()
{
    ManagerLog::handle(QtWarningMsg, QMessageLogContext(), "bare");
    QVERIFY(QRegularExpression("^Warning: \\d{8}-\\d{9} bare \\(:0, \\)\n$")
                .match(QString::fromLocal8Bit(newLines()))
                .hasMatch());
}

void TestManagerLog::writesStartupLineThroughQt()
{
    qCInfo(startupLog).noquote() << "Application startup: role=sablonet";
    qCDebug(otherLog) << "not before the controller";
    const QString lines = QString::fromLocal8Bit(newLines());
    // The pattern stops at the opening bracket, because whether the macros record file and
    // function depends on the build.
    QVERIFY2(QRegularExpression("^Info: \\d{8}-\\d{9} Application startup: role=sablonet \\(")
                 .match(lines)
                 .hasMatch(),
             qPrintable(lines));
    // One line break means that the second message, of another category, was dropped.
    QCOMPARE(lines.count('\n'), 1);
}

QTEST_GUILESS_MAIN(TestManagerLog)

#include "tst_managerlog.moc"
