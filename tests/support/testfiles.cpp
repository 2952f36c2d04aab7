/*
 * Writes and reads fixture files and drives real command-line programs (7zz, digest tools, ffmpeg)
 * as child processes, so that tests can compare results with an independent tool. The file helpers
 * build on writeFile and readFile, while both unpackers go through sevenZip and look for further
 * ZIP files in what it extracted. The video writers share one argument list for the test pattern
 * and append their own output options. The calls block until the child ends, or until the time
 * limit where one is set.
 */
#include "testfiles.h"

#include "foundation/childprocessenvironment.h"

#include <QColor>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>

QString writeTestFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    // A write that takes fewer bytes than given counts as a failure too, so a returned path never
    // stands for a file known to be cut short.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write test file %s", qPrintable(path));
    return path;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // WriteOnly truncates, so an existing file is replaced rather than partly overwritten.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // An empty file and one that cannot be opened give the same result; a test that must tell them
    // apart has to check for the file itself.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool putFile(const QString &path, const QByteArray &bytes)
{
    // mkpath also succeeds when the folders already exist, so this can be called repeatedly for
    // the same folder.
    return QDir().mkpath(QFileInfo(path).absolutePath()) && writeFile(path, bytes);
}

int sevenZip(const QStringList &arguments, QByteArray *output)
{
    QProcess process;
    process.start(QStringLiteral("/usr/bin/7zz"), arguments);
    // With its input closed, a 7-Zip that asks a question reads end of file instead of waiting for
    // an answer until the time limit.
    process.closeWriteChannel();
    // This is also false when the program could not be started, so -1 covers that case as well.
    if (!process.waitForFinished(60000))
        return -1;
    if (output)
        *output = process.readAllStandardOutput();
    return process.exitCode();
}

namespace {

QStringList filesIn(const QString &folder, const QString &pattern)
{
    QStringList found;
    QDirIterator it(folder, {pattern}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << it.next();
    return found;
}

} // namespace

QMap<QString, QByteArray> unpackedFiles(const QString &folder, const QString &into,
                                        const QString &pattern)
{
    QStringList archives = filesIn(folder, QStringLiteral("*.zip"));
    // The list grows while it is walked, hence the index and the fresh size() on each turn. With
    // a.zip and b.zip found first, they unpack to into/0 and into/1; a c.zip inside a.zip is
    // appended as entry 2 and unpacks to into/2.
    for (int i = 0; i < archives.size(); ++i) {
        // A numbered folder for each archive keeps equal file names in different archives from
        // colliding on disk.
        const QString target = into + QLatin1Char('/') + QString::number(i);
        if (sevenZip({QStringLiteral("x"), QStringLiteral("-o") + target, archives.at(i)}) != 0)
            return {};
        archives << filesIn(target, QStringLiteral("*.zip"));
    }
    QMap<QString, QByteArray> files;
    // The whole of `into` is searched, so files that were there before the call are returned too.
    // For equal names the file visited last wins.
    for (const QString &path : filesIn(into, pattern))
        files.insert(QFileInfo(path).fileName(), readFile(path));
    return files;
}

QHash<QString, QString> toolDigests(const QString &program, const QStringList &options,
                                    const QStringList &files)
{
    QProcess process;
    process.setProcessEnvironment(ChildProcessEnvironment::sanitized());
    process.start(program, options + files);
    process.waitForFinished(60000);
    QHash<QString, QString> digests;
    const QList<QByteArray> output = process.readAllStandardOutput().split('\n');
    for (const QByteArray &line : output) {
        const QString text = QString::fromUtf8(line);
        // The first space ends the digest, and one more space or star before the path is a mode
        // mark. "ab12 *f.txt" gives gap 4, then "*f.txt", then "f.txt". The empty piece after the
        // last newline has gap -1 and is not inserted.
        const int gap = text.indexOf(QLatin1Char(' '));
        QString path = text.mid(gap + 1);
        if (path.startsWith(QLatin1Char(' ')) || path.startsWith(QLatin1Char('*')))
            path.remove(0, 1);
        if (gap > 0)
            digests.insert(path, text.left(gap));
    }
    return digests;
}

QString toolDigest(const QString &program, const QStringList &options, const QString &path)
{
    // The lookup needs the tool to print the path exactly as it was passed; otherwise the result
    // is an empty string.
    return toolDigests(program, options, {path}).value(path);
}

QString sha256sum(const QString &path)
{
    return toolDigest(QStringLiteral("sha256sum"), {}, path);
}

QStringList filesMatchingBelow(const QString &folder, const QStringList &patterns)
{
    QStringList files;
    QDirIterator it(folder, patterns, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    // QDirIterator promises no order, so sorting is what makes the result repeatable.
    files.sort();
    return files;
}

bool unpackNested(const QString &archive, const QString &folder)
{
    // -p with nothing after it keeps 7-Zip from asking for a password, and -y answers its other
    // questions with yes, including those about overwriting.
    if (sevenZip({"x", "-p", "-y", "-o" + folder, archive}) != 0)
        return false;
    // The list is complete before the first inner archive is unpacked, so the new ".d" folders do
    // not add to it; each recursive call looks after its own. A b.zip inside out/a.zip ends up
    // unpacked in out/a.zip.d/b.zip.d.
    for (const QString &inner : filesMatchingBelow(folder, {QStringLiteral("*.zip")}))
        if (!unpackNested(inner, inner + QStringLiteral(".d")))
            return false;
    return true;
}

namespace {

QStringList testPatternInput(double seconds)
{
    // The list ends right after an input, so callers can append another input, output options or
    // the output path; ffmpeg applies options to the next file named. At 20 frames a second, 0.5
    // seconds make 10 frames.
    return {QStringLiteral("-v"),
            QStringLiteral("error"),
            QStringLiteral("-y"),
            QStringLiteral("-f"),
            QStringLiteral("lavfi"),
            QStringLiteral("-i"),
            QStringLiteral("testsrc=duration=%1:size=32x32:rate=20").arg(seconds)};
}

} // namespace

bool writeTestVideo(const QString &path, double seconds)
{
    // execute returns a negative value when the program cannot start or crashes, so comparing with
    // 0 covers those cases too.
    return QProcess::execute(QStringLiteral("ffmpeg"), testPatternInput(seconds) << path) == 0;
}

bool writeTestVideoWithSound(const QString &path, double seconds, const QStringList &options)
{
    const QStringList arguments = testPatternInput(seconds)
                                  << QStringLiteral("-f") << QStringLiteral("lavfi")
                                  << QStringLiteral("-i")
                                  << QStringLiteral("sine=frequency=440:duration=%1").arg(seconds)
                                  << options << path;
    return QProcess::execute(QStringLiteral("ffmpeg"), arguments) == 0;
}

bool writeRecorderTestVideo(const QString &path, double seconds)
{
    // empty_moov puts a header without samples at the start, and the media follows in fragments.
    // frag_duration counts microseconds, so 1000000 is one second.
    return writeTestVideoWithSound(
        path, seconds,
        {QStringLiteral("-c:v"), QStringLiteral("mpeg4"), QStringLiteral("-c:a"),
         QStringLiteral("aac"), QStringLiteral("-movflags"),
         QStringLiteral("+empty_moov+default_base_moof+frag_keyframe"),
         QStringLiteral("-frag_duration"), QStringLiteral("1000000")});
}

bool writeTestPdf(const QString &path, const QColor &colour)
{
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A5));
    QPainter painter(&writer);
    // The painter is inactive when the writer could not open its file.
    if (!painter.isActive())
        return false;
    painter.fillRect(QRect(QPoint(0, 0), QSize(writer.width(), writer.height())), colour);
    // Ending the painter completes the PDF, so the file is whole before the caller reads it.
    return painter.end();
}
