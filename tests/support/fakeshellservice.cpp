/*
 * Answers one shell command from within the constructor: the command is recorded, split into words
 * and either answered and closed or, for a mirroring server, handed to the core with the stream
 * left open. The object is a child of its stream and so lives no longer than it. Commands for the
 * audio app act on state held by the core, and the text written is all the client learns of the
 * result.
 */
#include "fakeshellservice.h"

#include "fakeadbstream.h"
#include "fakedevicecore.h"

namespace {

const QString ServerClass = QStringLiteral("com.genymobile.scrcpy.Server");

// Expects the class path, app_process, one word that is not checked, and the class. A version is
// not asked for, so a start that lacks one still goes to the core.
bool isServerStart(const QStringList &words)
{
    return words.size() >= 4 && words[0].startsWith(QLatin1String("CLASSPATH="))
           && words[1] == QLatin1String("app_process") && words[3] == ServerClass;
}

} // namespace

FakeShellService::FakeShellService(FakeAdbStream *stream, FakeDeviceCore *core)
    : QObject(stream), m_stream(stream), m_core(core)
{
    const QString command = stream->service().mid(int(qstrlen("shell:")));
    m_core->recordShellCommand(command);
    bool ok = false;
    const QStringList words = splitWords(command, &ok);
    if (!ok) {
        m_stream->write("/system/bin/sh: syntax error: unterminated quoted string\n");
        m_stream->close();
    } else if (isServerStart(words)) {
        // The server's log is the stream's output, open for the life of the server.
        m_core->startServer(stream, words);
    } else {
        answer(words);
    }
}

void FakeShellService::answer(const QStringList &words)
{
    // A missing word reads as an empty string, so a command of blanks alone prints nothing and the
    // stream just closes.
    const QString program = words.value(0);
    const QString verb = words.value(1);
    // The operand comes last, after any options: "pm install -r /x.apk" gives "/x.apk".
    const QString last = words.value(words.size() - 1);
    if (program == QLatin1String("echo"))
        m_stream->write(words.mid(1).join(u' ').toUtf8() + "\n");
    else if (program == QLatin1String("pm") && verb == QLatin1String("install"))
        m_stream->write(install(last));
    else if (program == QLatin1String("pm") && verb == QLatin1String("uninstall"))
        m_stream->write(uninstall(last));
    else if (program == QLatin1String("appops") && verb == QLatin1String("set"))
        m_stream->write(setAppOp(words.mid(2)));
    else if (program == QLatin1String("am") && verb == QLatin1String("start"))
        m_stream->write(startActivity(last));
    else if (!program.isEmpty())
        m_stream->write("/system/bin/sh: " + program.toUtf8() + ": not found\n");
    // Called after every command answered here, whether or not it changed the app, and before the
    // stream closes.
    m_core->audioAppChanged();
    m_stream->close();
}

QByteArray FakeShellService::install(const QString &path)
{
    // Checks only that the path was pushed; the file's contents play no part in the install.
    if (!m_core->pushedFile(path))
        return "Error: Unable to open file: " + path.toUtf8() + "\n";
    m_core->audioApp().install();
    return "Success\n";
}

QByteArray FakeShellService::uninstall(const QString &package)
{
    if (!m_core->audioApp().uninstall(package))
        return "Failure [DELETE_FAILED_INTERNAL_ERROR]\n";
    return "Success\n";
}

// "appops set" answers nothing when it worked, as Android's.
QByteArray FakeShellService::setAppOp(const QStringList &arguments)
{
    const QString package = arguments.value(0);
    // Also guards the two index reads below, which need all three words.
    if (arguments.size() != 3)
        return "Error: usage: appops set <PACKAGE> <OP> <MODE>\n";
    if (!m_core->audioApp().setAppOp(package, arguments[1], arguments[2]))
        return "Error: Unable to find package: " + package.toUtf8() + "\n";
    return QByteArray();
}

QByteArray FakeShellService::startActivity(const QString &component)
{
    const QByteArray starting = "Starting: Intent { cmp=" + component.toUtf8() + " }\n";
    // The first line is the same either way, so a failure shows only in the lines after it.
    if (m_core->audioApp().start(component))
        return starting;
    return starting + "Error type 3\nError: Activity class {" + component.toUtf8()
           + "} does not exist.\n";
}

QStringList FakeShellService::splitWords(const QString &line, bool *ok)
{
    QStringList words;
    QString word;
    bool inWord = false;
    QChar quote;
    for (qsizetype at = 0; at < line.size(); ++at) {
        const QChar c = line.at(at);
        if (!quote.isNull() && c == quote) {
            quote = QChar();
        } else if (quote == u'\'') {
            // Comes before the backslash test, so a backslash inside single quotes stays as it is.
            word += c;
        } else if (c == u'\\' && at + 1 < line.size()) {
            word += line.at(++at);
            inWord = true;
        } else if (quote.isNull() && (c == u'\'' || c == u'"')) {
            quote = c;
            inWord = true;
        } else if (quote.isNull() && c.isSpace()) {
            // Without this check a run of blanks would add empty words.
            if (inWord)
                words.append(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    // The last word has no blank after it to end it.
    if (inWord)
        words.append(word);
    *ok = quote.isNull();
    return words;
}
