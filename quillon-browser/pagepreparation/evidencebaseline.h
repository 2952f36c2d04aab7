#pragma once

#include "foundation/enums.h"

#include <QList>
#include <QPointer>
#include <QString>

class QQuickWebEngineView;

// The recorded state of the captured page or pages when an evidence starts:
// filled by the controller, completed by the baseline preparation, kept by the
// evidence recorder until the evidence is finalised and then shared read-only.
class EvidenceBaseline
{
public:
    // One captured side: "left" or "right", with what the view showed.
    struct SideEntry
    {
        QString side;
        QString url;
        QString title;
        QString userAgent;
        QPointer<QQuickWebEngineView> view;
    };

    QString evidenceId;
    // The acquisition's own target where it has no page: the mobile device or
    // the mail user; it stands for the left URL when no left side is recorded.
    QString targetText;
    qint64 sequence = 0;
    QList<SideEntry> sides;
    Enums::SideTypes captureSide = Enums::SideTypes::NoSide;
    Enums::EvidenceType imageType = Enums::EvidenceType::Screenshot;
    bool consentGated = false;
    bool consentSettled = false;

    // The values recorded for the side "left" or "right"; empty when absent,
    // except the URL of "left", which falls back to the target text.
    QString urlFor(const QString &side) const;
    QString titleFor(const QString &side) const;
    QString userAgentFor(const QString &side) const;

    // The entry of the side; null when none was recorded.
    const SideEntry *entryFor(const QString &side) const;
};
