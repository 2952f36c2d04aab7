#pragma once

#include "evidence/recorder/evidencecontexttexts.h"

#include "capture/preparation/evidencebaseline.h"

#include "foundation/enums.h"

#include <QSharedPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class AcquisitionEvidence;

// What one finalisation task works from, copied into the task. ok, errorText
// and userMessage live in the caller's frame; only the task writes them while
// it runs.
struct FinalizationContext
{
    bool &ok;
    QString &errorText;
    QString &userMessage; // shown to the investigator when not empty
    AcquisitionEvidence *evidence = nullptr;
    Enums::EvidenceType type = Enums::EvidenceType::Unknown;
    QString endStatusText;
    bool endedNormally = false;
    bool captureStopped = false;
    EvidenceContextTexts texts;
    int captureSide = 0; // Enums::SideTypes
    bool dualRepeatOnRight = false;
    QSharedPointer<const EvidenceBaseline> baseline;
    QString evidenceId;
    QString comment;
    std::optional<QString> investigator;
    // Of a page shot: the page's images its images do not show.
    QStringList imagesNotShown{};
    // Told, from the task, once the run writes no further chain-of-custody
    // record; may be empty.
    std::function<void()> custodyEnded{};
};
