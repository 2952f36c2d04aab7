#pragma once

#include "evidence/recorder/imageresource.h"

#include "foundation/digestedfiles.h"

#include <QList>
#include <QSharedPointer>
#include <QString>

class AcquisitionDatabase;
class ChainOfCustody;
class Configuration;
class EventModel;
class QObject;
class SessionInfo;
class Storage;
class Telemetry;
class Vevovovir;

// What the evidence recorder needs of the acquisition controller. The
// controller implements it; the recorder sits below the controller and must
// not include it.
class EvidenceController
{
public:
    // The controller object: the anchor of the controller's thread and the
    // receiver of the work handed to it.
    virtual QObject *controllerObject() = 0;
    virtual QSharedPointer<Storage> storage() const = 0;
    virtual QSharedPointer<SessionInfo> session() const = 0;
    virtual QSharedPointer<Configuration> configuration() const = 0;
    // Null when the session records no chain of custody.
    virtual ChainOfCustody *chainOfCustody() const = 0;
    // The acquisition database; used on the controller's thread only.
    virtual QSharedPointer<AcquisitionDatabase> acquisitionDatabase() const = 0;
    virtual EventModel *eventModel() const = 0;
    virtual Vevovovir *vevovovir() const = 0;
    // Null when no telemetry is sent.
    virtual Telemetry *telemetry() const = 0;
    virtual QString evidenceComment() const = 0;
    // Assigns the progress text and always announces it.
    virtual void setBusyText(const QString &text) = 0;
    // A modal message to the investigator.
    virtual void showMessage(QString message) = 0;
    // The image responses kept for the evidence image dump, copied at the
    // call: later responses are not in it. Empty without an interceptor.
    virtual QList<ImageResource> imageResources() const = 0;
    // Turns the files of the session's video folder into evidence, none
    // required; false when a downloaded video could not be packaged. The files
    // digested ahead (on the finalisation's thread) are not read again.
    virtual bool importDownloadedVideos(const DigestedFiles &digested) = 0;

protected:
    ~EvidenceController() = default;
};
