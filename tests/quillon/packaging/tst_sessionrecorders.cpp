#include "packaging/sessionrecorders.h"

#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <unistd.h>

namespace {

// A process's state letter from /proc; empty once it is gone.
QString stateOf(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray line = stat.readAll();
    return QString::fromLatin1(line.mid(line.lastIndexOf(')') + 2, 1));
}

bool running(qint64 pid)
{
    const QString state = stateOf(pid);
    return !state.isEmpty() && state != QLatin1String("Z");
}

// A shell leading a session of its own, as the browser does, that starts the
// programs in the background, writes their ids into "<name>.pid" and waits
// for them.
class Session
{
public:
    Session(const QString &folder, const QStringList &programs) : m_folder(folder)
    {
        QString script;
        for (int i = 0; i < programs.size(); ++i)
            script += QStringLiteral("'%1' 600 & echo $! > '%2/%3.pid'\n")
                          .arg(programs[i], folder)
                          .arg(i);
        script += QStringLiteral("wait\n");
        m_shell.setChildProcessModifier([] { ::setsid(); });
        m_shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script});
        m_count = int(programs.size());
    }
    ~Session()
    {
        // Only this test's own processes: the shell's group, which setsid made.
        if (m_shell.processId() > 0)
            ::kill(-pid_t(m_shell.processId()), SIGKILL);
        m_shell.waitForFinished(5000);
    }

    bool started() { return m_shell.waitForStarted(5000); }
    qint64 id() const { return m_shell.processId(); }
    // The id of the index'th program once the shell has written it; 0 before.
    qint64 pid(int index) const
    {
        return readFile(QStringLiteral("%1/%2.pid").arg(m_folder).arg(index)).trimmed().toLongLong();
    }
    bool allStarted() const
    {
        for (int i = 0; i < m_count; ++i)
            if (pid(i) <= 0 || !running(pid(i)))
                return false;
        return true;
    }

private:
    QString m_folder;
    QProcess m_shell;
    int m_count = 0;
};

bool copyProgram(const QString &to)
{
    return QDir().mkpath(QFileInfo(to).absolutePath()) && QFile::copy("/bin/sleep", to)
           && QFile::setPermissions(to, QFile::ReadOwner | QFile::ExeOwner);
}

} // namespace

// The recorders a browser leaves behind, over real processes: only the build's
// own recorder program in the browser's own session is ended.
class TestSessionRecorders : public QObject
{
    Q_OBJECT

private slots:
    void endsOnlyTheSessionsOwnRecorders();
};

void TestSessionRecorders::endsOnlyTheSessionsOwnRecorders()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString recorder = dir.filePath(QStringLiteral("bin/sablonet-recorder"));
    const QString sameName = dir.filePath(QStringLiteral("elsewhere/sablonet-recorder"));
    const QString other = dir.filePath(QStringLiteral("bin/sablonet-other"));
    for (const QString &program : {recorder, sameName, other})
        QVERIFY(copyProgram(program));
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("browser"))));
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("another"))));
    Session browser(dir.filePath(QStringLiteral("browser")), {recorder, recorder, sameName, other});
    Session another(dir.filePath(QStringLiteral("another")), {recorder});
    QVERIFY(browser.started());
    QVERIFY(another.started());
    QTRY_VERIFY_WITH_TIMEOUT(browser.allStarted() && another.allStarted(), 10000);

    QCOMPARE(SessionRecorders::kill(browser.id(), recorder, 5000), 0);

    // Killed, then reaped by their shell.
    QTRY_VERIFY(stateOf(browser.pid(0)).isEmpty() && stateOf(browser.pid(1)).isEmpty());
    QVERIFY(running(browser.pid(2)));
    QVERIFY(running(browser.pid(3)));
    QVERIFY(running(another.pid(0)));
    // No session or no program: nothing to end.
    QCOMPARE(SessionRecorders::kill(0, recorder, 5000), 0);
    QCOMPARE(SessionRecorders::kill(another.id(), dir.filePath("bin/none"), 5000), 0);
    QVERIFY(running(another.pid(0)));
}

QTEST_GUILESS_MAIN(TestSessionRecorders)
#include "tst_sessionrecorders.moc"
