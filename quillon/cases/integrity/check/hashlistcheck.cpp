/*
 * Checks the files of an unpacked package against its tab-separated hash list and can then report
 * files the list does not name. checkHashList learns the column positions from the header and
 * passes each row with the right number of fields to checkRow, which resolves it to a file for
 * checkFile. The paths remembered on the way reveal repeated rows and, at the end, unlisted files,
 * so reportUnrecorded has to follow the last row. A broken row becomes a finding and the walk goes
 * on.
 */
#include "cases/integrity/check/hashlistcheck.h"

#include "cases/integrity/check/packagedigests.h"
#include "rulepackage/packagefiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QTextStream>

#include <optional>

namespace IntegrityCheck {

namespace {

// Keeps a list without line breaks from being read into memory whole. A longer line arrives in
// pieces, each judged as a row.
constexpr qint64 MaximumLineLength = 1048576;
const QString SizeColumn = QStringLiteral("File Size Bytes");
const QString DigestColumnSuffix = QStringLiteral(" At The Time Of Acquisition (from DB)");
const QStringList DigestNames{QStringLiteral("SHA2-256"), QStringLiteral("SHA3-256"),
                              QStringLiteral("MD5")};

// Positions come from the header, so the size and digest columns may stand in any order among
// others. count is the number of fields every row must have.
struct Columns
{
    int count = 0;
    int size = -1;
    QMap<QString, int> digests;
};

std::optional<Columns> readHeader(const QString &line)
{
    // split returns at least one item even for an empty line, so first() is valid.
    const QStringList names = line.split(QLatin1Char('\t'));
    if (names.first() != QLatin1String("Full Path & Filename")
        && names.first() != QLatin1String("Path & Filename"))
        return std::nullopt;
    Columns columns;
    columns.count = int(names.size());
    // A column named twice would leave open which value counts, so it is refused like a missing
    // one.
    if (names.count(SizeColumn) != 1)
        return std::nullopt;
    columns.size = int(names.indexOf(SizeColumn));
    for (const QString &digest : DigestNames) {
        const QString column = digest + DigestColumnSuffix;
        if (names.count(column) != 1)
            return std::nullopt;
        columns.digests.insert(digest, int(names.indexOf(column)));
    }
    return columns;
}

// After a cancel the returned list is partial and complete is false; callers must test it before
// use.
QStringList filesBelow(const QString &root, const CancelFlag &cancel, bool *complete)
{
    QStringList files;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        if (cancel.load()) {
            *complete = false;
            return files;
        }
        files << it.next();
    }
    *complete = true;
    return files;
}

// One hash list's walk: the rows seen so far and the bare-name index.
class HashListWalk
{
public:
    // The record, flag, callback and evidence map are held by reference and must outlive the walk.
    // The prefix is the list's name without its last 13 characters: a name of 20 leaves 7, one of
    // 13 or fewer leaves none.
    HashListWalk(const QString &root, const QString &name, HashListMode mode, Record &record,
                 const CancelFlag &cancel, const ProgressCallback &progress,
                 const EvidenceFiles &evidenceFiles)
        : m_root(root)
        , m_name(name)
        , m_mode(mode)
        , m_record(record)
        , m_cancel(cancel)
        , m_progress(progress)
        , m_evidenceFiles(evidenceFiles)
        , m_prefix(name.chopped(qMin<qsizetype>(name.size(), 13)))
    {
    }

    // False when cancelled while indexing: the check then ends at once.
    bool checkRow(const QStringList &fields, const Columns &columns);
    void reportUnrecorded();

private:
    void invalid(Status level, const QString &rowPath)
    {
        m_record.addIssue(level, QStringLiteral("invalid-manifest"), m_name, rowPath);
    }
    bool indexBareNames();
    void checkLooseCopy(const QString &path, const QString &sealed, qint64 size,
                        const Digests &recorded);

    QString m_root;
    QString m_name;
    HashListMode m_mode;
    Record &m_record;
    const CancelFlag &m_cancel;
    const ProgressCallback &m_progress;
    const EvidenceFiles &m_evidenceFiles;
    QString m_prefix;
    // Folded paths of the rows that passed the path and duplicate tests, whatever their size or
    // digests turn out to be.
    QSet<QString> m_seen;
    // Stays unset until the first bare name needs it, so lists with full paths never pay for the
    // extra walk over root.
    std::optional<QHash<QString, QStringList>> m_byName;
};

// Keeps all paths that share a folded file name, so that checkRow can see when a name is
// ambiguous. A cancelled walk leaves the index unset instead of half filled.
bool HashListWalk::indexBareNames()
{
    bool complete = false;
    const QStringList files = filesBelow(m_root, m_cancel, &complete);
    if (!complete)
        return false;
    m_byName.emplace();
    for (const QString &file : files)
        (*m_byName)[QFileInfo(file).fileName().toCaseFolded()] << file;
    return true;
}

bool HashListWalk::checkRow(const QStringList &fields, const Columns &columns)
{
    QString path = fields.first();
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // "/a/b" becomes "a/b", but "//host/a" keeps both slashes and fails the path check below.
    if (path.startsWith(QLatin1Char('/')) && !path.startsWith(QLatin1String("//")))
        path.remove(0, 1);
    bool bare = false;
    if (m_mode.evidenceMode) {
        // With the prefix "E1", "E1/docs/a.txt" becomes "docs/a.txt" and "E1/a.txt" becomes the
        // bare "a.txt".
        if (path.startsWith(m_prefix + QLatin1Char('/')))
            path.remove(0, m_prefix.size() + 1);
        bare = !path.contains(QLatin1Char('/'));
    }
    const QString folded = path.toCaseFolded();
    const bool safe = isSafeRelativePath(path);
    if (!safe || m_seen.contains(folded)) {
        // A bare name seen twice may stand for two files in different folders, so it is only
        // Incomplete. An unacceptable path or a repeated full path is Altered.
        invalid(safe && bare ? Incomplete : Altered, path);
        return true;
    }
    // Done before the size is parsed, so a file whose row has a bad size is not reported as
    // unrecorded as well.
    m_seen.insert(folded);
    bool sizeOk = false;
    const qint64 size = fields.at(columns.size).toLongLong(&sizeOk);
    if (!sizeOk || size < 0) {
        invalid(Incomplete, path);
        return true;
    }
    Digests recorded;
    for (auto it = columns.digests.cbegin(); it != columns.digests.cend(); ++it)
        recorded.insert(it.key(), fields.at(it.value()));
    QString file = QDir(m_root).filePath(path);
    // A bare name does not say which folder it means. A single match anywhere below root is taken,
    // several cannot be told apart, and with none the path directly in root stands.
    if (bare) {
        if (!m_byName && !indexBareNames())
            return false;
        const QStringList candidates = m_byName->value(QFileInfo(path).fileName().toCaseFolded());
        if (candidates.size() > 1) {
            invalid(Incomplete, path);
            return true;
        }
        if (candidates.size() == 1)
            file = candidates.first();
    }
    // Only a fallback: a file found below root wins over one extracted elsewhere.
    if (!QFileInfo::exists(file) && m_evidenceFiles.contains(path))
        file = m_evidenceFiles.value(path);
    // In evidence mode the label shows where the file was found: the bare "a.txt" located in docs
    // appears as "E1/docs/a.txt".
    const QString label = m_mode.evidenceMode
                              ? m_prefix + QLatin1Char('/') + QDir(m_root).relativeFilePath(file)
                              : path;
    checkFile(file, size, recorded, m_record, m_cancel, m_progress, label);
    if (!m_mode.looseFolder.isEmpty())
        checkLooseCopy(path, file, size, recorded);
    return true;
}

// A file kept beside the archive and already checked as the row's own is not
// checked twice.
void HashListWalk::checkLooseCopy(const QString &path, const QString &sealed, qint64 size,
                                  const Digests &recorded)
{
    const QString loose = QDir(m_mode.looseFolder).filePath(path);
    const QFileInfo info(loose);
    // exists() is false for a dangling link, so links are asked for separately. Such a link goes
    // on to checkFile, while an absent copy is skipped.
    if ((!info.exists() && !info.isSymLink())
        || QDir::cleanPath(info.absoluteFilePath())
               == QDir::cleanPath(QFileInfo(sealed).absoluteFilePath()))
        return;
    checkFile(loose, size, recorded, m_record, m_cancel, m_progress,
              QDir(m_mode.looseFolder).dirName() + QLatin1Char('/') + path);
}

void HashListWalk::reportUnrecorded()
{
    QDirIterator it(m_root, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext() && !m_cancel.load()) {
        QString relative = QDir(m_root).relativeFilePath(it.next());
        relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
        // The exemption holds for these names directly in root; a file of the same name in a
        // subfolder is still looked up.
        if (relative == m_name || relative == QLatin1String("acquisition-packaging-errors.json"))
            continue;
        if (!m_seen.contains(relative.toCaseFolded()))
            m_record.addIssue(Altered, QStringLiteral("unrecorded-file"), relative, QString());
    }
}

} // namespace

void checkHashList(const QString &root, const QString &hashListName, HashListMode mode,
                   Record &record, const CancelFlag &cancel, const ProgressCallback &progress,
                   const EvidenceFiles &evidenceFiles)
{
    const QString listPath = QDir(root).filePath(hashListName);
    // Tested before opening, because open would follow the link and read a list from somewhere
    // else.
    if (isLinkOrJunction(QFileInfo(listPath))) {
        record.addIssue(Altered, QStringLiteral("invalid-manifest"), hashListName, QString());
        return;
    }
    QFile list(listPath);
    if (!list.open(QIODevice::ReadOnly | QIODevice::Text)) {
        record.addIssue(Incomplete, QStringLiteral("missing-manifest"), hashListName, QString());
        return;
    }
    QTextStream stream(&list);
    const std::optional<Columns> columns = readHeader(stream.readLine(MaximumLineLength));
    if (!columns) {
        record.addIssue(Incomplete, QStringLiteral("invalid-manifest"), hashListName, QString());
        return;
    }
    HashListWalk walk(root, hashListName, mode, record, cancel, progress, evidenceFiles);
    while (!stream.atEnd() && !cancel.load()) {
        const QString line = stream.readLine(MaximumLineLength);
        if (line.isEmpty())
            continue;
        const QStringList fields = line.split(QLatin1Char('\t'));
        // Ensures that the column positions from the header exist in this row, since checkRow uses
        // them without a test.
        if (fields.size() != columns->count) {
            record.addIssue(Incomplete, QStringLiteral("invalid-manifest"), hashListName,
                            QString());
            continue;
        }
        if (!walk.checkRow(fields, *columns))
            return;
    }
    // A read error can end the loop like the end of the list does, so the error is asked for
    // separately.
    if (list.error() != QFileDevice::NoError)
        record.addIssue(Incomplete, QStringLiteral("read-error"), hashListName,
                        list.errorString());
    // After a cancel, rows may be unread, and their files would wrongly appear as unrecorded.
    if (mode.reportUnrecorded && !cancel.load())
        walk.reportUnrecorded();
}

} // namespace IntegrityCheck
