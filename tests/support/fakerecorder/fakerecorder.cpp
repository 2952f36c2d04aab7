// A stand-in for the screen recorder, started by the browser's client as its
// real child: it takes the channel variables, authenticates, announces its
// first frame (or, in the mode "framewhenasked", once the test asks for it),
// answers snapshots with a real PNG and a stop with its duration, and ends
// 1000 ms after exit. FAKE_RECORDER_MODE makes it misbehave; it
// writes its arguments, environment, the descriptors it was started with and
// every line it reads to FAKE_RECORDER_RECORD.

#include "descriptorlisting.h"
#include "session/localchannelname.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QProcessEnvironment>
#include <QTimer>

#include <cstdlib>

namespace {

// Modes are separate words, so several can be combined, as in "split crlf". authenticate blocks on
// the socket before the event loop runs; once run has returned true, signals drive everything.
class FakeRecorder : public QObject
{
public:
    FakeRecorder(const QByteArray &modes, const QString &recordPath)
        : m_modes(modes.split(' '))
        , m_recordPath(recordPath)
    {
    }

    bool authenticate(const QString &serverName, QByteArray secret)
    {
        // Changes one character and keeps the length: 'a' becomes 'b' and anything else becomes
        // 'a'. The secret is a by-value copy, so the caller's stays as it was; it must not be
        // empty in this mode.
        if (has("wrongsecret"))
            secret[0] = secret.at(0) == 'a' ? 'b' : 'a';
        m_socket.connectToServer(LocalChannelName::resolve(serverName));
        // No event loop runs yet, so each step blocks, for at most 5 s per wait.
        if (!m_socket.waitForConnected(5000))
            return false;
        const QByteArray line = "ZKQRECORDER/1 " + secret + '\n';
        if (has("split")) {
            // The prefix with its space is 14 bytes, so the cut falls six characters into the
            // secret. The wait pushes the first part out before the rest is written.
            write(line.left(20));
            m_socket.waitForBytesWritten(5000);
        }
        write(has("split") ? line.mid(20) : line);
        while (!m_socket.canReadLine())
            if (!m_socket.waitForReadyRead(5000))
                return false;
        // Must match to the byte: a reply ending in CR LF counts as a refusal.
        return m_socket.readLine() == "ZKQRECORDER/1 OK\n";
    }

    // False when the mode has ended the run: "nodisplay" reports the failure
    // of a recorder without a display and ends.
    bool run()
    {
        if (has("nodisplay")) {
            write("{\"error\":\"Recorder cannot open the X display \\\":404\\\"\"}\n");
            // The process ends without entering its event loop, so the line has to be written out
            // here.
            m_socket.waitForBytesWritten(5000);
            return false;
        }
        connect(&m_socket, &QLocalSocket::readyRead, this, &FakeRecorder::readCommands);
        if (has("drop")) {
            // Returning true lets main enter the event loop, so the process lives on with its
            // channel closed.
            write("1");
            m_socket.disconnectFromServer();
            return true;
        }
        if (has("framewithlatereply"))
            writeFrameWithLateReply();
        else if (has("framewhenasked"))
            writeFrameWhenAsked();
        else
            write("1");
        // Commands that came together with the OK line are already in the socket's buffer and may
        // raise no further readyRead, so they are read now.
        readCommands();
        return true;
    }

private:
    bool has(const char *mode) const { return m_modes.contains(mode); }

    // The notice and a reply to a request the browser never made, in one write.
    void writeFrameWithLateReply()
    {
        // Gives a 32-character id. The picture is saved first, so the reply stands for a file that
        // exists; if saving fails, not even the frame notice is sent.
        const QByteArray id = QByteArray("fa4e").repeated(8);
        if (savePicture(id))
            write("1" + line("snapshot|" + id + "|ok"));
    }

    // The first frame once the test creates "<record>.frame", so that it sees the wait.
    void writeFrameWhenAsked()
    {
        const QString askedPath = m_recordPath + QStringLiteral(".frame");
        const QString folder = QFileInfo(askedPath).absolutePath();
        // The folder is watched, because a file that does not exist yet cannot be.
        m_watcher.addPath(folder);
        auto writeOnce = [this, askedPath] {
            // directoryChanged comes for other changes in the folder too, also after the notice
            // has gone out.
            if (m_frameWritten || !QFileInfo::exists(askedPath))
                return;
            m_frameWritten = true;
            write("1");
        };
        connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, writeOnce);
        // Covers a file created before the watch began; checking first and watching afterwards
        // could miss one made in between.
        writeOnce();
    }

    // The reply carries only the id, so its reader has to build this same path from it.
    static QString picturePath(const QByteArray &id)
    {
        return QDir::temp().filePath(
            QStringLiteral("sablonet-screen-snapshot-%1.png").arg(QString::fromLatin1(id)));
    }

    static bool savePicture(const QByteArray &id)
    {
        QImage picture(8, 6, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        return picture.save(picturePath(id), "PNG");
    }

    void write(const QByteArray &bytes)
    {
        m_socket.write(bytes);
        // Hands the bytes to the system now, where it can take them, without waiting for the event
        // loop.
        m_socket.flush();
    }

    // Ends the snapshot and stop replies; the frame notice "1" is sent bare, with no line end at
    // all.
    QByteArray line(const QByteArray &text) const { return text + (has("crlf") ? "\r\n" : "\n"); }

    void readCommands()
    {
        m_buffer.append(m_socket.readAll());
        qsizetype end;
        while ((end = m_buffer.indexOf('\n')) >= 0) {
            // Trimming also drops the CR of a CR LF ending. An unfinished line stays in the buffer
            // until its newline arrives.
            const QByteArray command = m_buffer.left(end).trimmed();
            m_buffer.remove(0, end + 1);
            // Recorded first, so that a line is on file before its reply goes out.
            record(command);
            handle(command);
        }
    }

    void record(const QByteArray &command) const
    {
        // Opened and closed for each line, so a test can read it while the process runs. Lines are
        // appended, so starts that share a record path add up.
        QFile file(m_recordPath + QStringLiteral(".lines"));
        if (file.open(QIODevice::Append))
            file.write(command + '\n');
    }

    // The JSON commands are compared as text, so one with other spacing is recorded but not acted
    // on. In the mode "noexit" the exit command is treated the same way.
    void handle(const QByteArray &command)
    {
        if (command.startsWith("snapshot|"))
            answerSnapshot(command.mid(9));
        else if (command == R"({"action":"stop"})")
            answerStop();
        else if (command == R"({"action":"exit"})" && !has("noexit"))
            QTimer::singleShot(1000, qApp, [] { QCoreApplication::exit(0); });
    }

    // The modes replace the result after the picture is saved, so "snapshotfailed" reports a
    // failure although the file may be there. The first match wins; "snapshotfourfields" sends
    // "snapshot|<id>|ok|extra".
    void answerSnapshot(const QByteArray &id)
    {
        if (has("snapshotsilent"))
            return;
        QByteArray result = savePicture(id) ? "ok" : "failed";
        if (has("snapshotfailed"))
            result = "failed";
        else if (has("snapshotcapitals"))
            result = "OK";
        else if (has("snapshotfourfields"))
            result = "ok|extra";
        write(line("snapshot|" + id + '|' + result));
    }

    void answerStop()
    {
        if (has("ignorestop"))
            return;
        // The usual reply is {"duration":4321}. A stop does not end the process; only exit does.
        const QByteArray duration = has("fractionalduration") ? "12345.5" : "4321";
        write(line(R"({"duration":)" + duration + '}'));
    }

    QByteArrayList m_modes;
    QString m_recordPath;
    QLocalSocket m_socket;
    QByteArray m_buffer;
    QFileSystemWatcher m_watcher;
    bool m_frameWritten = false;
};

// The secret only as its digest: a test tells one start's from another's.
void recordStart(const QString &recordPath, const QByteArray &secret,
                 const QByteArrayList &inherited)
{
    QJsonArray descriptors;
    for (const QByteArray &descriptor : inherited)
        descriptors.append(QString::fromLocal8Bit(descriptor));
    QJsonArray arguments;
    for (const QString &argument : QCoreApplication::arguments().mid(1))
        arguments.append(argument);
    // main has unset the two channel variables by now, so neither appears in this list.
    QJsonArray environment;
    for (const QString &entry : QProcessEnvironment::systemEnvironment().toStringList())
        environment.append(entry);
    QFile file(recordPath);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(
            QJsonDocument(
                QJsonObject{
                    {QStringLiteral("arguments"), arguments},
                    {QStringLiteral("environment"), environment},
                    {QStringLiteral("inheritedDescriptors"), descriptors},
                    {QStringLiteral("secretDigest"),
                     QString::fromLatin1(
                         QCryptographicHash::hash(secret, QCryptographicHash::Sha256).toHex())}})
                .toJson());
}

} // namespace

int main(int argc, char *argv[])
{
    // Listed before QCoreApplication exists, as Qt opens descriptors of its own.
    const QByteArrayList inherited = inheritedDescriptors();
    const QString serverName = qEnvironmentVariable("SABLONET_RECORDER_IPC_SERVER");
    const QByteArray secret = qgetenv("SABLONET_RECORDER_IPC_SECRET");
    qunsetenv("SABLONET_RECORDER_IPC_SERVER");
    qunsetenv("SABLONET_RECORDER_IPC_SECRET");
    QCoreApplication application(argc, argv);
    const QByteArray mode = qgetenv("FAKE_RECORDER_MODE");
    const QString recordPath = qEnvironmentVariable("FAKE_RECORDER_RECORD");
    // Done before the crash mode aborts, so that such a run leaves its record too.
    if (!recordPath.isEmpty())
        recordStart(recordPath, secret, inherited);
    // Compared with the whole string, so it works only as the sole mode.
    if (mode == "crash")
        std::abort();
    FakeRecorder recorder(mode, recordPath);
    // Exit code 2 stands for a channel that failed or refused the secret, 3 for a run that ended
    // itself in the mode "nodisplay".
    if (!recorder.authenticate(serverName, secret))
        return 2;
    if (!recorder.run())
        return 3;
    return application.exec();
}
