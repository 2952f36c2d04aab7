/*
 * Builds the evidence rows, lists the selected evidence's files and previews their text.
 * setAcquisition merges the evidence objects by id into an index, from which the sorted rows come;
 * selectEvidence looks an id up there and hands its known files to startScan. The scan runs on the
 * global pool with copies of what it needs, and its finished handler puts the rows into the files
 * list, the only source readTextPreview accepts paths from. Each new acquisition or selection
 * first goes through cancelScan, whose generation count decides whether a late result still
 * counts.
 */
#include "review/models/evidencereviewmodel.h"

#include "review/models/evidencearea.h"
#include "review/models/evidencefilescan.h"
#include "review/models/reviewpaths.h"

#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QStringDecoder>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <atomic>
#include <utility>

namespace {

constexpr qint64 PreviewBytes = 1048576;

// The rows of one evidence id while they are built.
struct EvidenceEntry
{
    // The merged row shown for the id; its fields can come from several objects.
    QVariantMap evidenceRow;
    // Stored paths of all objects with this id, without duplicates, whichever object won the row.
    QStringList knownFiles;
    // Below the lowest value of precedenceOf, so the first object of an id always supplies the
    // row, even a package with 0.
    int precedence = -1;
};

bool isPackageEvidenceType(const QString &type)
{
    return type.compare(QLatin1String("Archive"), Qt::CaseInsensitive) == 0
           || type.compare(QLatin1String("Summary"), Qt::CaseInsensitive) == 0;
}

bool isKnownEvidenceType(const QString &type)
{
    return !type.isEmpty() && type.compare(QLatin1String("Unknown"), Qt::CaseInsensitive) != 0;
}

// Packages lose against everything, a main file's own type wins.
int precedenceOf(const QString &type)
{
    if (isPackageEvidenceType(type))
        return 0;
    if (!isKnownEvidenceType(type))
        return 1;
    return type.compare(QLatin1String("FileDownloadAsPartOfEvidence"), Qt::CaseInsensitive) == 0
               ? 2
               : 3;
}

QString text(const QObject *object, const char *property)
{
    // A property the object doesn't have reads as an empty string, which fillEmpty then treats as
    // a gap.
    return object->property(property).toString();
}

QVariantMap candidateRow(const QObject *evidence, const QString &id)
{
    // A usable parent type is shown before the object's own: "Archive" with the parent "Video"
    // shows "Video". A package without such a parent shows the generic word, since its own type
    // describes the container. This changes the shown type only; precedenceOf still ranks by the
    // own type.
    const QString type = text(evidence, "type").trimmed();
    const QString parentType = text(evidence, "parentType").trimmed();
    QString shown = type;
    if (isKnownEvidenceType(parentType) && !isPackageEvidenceType(parentType))
        shown = parentType;
    else if (isPackageEvidenceType(type))
        shown = EvidenceReviewModel::tr("Evidence");
    return {{QStringLiteral("uid"), id},
            {QStringLiteral("type"), shown},
            {QStringLiteral("timeStamp"), text(evidence, "timeStampString")},
            {QStringLiteral("domain"), text(evidence, "domain")},
            {QStringLiteral("url"), text(evidence, "url")}};
}

// Empty fields of into take the values of from.
void fillEmpty(QVariantMap *into, const QVariantMap &from)
{
    // A key missing from into counts as empty too, so filling from the empty row of a new entry
    // changes nothing.
    for (auto field = from.cbegin(); field != from.cend(); ++field) {
        if (into->value(field.key()).toString().isEmpty())
            into->insert(field.key(), field.value());
    }
}

void addEvidence(QHash<QString, EvidenceEntry> *index, const QObject *evidence)
{
    const QString id = text(evidence, "uid");
    // A rejected id never enters the index, so it gets no row and selectEvidence can't select it.
    if (!EvidenceArea::isSafeEvidenceId(id))
        return;
    const int precedence = precedenceOf(text(evidence, "type").trimmed());
    EvidenceEntry &entry = (*index)[id];
    const QString filePath = text(evidence, "filePath");
    if (!filePath.isEmpty() && !entry.knownFiles.contains(filePath))
        entry.knownFiles.append(filePath);
    QVariantMap candidate = candidateRow(evidence, id);
    // The higher precedence takes the whole row and the loser only fills its gaps. An "Archive"
    // (0) with a domain followed by a "Video" (3) without one gives the video's row with the
    // archive's domain. On equal precedence the earlier object keeps its fields.
    if (precedence > entry.precedence) {
        const QVariantMap previous = entry.evidenceRow;
        entry.evidenceRow = candidate;
        entry.precedence = precedence;
        fillEmpty(&entry.evidenceRow, previous);
    } else {
        fillEmpty(&entry.evidenceRow, candidate);
    }
}

QVariantMap textPreviewError(const QString &message)
{
    // The same three keys as a successful preview, so a caller reads both alike and tells them
    // apart by "error".
    return {{QStringLiteral("text"), QString()},
            {QStringLiteral("error"), message},
            {QStringLiteral("truncated"), false}};
}

} // namespace

// State of the model, touched on the GUI thread only; the worker shares nothing of it but the flag
// behind cancelFlag.
struct EvidenceReviewModel::Private
{
    QString acquisitionFolder;
    QHash<QString, EvidenceEntry> evidenceIndex;
    // The rows of evidenceIndex in display order, copied out once the comments are in.
    QVariantList evidences;
    QVariantList files;
    QString selectedEvidenceId;
    bool loading = false;
    QString lastError;
    // Raised by cancelScan; a scan's result is taken only while this still equals the number the
    // scan started with.
    quint64 generation = 0;
    // Null until the first scan and after cancelScan; the worker holds its own reference, so
    // resetting this one doesn't end the flag.
    std::shared_ptr<std::atomic_bool> cancelFlag;
};

EvidenceReviewModel::EvidenceReviewModel(QObject *parent)
    : QObject(parent)
    , d(std::make_unique<Private>())
{
}

EvidenceReviewModel::~EvidenceReviewModel()
{
    // Asks the worker to stop without waiting for it. It may outlive the model, as it works on
    // captured copies and its watcher dies as the model's child.
    cancelScan();
}

void EvidenceReviewModel::setAcquisition(const QString &acquisitionFolder,
                                         const QList<QObject *> &evidences,
                                         const QHash<QString, QString> &comments)
{
    cancelScan();
    d->evidenceIndex.clear();
    d->evidences.clear();
    d->acquisitionFolder.clear();
    d->files.clear();
    d->selectedEvidenceId.clear();
    emit evidencesChanged();
    emit filesChanged();
    emit selectedEvidenceIdChanged();
    // The handler of a superseded scan returns before it would clear loading, so it is cleared
    // here.
    setLoading(false);
    setLastError(QString());
    const QString folder = normalizedReviewPath(acquisitionFolder);
    // The canonical folder is kept because readTextPreview compares canonical file paths with it.
    // Without a folder the evidence rows are still built, but selectEvidence refuses to scan.
    if (!acquisitionFolder.isEmpty() && QFileInfo(folder).isDir())
        d->acquisitionFolder = normalizedReviewPath(QFileInfo(folder).canonicalFilePath());
    else
        setLastError(tr("The unpacked acquisition folder is not available."));
    for (const QObject *evidence : evidences) {
        if (evidence)
            addEvidence(&d->evidenceIndex, evidence);
    }
    QStringList ids = d->evidenceIndex.keys();
    // Descending by id, letter case ignored; the time stamp takes no part. Ids that differ only in
    // case, such as "a1" and "A1", fall back to the exact comparison, so the order doesn't depend
    // on the hash's.
    std::sort(ids.begin(), ids.end(), [](const QString &a, const QString &b) {
        const int order = a.compare(b, Qt::CaseInsensitive);
        return order != 0 ? order > 0 : a > b;
    });
    for (const QString &id : std::as_const(ids)) {
        QVariantMap &row = d->evidenceIndex[id].evidenceRow;
        row.insert(QStringLiteral("comment"), comments.value(id));
        // Tells an empty comment from none, which both read as an empty string in "comment".
        row.insert(QStringLiteral("commentAvailable"), comments.contains(id));
        d->evidences.append(row);
    }
    emit evidencesChanged();
}

void EvidenceReviewModel::selectEvidence(const QString &uid)
{
    cancelScan();
    // A long list is let go on the pool by the next listing, not here.
    QVariantList previous = std::exchange(d->files, {});
    emit filesChanged();
    d->selectedEvidenceId = d->evidenceIndex.contains(uid) ? uid : QString();
    emit selectedEvidenceIdChanged();
    setLastError(QString());
    setLoading(false);
    // An empty id clears the selection and is no error; an unknown one is.
    if (uid.isEmpty())
        return;
    if (d->selectedEvidenceId.isEmpty()) {
        setLastError(tr("The selected evidence is not available."));
        return;
    }
    if (d->acquisitionFolder.isEmpty()) {
        setLastError(tr("The unpacked acquisition folder is not available."));
        return;
    }
    startScan(std::move(previous));
}

void EvidenceReviewModel::startScan(QVariantList previous)
{
    // Read after cancelScan raised it. If this scan starts with 5 and another selection makes it
    // 6, the handler below drops the result of 5.
    const quint64 generation = d->generation;
    // A new flag for each scan: clearing a shared one for the next scan would set a cancelled
    // worker going again.
    auto flag = std::make_shared<std::atomic_bool>(false);
    d->cancelFlag = flag;
    setLoading(true);
    using Watcher = QFutureWatcher<EvidenceFileScan::Result>;
    auto *watcher = new Watcher(this);
    // Connected before setFuture, so a scan that ends at once is still noticed.
    connect(watcher, &Watcher::finished, this, [this, watcher, generation] {
        // Ahead of the generation check, so that the watchers of superseded scans are freed as
        // well.
        watcher->deleteLater();
        if (d->generation != generation)
            return;
        EvidenceFileScan::Result result;
        try {
            // Rethrows here what the worker threw, which becomes an ordinary error text with no
            // rows.
            result = watcher->result();
        } catch (...) {
            result = {{}, tr("The evidence file list could not be loaded.")};
        }
        // The rows and the error are in place before loading turns false, so a listener waiting
        // for that finds both.
        d->files = result.fileRows;
        setLastError(result.errorText);
        emit filesChanged();
        setLoading(false);
    });
    // Copied on the GUI thread; the worker must not reach into d, which can change or go while it
    // runs.
    const QString folder = d->acquisitionFolder;
    const QString id = d->selectedEvidenceId;
    const QStringList known = d->evidenceIndex.value(id).knownFiles;
    // Let go by the listing's own thread before it starts: freed beside it, a
    // long list holds the allocator's lock long enough to stall the GUI thread.
    watcher->setFuture(QtConcurrent::run(
        QThreadPool::globalInstance(),
        [folder, id, known, flag, previous = std::move(previous)]() mutable {
            previous = QVariantList();
            return EvidenceFileScan(folder, id, known, flag).run();
        }));
}

QVariantMap EvidenceReviewModel::readTextPreview(const QString &path) const
{
    const QString wanted = normalizedReviewPath(path);
    // Only an exact path among the listed rows will do, so a caller can't read an arbitrary file
    // through the preview.
    const auto row = std::find_if(d->files.cbegin(), d->files.cend(), [&wanted](const QVariant &v) {
        const QVariantMap file = v.toMap();
        return file.value(QStringLiteral("path")).toString() == wanted
               && file.value(QStringLiteral("kind")).toString() == QLatin1String("text")
               && file.value(QStringLiteral("available")).toBool();
    });
    const QString notListed = tr("The file is not an available text file of the selected evidence.");
    if (row == d->files.cend() || d->selectedEvidenceId.isEmpty()
        || !EvidenceArea(d->acquisitionFolder, d->selectedEvidenceId).isSafePath(wanted))
        return textPreviewError(notListed);
    const QFileInfo info(wanted);
    // Checked again because the folder can have changed since the listing. The canonical path is
    // empty for a file that is gone and differs from wanted once a part of the path has become a
    // link.
    const QString canonical = normalizedReviewPath(info.canonicalFilePath());
    if (!info.isFile() || !isWithinFolder(canonical, d->acquisitionFolder) || canonical != wanted)
        return textPreviewError(tr("The selected file is no longer available."));
    QFile file(wanted);
    if (!file.open(QIODevice::ReadOnly))
        return textPreviewError(tr("The selected file could not be opened: %1")
                                    .arg(file.errorString()));
    // One byte over the limit shows whether more follows: a file of 1048576 bytes is whole, one of
    // 1048577 is truncated.
    QByteArray bytes = file.read(PreviewBytes + 1);
    // A failed read and an empty file can both give no bytes; only the error state separates them.
    if (file.error() != QFileDevice::NoError)
        return textPreviewError(tr("The selected file could not be read: %1")
                                    .arg(file.errorString()));
    const bool truncated = bytes.size() > PreviewBytes;
    if (truncated)
        bytes.truncate(PreviewBytes);
    // Malformed sequences become replacement characters; a character cut at
    // the limit stays in the decoder.
    QStringDecoder decoder(
        QStringConverter::encodingForData(bytes).value_or(QStringConverter::Utf8));
    return {{QStringLiteral("text"), QString(decoder.decode(bytes))},
            {QStringLiteral("error"), QString()},
            {QStringLiteral("truncated"), truncated}};
}

QVariantList EvidenceReviewModel::evidences() const
{
    return d->evidences;
}

QVariantList EvidenceReviewModel::files() const
{
    return d->files;
}

QString EvidenceReviewModel::selectedEvidenceId() const
{
    return d->selectedEvidenceId;
}

bool EvidenceReviewModel::loading() const
{
    return d->loading;
}

QString EvidenceReviewModel::lastError() const
{
    return d->lastError;
}

// A running scan sees its flag and stops early; its result, should it still
// arrive, no longer matches the generation.
void EvidenceReviewModel::cancelScan()
{
    ++d->generation;
    if (d->cancelFlag)
        d->cancelFlag->store(true);
    d->cancelFlag.reset();
}

void EvidenceReviewModel::setLastError(const QString &text)
{
    if (d->lastError == text)
        return;
    d->lastError = text;
    emit lastErrorChanged();
}

void EvidenceReviewModel::setLoading(bool loading)
{
    if (d->loading == loading)
        return;
    d->loading = loading;
    emit loadingChanged();
}
