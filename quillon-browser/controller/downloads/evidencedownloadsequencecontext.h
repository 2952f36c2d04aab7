#pragma once

#include "foundation/enums.h"

#include <QSharedPointer>
#include <QString>

class EvidenceBaseline;
class EvidenceFile;

// What the downloads of a running evidence need of the session's controller
// beyond the services of EvidenceController. The controller implements it;
// the sequence never reaches into the controller.
class EvidenceDownloadSequenceContext
{
public:
    // The stored baseline of the session's evidence; null without one.
    virtual QSharedPointer<const EvidenceBaseline> currentEvidenceBaseline() const = 0;
    virtual bool isBaselineCurrent(const EvidenceBaseline &baseline) const = 0;

    virtual void setIsScreenshot(bool value) = 0;
    virtual void setIsBusy(bool value) = 0;
    virtual void closePageShotProgress() = 0;
    // Gives the window back after a capture that failed.
    virtual void releaseCapture() = 0;

    // The file is there and not empty; logs under label when not.
    virtual bool verifyWrittenFile(const QString &path, const QString &label) const = 0;
    // The event of a file of the running evidence with the page of its side;
    // the file once its event is added, else null. domain, when given, takes
    // the page's domain.
    virtual EvidenceFile *recordSideFile(const QString &path, Enums::EvidenceType type,
                                         const QString &description, const QString &url,
                                         bool split, QString *domain) = 0;

protected:
    ~EvidenceDownloadSequenceContext() = default;
};
