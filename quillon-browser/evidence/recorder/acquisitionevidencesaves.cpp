/*
 * Saves captures as evidence: screenshots written here from their encoded bytes, and mails, mail
 * screenshots and mobile screenshots whose file already exists. Each save describes its capture in
 * a CaptureRegistration, and registerCapture turns it into two evidence files, the capture and its
 * JSON summary, each listed as an event and then persisted by the recorder passed in. A failure
 * ends the save with false or null, except that of the A4 PDF, which is just logged. Finalisation
 * comes after registration: on request for the screenshots, and as a fixed part of the work for a
 * mail.
 */
#include "acquisitionevidence.h"
#include "encodedscreenshot.h"

#include "evidence/recorder/evidencecontexttexts.h"
#include "evidence/recorder/evidencecontroller.h"
#include "evidence/recorder/pendingfinalization.h"

#include "custody/chain/eventhandover.h"
#include "evidence/output/evidenceoutputchecks.h"
#include "evidence/output/newevidencefile.h"
#include "evidence/mailmessage/mailmessage.h"
#include "process/startup/configuration.h"

#include "capture/vevovovir.h"
#include "database/event.h"
#include "database/evidencefile.h"
#include "session/fileinfo.h"
#include "session/sessioninfo.h"
#include "session/storage.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>

#include <functional>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("AcquisitionEvidence", text);
}

// What one save registers; the four saves differ only in these.
struct CaptureRegistration
{
    QString path;
    QString summaryBase;
    Enums::EvidenceType fileType = Enums::EvidenceType::Unknown;
    // Null: the file becomes its event's and goes with it.
    QObject *fileParent = nullptr;
    // The mail's summary belongs to the mail's FileInfo, the others to the
    // controller.
    bool summaryUnderFileInfo = false;
    Enums::EventType eventType = Enums::EventType::System;
    QString description;
    EvidenceContextTexts context;
    // The summary's URL (or device identifier) and whether the first event's
    // domain goes with it.
    QString summaryUrl;
    bool summaryDomainFromEvent = false;
    bool mobile = true;
    QString summaryLabel;
};

// Persists an event; false when the chain of custody did not store it.
using EventRecorder = std::function<bool(Event *)>;

// Lists and persists the event of a file; domain receives what the event
// derived from its URL.
bool recordFileEvent(EvidenceController *controller, EvidenceFile *file,
                     const CaptureRegistration &capture, Enums::EventType type,
                     const QString &description, const EventRecorder &record,
                     QString *domain = nullptr)
{
    const EvidenceContextTexts &texts = capture.context;
    auto *event = new Event(type, description, texts.url, texts.splitUrl, texts.userAgent,
                            texts.splitUserAgent, texts.title, texts.splitTitle, file,
                            controller->session()->evidenceType());
    if (domain)
        *domain = event->domain;
    // Listing comes before persisting, and an event the list refuses does not reach the recorder.
    if (!moveEventToModelThread(controller->eventModel(), event)) {
        qCritical() << "AcquisitionEvidence refused to add a null event";
        return false;
    }
    return record(event);
}

// The captured file and its summary, each registered with its event.
bool registerCapture(EvidenceController *controller, const CaptureRegistration &capture,
                     const EventRecorder &record)
{
    const QSharedPointer<SessionInfo> session = controller->session();
    const QString root = controller->storage()->AcquisitionDirecotry();
    auto *file = new EvidenceFile(capture.path, root, capture.fileType, session->evidenceId(),
                                  capture.fileParent);
    QString domain;
    // The summary waits for this event: it can carry the domain the event derived, and a capture
    // that custody did not store gets no summary.
    if (!recordFileEvent(controller, file, capture, capture.eventType, capture.description,
                         record, &domain))
        return false;
    const QString summaryPath = file->fileInfo()->saveSummaryJson(
        capture.summaryBase, QString(), session.data(), true, capture.summaryUrl,
        capture.summaryDomainFromEvent ? domain : QString(), QString(), QString(),
        capture.mobile);
    // The path is tested before a second evidence file is built on it, so a summary that was not
    // written is not registered.
    if (!requireCreatedEvidenceFile(summaryPath, capture.summaryLabel))
        return false;
    QObject *summaryParent = capture.summaryUnderFileInfo
                                 ? static_cast<QObject *>(file->fileInfo())
                                 : controller->controllerObject();
    auto *summary = new EvidenceFile(summaryPath, root, Enums::EvidenceType::Summary,
                                     session->evidenceId(), summaryParent);
    // The summary's event is a System event even for a mail, and repeats the context texts of the
    // capture.
    return recordFileEvent(controller, summary, capture, Enums::EventType::System,
                           tr("Evidence summary saved (JSON)"), record);
}

// Writes the bytes whole to the device writeNewFile opened.
std::function<bool(QIODevice *)> bytesWriter(const QByteArray &bytes)
{
    // Holds a reference to the bytes, not a copy, so the writer must be used while they live; both
    // callers use it within the expression that makes it. A short write counts as failure: 4096
    // bytes accepted out of 8192 gives false.
    return [&bytes](QIODevice *device) { return device->write(bytes) == bytes.size(); };
}

// The first Screenshot or Regionshot is the baseline image: index 0 with Regionshot gives true,
// index 1 or a Pageshot gives false.
bool isBaselineImage(const Enums::EvidenceType &type, const int &index)
{
    return index == 0
           && (type == Enums::EvidenceType::Screenshot || type == Enums::EvidenceType::Regionshot);
}

// The no-overwrite rule for a screenshot's outputs, before anything is written.
bool screenshotOutputsFree(const QString &pngPath, const QString &pdfPath,
                           const Enums::EvidenceType &type, const int &index)
{
    // Tested apart from the general rule below so that a taken baseline image is logged as such;
    // both paths refuse.
    if (isBaselineImage(type, index) && QFile::exists(pngPath)) {
        qCritical() << "Evidence baseline image already exists; refusing replacement";
        return false;
    }
    // The PDF path counts only for a Screenshot; the other types are refused on the PNG alone.
    QStringList outputs{pngPath};
    if (type == Enums::EvidenceType::Screenshot)
        outputs << pdfPath;
    QString error;
    if (refuseExistingOutputs(outputs, &error))
        return true;
    qCritical().noquote() << error;
    return false;
}

// The A4 page of a screenshot, rendered from its PNG. Not evidence: a failure
// is logged and the screenshot stands.
void writeA4Rendering(const EncodedScreenshot &encoded, const QString &pdfPath)
{
    // This text stands when there is no PDF to write; otherwise writeNewFile can put its own
    // reason in its place.
    QString error = QStringLiteral("the page could not be painted");
    if (encoded.pdf().isEmpty() || !writeNewFile(pdfPath, bytesWriter(encoded.pdf()), &error))
        qCritical().noquote() << "AcquisitionEvidence failed to write the screenshot PDF"
                              << pdfPath << error;
}

Enums::SideTypes captureSide(EvidenceController *controller)
{
    const Vevovovir *engine = controller->vevovovir();
    return engine ? engine->_currentSide : Enums::SideTypes::NoSide;
}

QString screenshotDescription(const Enums::EvidenceType &type)
{
    // A Regionshot shares the ScreenShot text; only a Pageshot has its own.
    return type == Enums::EvidenceType::Pageshot ? tr("PageShot taken (PNG)")
                                                 : tr("ScreenShot taken (PNG)");
}

// A capture of the mail window or the device screen that its controller
// wrote; account is the mail account or the device identifier.
CaptureRegistration imageCapture(const QString &summaryBase, const QString &imagePath,
                                 const Enums::EvidenceType &type, QObject *fileParent,
                                 const QString &account, const QString &label)
{
    CaptureRegistration capture;
    capture.path = imagePath;
    capture.summaryBase = summaryBase;
    capture.fileType = type;
    capture.fileParent = fileParent;
    capture.description = screenshotDescription(type);
    // The account stands in the URL's place, both in the events and in the summary. The domain
    // flag stays false, so the summary gets an empty domain.
    capture.context.url = account;
    capture.summaryUrl = account;
    capture.summaryLabel = label + QStringLiteral(" summary");
    return capture;
}

// The mail's files go with its events, which the event list releases once
// the mail is sealed.
CaptureRegistration mailCapture(const QString &mailPath, const QString &summaryBase,
                                const MailMessage &message)
{
    CaptureRegistration capture;
    capture.path = mailPath;
    capture.summaryBase = summaryBase;
    capture.fileType = Enums::EvidenceType::Mail;
    // With fileParent left null as well, the summary hangs on the mail file's FileInfo and the
    // mail file on its event, so neither is tied to the controller's lifetime.
    capture.summaryUnderFileInfo = true;
    capture.eventType = Enums::EventType::User;
    capture.description = tr("Mail downloaded");
    // A mail has no page, so the browser fields carry its own data: the server id and time as URL,
    // the sender as user agent, the subject as title. The split fields stay empty.
    capture.context.url = tr("Email Server ID: %1 Email Timestamp: %2")
                              .arg(message.id, message.timeText);
    capture.context.userAgent = tr("Sender: %1").arg(message.sender);
    capture.context.title = tr("Email Subject: %1").arg(message.subject);
    capture.summaryLabel = QStringLiteral("mail evidence summary");
    return capture;
}

// A recorder made without a controller (rule selection only) saves nothing.
bool hasSession(const EvidenceController *controller)
{
    if (!controller)
        qCritical() << "AcquisitionEvidence has no acquisition session to save evidence in";
    return controller;
}

bool finalizeCapture(AcquisitionEvidence *evidence, EvidenceController *controller,
                     const EvidenceContextTexts &texts)
{
    // The type passed is the session's, not that of the captured file, so a Screenshot in a
    // session of another type is sealed under the session's type.
    return evidence->FinalizeEvidence(texts.url, texts.splitUrl, texts.userAgent,
                                      texts.splitUserAgent, texts.title, texts.splitTitle,
                                      controller->session()->evidenceType());
}

// Registers the capture and, when asked, finalises its evidence.
bool saveCapture(AcquisitionEvidence *evidence, EvidenceController *controller,
                 const CaptureRegistration &capture, const EventRecorder &record,
                 const bool finalize)
{
    // Finalisation is reached only after both events are stored. With finalize false the result is
    // that of the registration.
    return registerCapture(controller, capture, record)
           && (!finalize || finalizeCapture(evidence, controller, capture.context));
}

} // namespace

bool AcquisitionEvidence::SaveScreenshot(QImage &image, const QString &url,
                                         const QString &splitUrl, const QString &userAgent,
                                         const QString &splitUserAgent, const QString &title,
                                         const QString &splitTitle,
                                         const Enums::EvidenceType &type, const int &index,
                                         const bool &finalize)
{
    return SaveEncodedScreenshot(EncodedScreenshot::encode(image, type), url, splitUrl, userAgent,
                                 splitUserAgent, title, splitTitle, type, index, finalize);
}

// The PNG is written first, then registered with its summary, then comes the A4 page, then
// finalisation if asked. A failed registration leaves the PNG on disk: nothing here removes it.
bool AcquisitionEvidence::SaveEncodedScreenshot(const EncodedScreenshot &encoded,
                                                const QString &url, const QString &splitUrl,
                                                const QString &userAgent,
                                                const QString &splitUserAgent,
                                                const QString &title, const QString &splitTitle,
                                                const Enums::EvidenceType &type, const int &index,
                                                const bool &finalize)
{
    if (!hasSession(m_controller))
        return false;
    const QString evidencePath = m_controller->storage()->EvidencePath(
        index, type, QString(), captureSide(m_controller), false);
    // A base path ending in "shot" gives "shot.png" and "shot.png.pdf"; the summary is built on
    // the base path without a suffix.
    const QString pngPath = evidencePath + QStringLiteral(".png");
    const QString pdfPath = pngPath + QStringLiteral(".pdf");
    if (!screenshotOutputsFree(pngPath, pdfPath, type, index))
        return false;
    QString error = QStringLiteral("the image could not be encoded");
    if (!encoded.hasPng() || !writeNewFile(pngPath, bytesWriter(encoded.png()), &error)) {
        qCritical().noquote() << "AcquisitionEvidence failed to save screenshot" << pngPath
                              << error;
        return false;
    }
    CaptureRegistration capture;
    capture.path = pngPath;
    capture.summaryBase = evidencePath;
    capture.fileType = type;
    capture.fileParent = m_controller->controllerObject();
    capture.description = screenshotDescription(type);
    capture.context = {url, splitUrl, userAgent, splitUserAgent, title, splitTitle};
    capture.summaryUrl = url;
    // The other saves put an account or nothing in the summary's URL; here it is the page's URL,
    // so the event's domain goes with it.
    capture.summaryDomainFromEvent = true;
    capture.mobile = m_controller->configuration()->isMobile;
    capture.summaryLabel = QStringLiteral("screenshot summary");
    const auto record = [this](Event *event) { return addToChainOfCustody(event, false); };
    if (!registerCapture(m_controller, capture, record))
        return false;
    // Comes after registration, so a capture that custody refused gets no PDF, and before
    // finalisation. Its outcome does not enter the result.
    if (encoded.wantsPdf())
        writeA4Rendering(encoded, pdfPath);
    return !finalize || finalizeCapture(this, m_controller, capture.context);
}

bool AcquisitionEvidence::SaveMail(const QString &mailPath, const QString &summaryBase,
                                   MailMessage *message)
{
    // Starts the sealing and waits for it in one call; a null pending means that no task was
    // started and gives false.
    const std::shared_ptr<PendingFinalization> pending =
        StartSealingMail(mailPath, summaryBase, message);
    return pending && FinishFinalization(*pending);
}

// Checks, registers and starts the sealing without waiting for the end. Null means that no task is
// running; otherwise the caller must hand the result to FinishFinalization, which waits and
// reports the outcome.
std::shared_ptr<PendingFinalization> AcquisitionEvidence::StartSealingMail(
    const QString &mailPath, const QString &summaryBase, MailMessage *message)
{
    if (!hasSession(m_controller))
        return nullptr;
    if (!message) {
        qCritical() << "AcquisitionEvidence cannot save a mail without its message";
        return nullptr;
    }
    if (!requireCreatedEvidenceFile(mailPath, QStringLiteral("mail evidence")))
        return nullptr;
    const CaptureRegistration capture = mailCapture(mailPath, summaryBase, *message);
    if (!registerCapture(m_controller, capture,
                         [this](Event *event) { return addToChainOfCustody(event, false); }))
        return nullptr;
    // These texts are used when the snapshot holds no baseline; with one, the baseline's texts
    // replace them.
    return StartFinalization(capture.context, m_controller->session()->evidenceType());
}

bool AcquisitionEvidence::SaveMailScreenshot(const QString &summaryBase, const QString &imagePath,
                                             const Enums::EvidenceType &type, const int &,
                                             const bool &finalize)
{
    const QString label = QStringLiteral("mail screenshot");
    if (!hasSession(m_controller) || !requireCreatedEvidenceFile(imagePath, label))
        return false;
    // The null parent leaves the image to its event, while the summary goes to the controller; the
    // unnamed index plays no part here.
    const CaptureRegistration capture = imageCapture(
        summaryBase, imagePath, type, nullptr, m_controller->configuration()->mailUser, label);
    return saveCapture(
        this, m_controller, capture,
        [this](Event *event) { return addToChainOfCustody(event, false); }, finalize);
}

bool AcquisitionEvidence::SaveMobileScreenshot(const QString &summaryBase,
                                               const QString &imagePath,
                                               const Enums::EvidenceType &type, const int &,
                                               const bool &finalize)
{
    const QString label = QStringLiteral("mobile screenshot");
    if (!hasSession(m_controller) || !requireCreatedEvidenceFile(imagePath, label))
        return false;
    // Unlike a mail screenshot, the image is parented to the controller's object, so it does not
    // go with its event.
    const CaptureRegistration capture =
        imageCapture(summaryBase, imagePath, type, m_controller->controllerObject(),
                     m_controller->configuration()->mobileDevice, label);
    return saveCapture(
        this, m_controller, capture,
        [this](Event *event) { return addToChainOfCustody(event, false); }, finalize);
}
