/*
 * Collects what a finished capture can still yield: the page's closing MHTML, its image responses
 * and its downloaded videos. What belongs to the controller is reached through
 * runOnControllerThread, and the results come back in captured local variables. A request for
 * MHTML that cannot be made only leaves a warning, whereas images or videos that cannot be secured
 * stop the finalization and return false. A stopped capture skips images and videos and still
 * counts as success.
 */
#include "pagecollectionstages.h"

#include "evidence/recorder/evidencecontroller.h"
#include "evidence/recorder/finalizationrun.h"

#include "custody/chain/eventhandover.h"
#include "evidence/downloadsummaries/downloadsummary.h"
#include "evidence/downloadsummaries/timestampstem.h"
#include "evidence/output/evidenceoutputchecks.h"
#include "evidence/videoresults/ytdlpoutput.h"
#include "process/startup/configuration.h"

#include "capture/vevovovir.h"
#include "database/event.h"
#include "database/evidencefile.h"
#include "foundation/filesystemutil.h"
#include "session/fileinfo.h"
#include "session/sessioninfo.h"
#include "session/storage.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>
#include <QSet>

#include <memory>

namespace {

// The free functions here have no class to give a translation context, so all their texts share
// this fixed one.
QString tr(const char *text)
{
    return QCoreApplication::translate("AcquisitionEvidence", text);
}

const QString ImageFilesLabel = QStringLiteral("image resource files");

// Only these types get the closing MHTML request; a new auto-scroll type has to be added here to
// get one.
bool isMhtmlCapture(Enums::EvidenceType type)
{
    return type == Enums::EvidenceType::AutoScrollPageSource
           || type == Enums::EvidenceType::AutoScrollPageshot
           || type == Enums::EvidenceType::AutoScrollPageSourcePageshot;
}

// The interceptor's images as they are now; later responses are not taken.
bool takeImageResources(const FinalizationRun &run, QList<ImageResource> *images)
{
    // The list stays empty and the result is true, so the caller saves nothing and goes on.
    if (run.context().captureStopped)
        return true;
    // The list is copied on the controller's thread, so it is not read here while responses are
    // still being added. False means the call was not carried out, not that there were no images.
    return run.runOnControllerThread([&run, images] {
        *images = run.controller()->imageResources();
    });
}

// Each distinct URL text once, in list order; the comparison keeps letter case.
QList<ImageResource> distinctByUrl(const QList<ImageResource> &images)
{
    QSet<QString> seen;
    QList<ImageResource> distinct;
    // The first response for a URL wins. From a.png, b.png, a.png the first two are kept and the
    // third is dropped, even if its body differs. Images with an empty URL count as the same one.
    for (const ImageResource &image : images) {
        const QString text = image.url.toString();
        if (seen.contains(text))
            continue;
        seen.insert(text);
        distinct.append(image);
    }
    return distinct;
}

// The video folder of the run's evidence, which the controller imports while
// the run holds its session.
QString videoFolder(const FinalizationRun &run)
{
    return run.storage()->EvidenceRootDirectory() + QLatin1Char('/') + run.context().evidenceId
           + QStringLiteral("/video");
}

QString imageFolder(const FinalizationRun &run)
{
    // The storage is asked for the path of such a file, and only its directory is used; the file
    // names are made in saveImage.
    return QFileInfo(run.storage()->EvidencePath(
                         0, Enums::EvidenceType::FileDownloadAsPartOfEvidence, QString(),
                         Enums::SideTypes::NoSide, false))
        .absolutePath();
}

// The original name and the stem go into the summary; the image stands
// either way, so a failure is only logged.
void recordImageNaming(const QString &summaryPath, const QString &originalName,
                       const QString &stem)
{
    QString error;
    if (!updateDownloadSummary(summaryPath, originalName, stem, &error, false))
        qWarning().noquote() << "Image resource naming metadata was not saved; preserving the "
                                "payload and existing summary:"
                             << summaryPath << error;
}

// The order is fixed: payload, summary, the check of both, then the naming data, which needs an
// existing summary, and last the event. So no event is created for an image whose files are
// missing.
bool saveImage(FinalizationRun &run, const QString &folder, const ImageResource &image)
{
    // A URL path that ends in a slash has no file name, so such an image is called "image".
    QString originalName = image.url.fileName(QUrl::FullyDecoded);
    if (originalName.isEmpty())
        originalName = QStringLiteral("image");
    // Taken anew for each image, after the previous one was written, so that images with the same
    // original name stay apart in the folder.
    const QString stem = nextUniqueTimestampStem(folder);
    const QString path = folder + QLatin1Char('/') + timestampedFileName(stem, originalName);
    FileSystemUtil::writeToBinFile(path, image.body);
    // Owned here until release() hands it to the event, so the early return below frees it.
    auto file = std::make_unique<EvidenceFile>(
        path, run.storage()->AcquisitionDirecotry(),
        Enums::EvidenceType::FileDownloadAsPartOfEvidence, run.context().evidenceId);
    const QString summaryPath = file->fileInfo()->saveSummaryJson(
        path, QString(), run.session().data(), true, image.url.toString(),
        image.url.host(QUrl::FullyDecoded), image.mimeType, QString(),
        run.configuration()->isMobile);
    // Both are checked, so that both are logged when missing.
    const bool imageWritten = requireCreatedEvidenceFile(path, QStringLiteral("image resource"));
    const bool summaryWritten =
        requireCreatedEvidenceFile(summaryPath, QStringLiteral("image resource summary"));
    if (!imageWritten || !summaryWritten) {
        run.stopFinalization(ImageFilesLabel);
        return false;
    }
    recordImageNaming(summaryPath, originalName, stem);
    Event *event = run.newEvent(tr("Image Resource Saved"), file.release(),
                                Enums::EvidenceType::FileDownloadAsPartOfEvidence);
    return run.persistFinalizationEvent(moveEventToModelThread(run.eventModel(), event),
                                        QStringLiteral("image resource"));
}

} // namespace

void requestPageMhtml(FinalizationRun &run)
{
    if (!isMhtmlCapture(run.context().type) || !run.context().endedNormally)
        return;
    qDebug() << "finalize takeMSHTML";
    run.setBusyText(tr("MSHTML..."));
    bool held = true;
    const bool dispatched = run.runOnControllerThread([&run, &held] {
        // The controller names the save after its current evidence.
        held = run.holdsControllerSession();
        Vevovovir *engine = run.controller()->vevovovir();
        if (held && engine)
            engine->takeMSHTML(engine->getWebView(), Enums::MSHTMLRequestTypes::End);
    });
    if (!dispatched)
        qWarning() << "The page MHTML request could not be handed to the controller";
    else if (!held)
        qWarning().noquote() << "The final page MHTML of" << run.context().evidenceId
                             << "is not requested: a newer capture holds the session";
}

bool saveImageResources(FinalizationRun &run)
{
    run.setBusyText(tr("Dump\nImages..."));
    QList<ImageResource> images;
    if (!takeImageResources(run, &images)) {
        // Without the list the images would be left out unnoticed.
        run.stopFinalization(ImageFilesLabel);
        return false;
    }
    images = distinctByUrl(images);
    // The storage is asked for a folder only when there is an image to put into it.
    const QString folder = images.isEmpty() ? QString() : imageFolder(run);
    for (const ImageResource &image : std::as_const(images)) {
        // The first failure ends the loop; images saved before it stay where they are, with their
        // events.
        if (!saveImage(run, folder, image))
            return false;
    }
    run.logStageTime(QStringLiteral("Dump Images Time "));
    return true;
}

bool collectDownloadedVideos(FinalizationRun &run)
{
    if (run.context().captureStopped || !run.configuration()->dumpVideo)
        return true;
    run.setBusyText(tr("Dump\nVideo/..."));
    // Digested here so that the controller's thread does not read the videos;
    // a file changed since is read again there.
    const DigestedFiles digested =
        DigestedFiles::ofFiles(ytDlpOutputCandidates(videoFolder(run)));
    bool held = true;
    bool imported = false;
    // The lambda writes to held and imported by reference, so both are read only after the call
    // has returned.
    const bool dispatched = run.runOnControllerThread([&run, &held, &imported, &digested] {
        // The controller imports the video folder of its current evidence.
        held = run.holdsControllerSession();
        // The import is not started when the session is lost, which leaves imported false as well.
        imported = held && run.controller()->importDownloadedVideos(digested);
    });
    // Must come before the general check below: a lost session also leaves imported false and
    // would otherwise be reported as an ordinary video failure.
    if (dispatched && !held) {
        run.fail(QStringLiteral("Evidence finalization stopped because a newer capture took the "
                                "session over before the downloaded videos were recorded. "
                                "Existing evidence artifacts were preserved."),
                 tr("Video import failed. Existing evidence artifacts were preserved."));
        return false;
    }
    if (!dispatched || !imported) {
        run.stopFinalization(QStringLiteral("downloaded video"));
        return false;
    }
    return true;
}
