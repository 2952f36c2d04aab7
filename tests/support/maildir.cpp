/*
 * Builds a mail store on disk and reads message states back from its file names. Folder names are
 * encoded before they become paths, and both addFolder() and add() create the three subdirectories
 * as needed. A message's state lies in its place and name alone: new/ without a suffix, or cur/
 * with its flags after ":2,".
 */
#include "maildir.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace {

// Modified base64 of a run of UTF-16 (RFC 3501 5.1.3): "," for "/", no padding.
QString encodedRun(const QString &run)
{
    // High byte first: U+00E4 becomes the bytes 00 E4, then "AOQ" in base64, so the result is
    // "&AOQ-".
    QByteArray utf16;
    for (const QChar c : run) {
        utf16.append(static_cast<char>(c.unicode() >> 8));
        utf16.append(static_cast<char>(c.unicode() & 0xff));
    }
    QByteArray base64 = utf16.toBase64(QByteArray::OmitTrailingEquals);
    base64.replace('/', ',');
    return QLatin1Char('&') + QString::fromLatin1(base64) + QLatin1Char('-');
}

bool makeMaildir(const QString &path)
{
    return QDir().mkpath(path + QStringLiteral("/cur"))
           && QDir().mkpath(path + QStringLiteral("/new"))
           && QDir().mkpath(path + QStringLiteral("/tmp"));
}

} // namespace

Maildir::Maildir(const QString &root)
    : m_root(root)
{
    makeMaildir(m_root);
}

QString Maildir::encodedName(const QString &folder)
{
    QString encoded;
    QString run;
    for (const QChar c : folder) {
        if (c.unicode() >= 0x20 && c.unicode() < 0x7f) {
            // Neighbouring characters outside printable ASCII share one run, which is written out
            // before the next printable one. A literal "&" opens a run, so it is escaped: "R&D"
            // gives "R&-D".
            if (!run.isEmpty())
                encoded += encodedRun(run);
            run.clear();
            encoded += c == QLatin1Char('&') ? QStringLiteral("&-") : QString(c);
        } else {
            run += c;
        }
    }
    if (!run.isEmpty())
        encoded += encodedRun(run);
    return encoded;
}

QString Maildir::folderPath(const QString &folder) const
{
    return folder.isEmpty() ? m_root : m_root + QStringLiteral("/.") + encodedName(folder);
}

bool Maildir::addFolder(const QString &folder)
{
    return makeMaildir(folderPath(folder));
}

QString Maildir::add(const QString &folder, const QByteArray &bytes, const QDateTime &received,
                     bool recent, const QString &flags)
{
    const QString path = folderPath(folder);
    if (!makeMaildir(path))
        return QString();
    // The counter keeps names unique within one second: the second message, received at 1000 with
    // flag "S", is "1000.M2P1.fixture:2,S" in cur/.
    const QString base =
        QStringLiteral("%1.M%2P1.fixture").arg(received.toSecsSinceEpoch()).arg(++m_written);
    const QString file = recent ? QStringLiteral("%1/new/%2").arg(path, base)
                                : QStringLiteral("%1/cur/%2:2,%3").arg(path, base, flags);
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
        return QString();
    out.close();
    // The time is set after the content is flushed and closed, as a later write would change it.
    // ReadWrite reopens the file without truncating it, which WriteOnly would do.
    if (!out.open(QIODevice::ReadWrite)
        || !out.setFileTime(received, QFileDevice::FileModificationTime))
        return QString();
    return file;
}

QMap<QString, QString> Maildir::flagState() const
{
    QMap<QString, QString> state;
    QDirIterator files(m_root, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QFileInfo file(files.next());
        const QString place = file.dir().dirName();
        if (place != QLatin1String("new") && place != QLatin1String("cur"))
            continue;
        const QString name = file.fileName();
        const QString base = name.section(QLatin1Char(':'), 0, 0);
        // The key leaves out new/ or cur/ and the flags, so it stays the same when a message moves
        // between them or is reflagged.
        const QString folder = QFileInfo(file.absolutePath()).path();
        state.insert(folder + QLatin1Char('/') + base,
                     place == QLatin1String("new")
                         ? QStringLiteral("new")
                         : QStringLiteral("cur:") + name.section(QStringLiteral(":2,"), 1));
    }
    return state;
}
