#pragma once

#include "quillonfixture.h"

#include "evidence/recorder/acquisitionevidence.h"

#include "controller/quillon.h"
#include "session/sessioninfo.h"

#include "foundation/enums.h"

#include <QString>

#include <memory>
#include <utility>

// Opens the fixture's session on one evidence of that id and type, and gives
// its controller with an evidence recorder of its own. The fixture must be
// valid.
inline std::pair<Quillon *, std::unique_ptr<AcquisitionEvidence>>
openEvidenceSession(QuillonFixture &fixture, const QString &evidenceId, Enums::EvidenceType type)
{
    Quillon *controller = fixture.open();
    fixture.session()->setEvidenceId(evidenceId);
    fixture.session()->setEvidenceType(type);
    return {controller, std::make_unique<AcquisitionEvidence>(controller)};
}
