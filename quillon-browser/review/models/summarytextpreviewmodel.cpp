/*
 * Reads a preview of one acquisition file on a pool thread and publishes it from the model's own
 * thread. load copies its inputs into a PreviewRequest, startPending lets one read run at a time,
 * and the finished handler takes a result only if its generation is still the current one. A newer
 * load replaces a request that is still waiting. The read first resolves the path inside the
 * acquisition root, then yields decoded text, a file URL or an error.
 */
#include "review/models/summarytextpreviewmodel.h"

#include "review/models/reviewpaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QStringDecoder>
#include <QThreadPool>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// Limits the raw bytes before decoding, so the text can hold fewer characters.
constexpr qint64 PreviewBytes = 1048576;

// Lower case and without the dot, the form supportsTextName looks up.
const QStringList TextSuffixes = {
    QStringLiteral("json"), QStringLiteral("csv"), QStringLiteral("txt"), QStringLiteral("log"),
    QStringLiteral("har"),  QStringLiteral("xml"), QStringLiteral("eml"), QStringLiteral("js"),
    QStringLiteral("css"),  QStringLiteral("srt"), QStringLiteral("vtt"), QStringLiteral("md")};

// A snapshot taken by load: the background read touches nothing else.
struct PreviewRequest
{
    QString acquisitionRoot;
    QString path;
    QString packetCaptureSummaryPath;
    // The model's generation when load took the snapshot; it tells a current result from an
    // outdated one.
    quint64 generation = 0;
};

bool isDrivePath(const QString &text)
{
    // C:/x matches. Without this test QUrl would take the letter for a URL scheme; on Linux the
    // path is then refused below as relative.
    return text.size() >= 3 && text.at(0).isLetter() && text.at(1) == QLatin1Char(':')
           && text.at(2) == QLatin1Char('/');
}

// A cleaned absolute local path, or empty when the text names none.
QString normalizeLocalPath(const QString &text)
{
    QString path = text;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!isDrivePath(path)) {
        const QUrl url(path, QUrl::TolerantMode);
        if (!url.scheme().isEmpty()) {
            // A URL of another scheme, or a file URL that names a host, is no local path.
            if (!url.isValid() || !url.isLocalFile() || !url.host().isEmpty())
                return {};
            path = url.toLocalFile();
        }
    }
    // ".." has to be looked for before cleanPath resolves it away: /a/../b is refused, not turned
    // into /b.
    if (QDir::isRelativePath(path) || path.startsWith(QLatin1String("//"))
        || path.split(QLatin1Char('/')).contains(QLatin1String("..")))
        return {};
    return QDir::cleanPath(path);
}

// No link or mount point between the candidate and the root, the root excluded.
bool reachedWithoutCrossing(const QString &candidate, const QString &rootPrefix)
{
    // For root /r and candidate /r/a/f.txt this checks the file, then /r/a, and ends at /r, which
    // lacks the prefix's closing slash. The caller checks the root itself.
    for (QString current = candidate; current.startsWith(rootPrefix);
         current = QFileInfo(current).absolutePath()) {
        if (isLinkOrMountPoint(current))
            return false;
    }
    return true;
}

// The canonical path of an available regular file inside the acquisition, or
// empty.
QString resolveAcquisitionFile(const QString &path, const PreviewRequest &request)
{
    const QString candidate = normalizeLocalPath(path);
    const QString root = normalizeLocalPath(request.acquisitionRoot);
    if (candidate.isEmpty() || root.isEmpty())
        return {};
    const QFileInfo rootInfo(root);
    const QFileInfo candidateInfo(candidate);
    // isFile follows links, so a link to a file passes here and is caught by
    // reachedWithoutCrossing.
    if (!rootInfo.isDir() || isLinkOrMountPoint(root) || !candidateInfo.isFile())
        return {};
    const QString rootPrefix = root + QLatin1Char('/');
    const QString canonicalRoot = rootInfo.canonicalFilePath();
    const QString canonical = candidateInfo.canonicalFilePath();
    // The path must lie below the root both as written and with links resolved. Both canonical
    // forms are needed because a link above the root changes them alike. An empty canonical root
    // has to be refused first, since its prefix would be a bare slash that matches any absolute
    // path.
    if (!candidate.startsWith(rootPrefix) || canonicalRoot.isEmpty()
        || !canonical.startsWith(canonicalRoot + QLatin1Char('/'))
        || !reachedWithoutCrossing(candidate, rootPrefix))
        return {};
    return canonical;
}

bool supportsTextName(const QString &path)
{
    const QString name = path.section(QLatin1Char('/'), -1).section(QLatin1Char('\\'), -1);
    // Only the last suffix counts, in any letter case: a.tar.LOG is looked up as log, and a name
    // without a dot is not text.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot >= 0 && TextSuffixes.contains(name.mid(dot + 1).toLower());
}

// The encoding a byte-order mark names; UTF-8 without one.
QStringConverter::Encoding encodingOf(const QByteArray &bytes)
{
    // The four-byte marks come first because the UTF-32LE mark begins with the UTF-16LE one, FF
    // FE. QByteArrayLiteral keeps their zero bytes, at which a plain C string would end.
    if (bytes.size() > 3) {
        if (bytes.startsWith(QByteArrayLiteral("\x00\x00\xFE\xFF")))
            return QStringConverter::Utf32BE;
        if (bytes.startsWith(QByteArrayLiteral("\xFF\xFE\x00\x00")))
            return QStringConverter::Utf32LE;
    }
    if (bytes.size() > 2 && bytes.startsWith("\xEF\xBB\xBF"))
        return QStringConverter::Utf8;
    if (bytes.size() > 1) {
        if (bytes.startsWith("\xFE\xFF"))
            return QStringConverter::Utf16BE;
        if (bytes.startsWith("\xFF\xFE"))
            return QStringConverter::Utf16LE;
    }
    return QStringConverter::Utf8;
}

void decodeInto(QByteArray bytes, SummaryTextPreviewModel::Result *result)
{
    // The caller reads one byte more than the limit as a probe: 1048576 bytes are a whole file,
    // 1048577 mean that more was there.
    result->truncated = bytes.size() > PreviewBytes;
    if (result->truncated)
        bytes.truncate(PreviewBytes);
    // Stateful: a character cut at the end stays in the decoder, not an error.
    QStringDecoder decoder(encodingOf(bytes));
    QString text = decoder.decode(bytes);
    // The cut can leave the first half of a UTF-16 surrogate pair at the end, which is no
    // character alone.
    if (result->truncated && !text.isEmpty() && text.back().isHighSurrogate())
        text.chop(1);
    if (decoder.hasError())
        result->error = SummaryTextPreviewModel::tr("The selected file could not be decoded as text.");
    else
        result->text = text;
}

SummaryTextPreviewModel::Result readSummaryPreview(const PreviewRequest &request)
{
    SummaryTextPreviewModel::Result result;
    const QString unavailable =
        SummaryTextPreviewModel::tr("The selected file is not an available local file in this "
                                    "acquisition.");
    QString resolved = resolveAcquisitionFile(request.path, request);
    // A packet capture is previewed through its summary file, which must pass the same resolution.
    // If it does not, resolved is empty and the error below applies.
    if (resolved.endsWith(QLatin1String(".pcapng"), Qt::CaseInsensitive))
        resolved = resolveAcquisitionFile(request.packetCaptureSummaryPath, request);
    if (resolved.isEmpty()) {
        result.error = unavailable;
        return result;
    }
    // Decided again on the resolved file: a capture with a .json summary was set to false by load
    // and becomes true here.
    result.textPreview = supportsTextName(resolved);
    // Other kinds are not opened here; the result carries just their encoded URL.
    if (!result.textPreview) {
        result.previewUrl = QUrl::fromLocalFile(resolved).toString(QUrl::FullyEncoded);
        return result;
    }
    QFile file(resolved);
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = SummaryTextPreviewModel::tr("The selected file could not be opened.");
        return result;
    }
    const QByteArray bytes = file.read(PreviewBytes + 1);
    // A short or empty read is no failure by itself, so the file's error state decides.
    if (file.error() != QFileDevice::NoError) {
        result.error = SummaryTextPreviewModel::tr("The selected file could not be read.");
        return result;
    }
    decodeInto(bytes, &result);
    return result;
}

} // namespace

// Stays with the model; the pool thread works on its own PreviewRequest, so these fields need no
// lock.
struct SummaryTextPreviewModel::Private
{
    QString acquisitionRoot;
    QString packetCaptureSummaryPath;
    QString path;
    QString text;
    QString error;
    QString previewUrl;
    // Meaningful only while pendingRequest is true.
    PreviewRequest pending;
    quint64 generation = 0;
    // A read is on the pool, perhaps for a path already dropped; loading speaks for the current
    // path instead.
    bool running = false;
    bool pendingRequest = false;
    bool loading = false;
    bool textPreview = false;
    bool truncated = false;
};

SummaryTextPreviewModel::SummaryTextPreviewModel(QObject *parent)
    : QObject(parent)
    , d(std::make_unique<Private>())
{
}

SummaryTextPreviewModel::~SummaryTextPreviewModel() = default;

void SummaryTextPreviewModel::setAcquisitionRoot(const QString &acquisitionRoot,
                                                 const QString &packetCaptureSummaryPath)
{
    // Comes first so that a read begun under the old root can no longer publish its result.
    clearState();
    d->acquisitionRoot = acquisitionRoot;
    d->packetCaptureSummaryPath = packetCaptureSummaryPath;
    emit acquisitionRootChanged();
}

void SummaryTextPreviewModel::load(const QString &path)
{
    // Raises the generation before the snapshot below copies it. An empty path therefore amounts
    // to clear.
    clearState();
    if (path.isEmpty())
        return;
    d->path = path;
    d->loading = true;
    d->textPreview = supportsText(path);
    d->pending = {d->acquisitionRoot, path, d->packetCaptureSummaryPath, d->generation};
    d->pendingRequest = true;
    emit stateChanged();
    startPending();
}

void SummaryTextPreviewModel::clear()
{
    clearState();
}

bool SummaryTextPreviewModel::supportsText(const QString &path) const
{
    return supportsTextName(path);
}

// A running read is not interrupted: its result no longer matches.
void SummaryTextPreviewModel::clearState()
{
    // From here on the finished handler rejects the result of a read started earlier.
    ++d->generation;
    d->pendingRequest = false;
    d->path.clear();
    d->text.clear();
    d->error.clear();
    d->previewUrl.clear();
    d->loading = false;
    d->textPreview = false;
    d->truncated = false;
    emit stateChanged();
}

// Called by load and again when a read ends. If A is running while B and then C are loaded, B is
// overwritten in pending, A's result is dropped and C starts next.
void SummaryTextPreviewModel::startPending()
{
    if (d->running || !d->pendingRequest)
        return;
    // A copy, because a later load may overwrite pending while this read runs.
    const PreviewRequest request = d->pending;
    d->running = true;
    d->pendingRequest = false;
    auto *watcher = new QFutureWatcher<Result>(this);
    // Connected before setFuture, so that even a read that ends at once is noticed. With this as
    // context, the handler runs in the model's thread.
    connect(watcher, &QFutureWatcher<Result>::finished, this, [this, watcher, request] {
        const Result result = watcher->result();
        watcher->deleteLater();
        d->running = false;
        if (request.generation == d->generation) {
            d->text = result.text;
            d->error = result.error;
            d->previewUrl = result.previewUrl;
            d->textPreview = result.textPreview;
            d->truncated = result.truncated;
            d->loading = false;
            emit stateChanged();
        }
        // Runs after an outdated result too, or a request that came in during the read would wait
        // until the next load.
        startPending();
    });
    watcher->setFuture(QtConcurrent::run(QThreadPool::globalInstance(), readSummaryPreview,
                                         request));
    // Tells of a read that really starts; a load that has to wait is announced later or, if
    // replaced, not at all.
    emit requestStarted(request.path);
}

QString SummaryTextPreviewModel::text() const
{
    return d->text;
}

QString SummaryTextPreviewModel::error() const
{
    return d->error;
}

QString SummaryTextPreviewModel::path() const
{
    return d->path;
}

QString SummaryTextPreviewModel::previewUrl() const
{
    return d->previewUrl;
}

bool SummaryTextPreviewModel::textPreview() const
{
    return d->textPreview;
}

bool SummaryTextPreviewModel::truncated() const
{
    return d->truncated;
}

bool SummaryTextPreviewModel::loading() const
{
    return d->loading;
}
