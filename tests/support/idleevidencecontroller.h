#pragma once

#include "evidence/recorder/evidencecontroller.h"

#include <QObject>

#include <memory>

// A session of the evidence recorder's kind that has nothing: no services,
// no event model, no messages. The controller object is its own and may be
// destroyed first, as a controller that has gone. Tests derive from it and
// answer what the code under test reads.
class IdleEvidenceController : public EvidenceController
{
public:
    virtual ~IdleEvidenceController() = default;

    std::unique_ptr<QObject> anchor = std::make_unique<QObject>();

    QObject *controllerObject() override { return anchor.get(); }
    QSharedPointer<Storage> storage() const override { return {}; }
    QSharedPointer<SessionInfo> session() const override { return {}; }
    QSharedPointer<Configuration> configuration() const override { return {}; }
    ChainOfCustody *chainOfCustody() const override { return nullptr; }
    QSharedPointer<AcquisitionDatabase> acquisitionDatabase() const override { return {}; }
    EventModel *eventModel() const override { return nullptr; }
    Vevovovir *vevovovir() const override { return nullptr; }
    Telemetry *telemetry() const override { return nullptr; }
    QString evidenceComment() const override { return {}; }
    void setBusyText(const QString &) override {}
    void showMessage(QString) override {}
    QList<ImageResource> imageResources() const override { return {}; }
    bool importDownloadedVideos(const DigestedFiles &) override { return true; }
};
