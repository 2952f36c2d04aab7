#pragma once

#include "capture/preparation/evidencebaseline.h"
#include "capture/social/socialmetadatarules.h"
#include "evidence/recorder/screenshotsavequeue.h"

#include "foundation/enums.h"

#include <QMap>
#include <QSharedPointer>
#include <QString>

#include <functional>
#include <memory>

class DigestedFiles;
class EncodedScreenshot;
class Event;
class PendingFinalization;
struct EvidenceContextTexts;
class EvidenceController;
class MailMessage;
class QImage;
class Storage;

// The evidence recorder of an acquisition: saves each capture as evidence
// (file, summary, chain-of-custody events), keeps the baseline of each
// evidence until it is finalised, and seals finished evidence into its
// package. Held by the controller through a shared pointer; used on the
// controller's thread, except for the finalisations' workers (several at once
// in a mail download), which reach that thread only through
// runOnControllerThread.
class AcquisitionEvidence
{
public:
    // controller may be null (no session: only the rules are selected).
    explicit AcquisitionEvidence(EvidenceController *controller);
    virtual ~AcquisitionEvidence();
    Q_DISABLE_COPY_MOVE(AcquisitionEvidence)

    // Writes the image as PNG evidence of the current evidence id, encoding it
    // on the calling thread.
    virtual bool SaveScreenshot(QImage &image, const QString &url, const QString &splitUrl,
                                const QString &userAgent, const QString &splitUserAgent,
                                const QString &title, const QString &splitTitle,
                                const Enums::EvidenceType &type, const int &index,
                                const bool &finalize);
    // The same save of an image encoded beforehand, on any thread: only the
    // writing of its bytes and their records run here.
    virtual bool SaveEncodedScreenshot(const EncodedScreenshot &encoded, const QString &url,
                                       const QString &splitUrl, const QString &userAgent,
                                       const QString &splitUserAgent, const QString &title,
                                       const QString &splitTitle, const Enums::EvidenceType &type,
                                       const int &index, const bool &finalize);
    // Registers a mail the mail controller has written; always finalises.
    bool SaveMail(const QString &mailPath, const QString &summaryBase, MailMessage *message);
    // The same, but the finalisation runs on while this returns: null when the
    // mail was not registered or its finalisation refused. On the controller's
    // thread; FinishFinalization collects the outcome.
    std::shared_ptr<PendingFinalization> StartSealingMail(const QString &mailPath,
                                                          const QString &summaryBase,
                                                          MailMessage *message);
    // An Exception row of the chain of custody, with the URL it concerns if
    // any: listed at once and stored with the acquisition; false when it was
    // not stored.
    bool RecordException(const QString &description, const QString &url = QString());
    // Register images the mail or mobile window has written; index is not used.
    virtual bool SaveMailScreenshot(const QString &summaryBase, const QString &imagePath,
                                    const Enums::EvidenceType &type, const int &index,
                                    const bool &finalize);
    virtual bool SaveMobileScreenshot(const QString &summaryBase, const QString &imagePath,
                                      const Enums::EvidenceType &type, const int &index,
                                      const bool &finalize);

    // Images handed over to be encoded on the pool and saved in order on the
    // controller's thread (the engine's page-shot images).
    ScreenshotSaveQueue &screenshotSaves();

    // Seals the current evidence into its package, once every image handed over
    // to screenshotSaves() is saved. On the controller's thread only; it keeps
    // serving that thread's events until the work is done.
    virtual bool FinalizeEvidence(const QString &url, const QString &splitUrl,
                                  const QString &userAgent, const QString &splitUserAgent,
                                  const QString &title, const QString &splitTitle,
                                  const Enums::EvidenceType &type);
    // The outcome of a finalisation started here: serves the controller's
    // thread's events until it ends, then logs and shows its failure. On the
    // controller's thread only.
    bool FinishFinalization(PendingFinalization &pending);
    // The event list keeps only the texts of the sealed evidence's rows; its
    // events and their files are deleted (nothing may hold them).
    void ReleaseSealedEvidence(const QString &evidenceId);
    // Writes the hash list of the evidence that storage's session is on; on a
    // worker thread, while nothing changes that session. taken (may be null)
    // receives the digests and CRCs of the files it read, for their archive.
    bool CreateHashList(const Storage &storage, DigestedFiles *taken = nullptr);

    virtual QSharedPointer<const EvidenceBaseline> GetEvidenceBaseline(
        const QString &evidenceId) const;
    // Ignored unless the baseline is prepared; replaces one of the same id.
    virtual void StoreEvidenceBaseline(QSharedPointer<const EvidenceBaseline> baseline);
    virtual void RemoveEvidenceBaseline(const QString &evidenceId);

    // The social-metadata rules selected at construction; status
    // "rules_unavailable" when no package could be loaded.
    virtual SocialMetadataRules socialMetadataRules() const;

protected:
    // With the rules given instead of those of the installed packages.
    AcquisitionEvidence(EvidenceController *controller, SocialMetadataRules rules);

private:
    // The finalisation's stages use the private operations and the session.
    friend class FinalizationRun;

    // Snapshots the controller and starts the finalisation of its current
    // evidence on the pool; null when refused. On the controller's thread.
    std::shared_ptr<PendingFinalization> StartFinalization(const EvidenceContextTexts &texts,
                                                           const Enums::EvidenceType &type);
    void releaseBaseline(const PendingFinalization &pending);
    // Runs work on the controller's thread and waits for it; at once when
    // already there.
    bool runOnControllerThread(std::function<void()> work) const;
    // Persists the event (on the controller's thread); false when it was not.
    bool addToChainOfCustody(Event *event, const bool &addHistory) const;
    // The progress text of the controller, through its thread.
    void setBusyText(const QString &text) const;

    EvidenceController *m_controller = nullptr;
    SocialMetadataRules m_socialMetadataRules;
    QMap<QString, QSharedPointer<const EvidenceBaseline>> m_baselines;
    ScreenshotSaveQueue m_screenshotSaves;
};
