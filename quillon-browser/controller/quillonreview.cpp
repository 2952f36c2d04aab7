// The review session's services: file addressing and previews for the review
// window, the application HAR load, the video duration probe and the three
// save operations.
#include "controller/quillon.h"
#include "controller/review/acquisitionreview.h"
#include "controller/review/reviewdialogs.h"
#include "controller/review/reviewvideodurationprobe.h"
#include "controller/review/securearchiveexport.h"

#include "evidence/downloadsummaries/downloadedfiledisplayname.h"
#include "traffic/har/harreviewmodel.h"
#include "foundation/pathidentity.h"
#include "review/files/reviewlocalpath.h"
#include "review/files/reviewpreviewfile.h"
#include "review/files/savefilename.h"
#include "review/files/streamedcopy.h"

#include "database/acquisitiondatabase.h"
#include "database/requestresponse.h"
#include "session/fileinfo.h"
#include "session/sessioninfo.h"
#include "session/storage.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

namespace {

// Serves the review window: it turns stored paths into names and URLs, fills the HAR model, and
// copies evidence out to a place the user picks. saveFileAs, saveRR and saveHarRawResponse follow
// one path: check the source, sanitise a proposed name, ask for a target, stop silently when the
// answer is empty, then write and show a message on failure. The review's own objects are reached
// through m_review, while session, storage and database come from m_services and are tested for
// null where they may be absent.
const QString ResponseBodyFallback = QStringLiteral("response-body.bin");

// Only the proposal a save dialog opens with. The name is joined as it stands, so callers pass it
// through sanitizeSaveFileName first; a separator left in it would change the folder.
QString documentsPath(const QString &name)
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QLatin1Char('/')
           + name;
}

} // namespace

QString Quillon::reviewFileUrl(QString file) const
{
    return reviewLocalFileUrl(file);
}

// Goes through the same two calls as saveFileAs, so the name shown and the name proposed on saving
// start from the same text.
QString Quillon::reviewFileDisplayName(QString filePath) const
{
    return downloadedFileDisplayName(reviewLocalPath(filePath), QString());
}

// The string is tested as a plain path, without the reviewLocalPath step used elsewhere here. A
// folder counts as existing too.
bool Quillon::fileExist(QString file)
{
    return QFileInfo::exists(file);
}

QString Quillon::fixFileForWebEngine(QString file)
{
    // Without a storage both helper paths stay empty and the lookup still runs; it then has only
    // the file and the acquisition path to work with.
    const QString temporary = m_services.storage() ? m_services.storage()->TempDirectory()
                                                   : QString();
    const QString summary = m_services.storage()
                                ? m_services.storage()->ArtifactsNetworkTSharkPCAPNGFile()
                                      + FileInfo::SummarySuffix
                                : QString();
    QString error;
    const QString url = reviewFileUrlForWebEngine(file, m_review.review().acquisitionPath(),
                                                  temporary, summary, &error);
    // An empty input yields an empty URL without a warning, since nothing was asked for; only a
    // real path that cannot be shown is logged.
    if (url.isEmpty() && !file.isEmpty())
        qWarning() << "Review file preview unavailable" << file << error;
    return url;
}

// The HTML form of a stored mail lies beside it under the same name.
QString Quillon::mailForWebEngine(QString path, bool html)
{
    // With html set, "/mails/3.eml" becomes "/mails/3.html"; the match is case-sensitive, and a
    // path without ".eml" is left as it is.
    if (html)
        path.replace(QStringLiteral(".eml"), QStringLiteral(".html"));
    const QString folder = m_services.storage() ? m_services.storage()->AcquisitionDirecotry()
                                                : QString();
    // Folder and path are joined without a separator, so one of them has to bring it. Full
    // encoding turns a "#" in a file name into "%23"; otherwise it would be read as the start of a
    // fragment.
    return QUrl::fromLocalFile(folder + path).toString(QUrl::FullyEncoded);
}

// May be called repeatedly: it brings the model in line with the latest HAR and does nothing when
// the two already agree.
void Quillon::loadApplicationNetworkHarForReview()
{
    if (!m_services.session() || !m_services.session()->isAcquisitionReview())
        return;
    HarReviewModel *har = m_review.review().harModel();
    if (!applicationNetworkHarAvailable()) {
        // Clears only a model that holds or is fetching something, so repeated calls without a HAR
        // do not reset an empty one.
        if (har->loading() || har->loaded() || !har->sourcePath().isEmpty())
            har->clear();
        return;
    }
    const QString path = m_services.storage()->LatestApplicationHar();
    // Both sides are compared as absolute paths. A load that failed is neither loading nor loaded,
    // so the next call tries the same file again.
    if (har->sourcePath() == QFileInfo(path).absoluteFilePath()
        && (har->loading() || har->loaded()))
        return;
    har->load(path);
}

void Quillon::probeReviewVideoDuration(QString sourceUrl)
{
    m_review.durationProbe().probe(sourceUrl);
}

void Quillon::saveFileAs(QString path)
{
    const QString source = reviewLocalPath(path);
    if (source.isEmpty())
        return;
    // The file's own name on disk is the fallback when the display name leaves nothing usable.
    const QString name = sanitizeSaveFileName(downloadedFileDisplayName(source, QString()),
                                              QFileInfo(source).fileName());
    const QString target = m_review.dialogs().askSavePath(tr("Select Path"), documentsPath(name));
    // Picking the source itself is treated like a cancelled dialog: the file is already there and
    // is not written onto itself.
    if (target.isEmpty() || isSameFile(source, target))
        return;
    StreamedCopy copy(source, target);
    // There is no default branch, so a compiler that checks enum switches can point out a new
    // outcome. Source and target failures get different messages to tell the user which side to
    // look at.
    switch (copy.run()) {
    case StreamedCopy::Outcome::Copied:
        return;
    case StreamedCopy::Outcome::SourceUnopened:
    case StreamedCopy::Outcome::ReadFailed:
        showMessage(tr("Unable to read the selected file: %1").arg(copy.errorString()));
        return;
    case StreamedCopy::Outcome::TargetUnopened:
    case StreamedCopy::Outcome::WriteFailed:
    case StreamedCopy::Outcome::CommitFailed:
        showMessage(tr("Unable to save the selected file: %1").arg(copy.errorString()));
        return;
    }
}

bool Quillon::canDownloadUnencrypted(QString path) const
{
    return m_review.secureExport().canExport(path, m_review.review().acquisitionPath());
}

void Quillon::saveUnencryptedFileAs(QString path, QString password)
{
    m_review.secureExport().start(path, password, m_review.review().acquisitionPath());
}

// The proposal comes from a captured URL: sanitised like any outside name,
// so that a decoded "/" or ".." cannot move it out of the documents folder.
void Quillon::saveRR(int index)
{
    const RequestResponse *record = m_review.review().requestResponse(index);
    // A negative row id means there is no database row from which the body could be exported.
    if (!record || record->rowId < 0 || !m_services.database()) {
        showMessage(tr("The selected response body is not available for download."));
        return;
    }
    // A URL ending in "/" has no file name and gives an empty string here, which is what the
    // fallback is for.
    const QString decoded = record->requestUrl().fileName(QUrl::FullyDecoded).trimmed();
    const QString name = sanitizeSaveFileName(decoded, ResponseBodyFallback);
    const QString target = m_review.dialogs().askSavePath(tr("Select Path"), documentsPath(name));
    if (target.isEmpty())
        return;
    const RequestResponseBodyStore::Result result =
        m_services.database()->exportLinkedRequestResponseBody(
            record->rowId, RequestResponseBodyStore::Direction::Response, target);
    if (result.code != RequestResponseBodyStore::ErrorCode::Ok)
        showMessage(tr("Unable to save the response body: %1").arg(result.message));
}

void Quillon::saveHarRawResponse(int visibleRow)
{
    HarReviewModel *har = m_review.review().harModel();
    if (!har->rawResponseDownloadAvailable()) {
        showMessage(tr("The selected HAR response body is not available for download."));
        return;
    }
    const bool prefix = har->rawResponseCaptureTruncated();
    // Asked before the save dialog, so that the user knows the body is incomplete before choosing
    // a place for it.
    if (prefix && !confirmPartialHarResponse())
        return;
    // The suggestion comes from a captured URL as well.
    const QString name =
        sanitizeSaveFileName(har->rawResponseSuggestedFileName().trimmed(), ResponseBodyFallback);
    const QString caption = prefix ? tr("Save captured response prefix") : tr("Save raw response");
    const QString target = m_review.dialogs().askSavePath(caption, documentsPath(name));
    if (target.isEmpty())
        return;
    QString error;
    // The model's own error text wins; the general sentence covers a failure that came without
    // one.
    if (!har->saveRawResponse(visibleRow, target, &error))
        showMessage(error.isEmpty() ? tr("The HAR response body could not be saved.") : error);
}

bool Quillon::confirmPartialHarResponse()
{
    const HarReviewModel *har = m_review.review().harModel();
    QString text = tr("This HAR contains only the captured prefix of the response body. The "
                      "complete original response cannot be recovered from this HAR.");
    // The byte count appears only when it is positive; at zero or below the line is left out
    // instead of stating a meaningless number.
    if (const qint64 omitted = har->rawResponseOmittedBytes(); omitted > 0)
        text += tr("\n\nMissing bytes: %1").arg(omitted);
    if (const QString reason = har->rawResponseTruncationReason(); !reason.isEmpty())
        text += tr("\nReason: %1").arg(reason);
    return m_review.dialogs().confirmSave(tr("Partial HAR response"), text);
}
