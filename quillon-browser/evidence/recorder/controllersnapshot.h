#pragma once

#include "capture/preparation/evidencebaseline.h"

#include "foundation/enums.h"

#include <QSharedPointer>
#include <QString>
#include <QStringList>

#include <optional>

class AcquisitionEvidence;
class EvidenceController;

// The controller's state a finalisation starts from, read together on the
// controller's thread before anything else happens.
struct ControllerSnapshot
{
    QString endStatusText;
    bool endedNormally = true;
    bool captureStopped = false;
    bool pageShotCancelled = false;
    Enums::SideTypes captureSide = Enums::SideTypes::NoSide;
    QString comment; // trimmed
    // Absent when the session reviews an acquisition.
    std::optional<QString> investigator;
    QString evidenceId;
    QSharedPointer<const EvidenceBaseline> baseline;
    // The baseline's "right" entry still points at the engine's right view.
    bool rightViewBound = false;
    // Neither mail, screen capture nor mobile.
    bool webAcquisition = true;
    // Images of the page not shown where the page shots grabbed them.
    QStringList imagesNotShown{};
};

// On the controller's thread only. A session without a capture engine reads
// as a capture that ended normally on no side.
ControllerSnapshot takeControllerSnapshot(EvidenceController &controller,
                                          const AcquisitionEvidence &evidence);

// Neither mail, screen capture nor mobile.
bool isWebAcquisition(const EvidenceController &controller);
