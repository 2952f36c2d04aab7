#pragma once

#include "foundation/enums.h"
#include "capture/social/socialmetadatarules.h"
#include "capture/social/socialpostcapture.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QUrl>

class QQuickWebEngineView;

// One captured side of the browser: "left" or "right", with what its view showed.
struct BaselineSide
{
    QString side;
    QUrl url;
    QString title;
    QString userAgent;
    QPointer<QQuickWebEngineView> view;
};

// What was on screen when an evidence began: filled by the controller,
// completed by the baseline preparation, then shared read-only with the
// evidence recorder until the evidence is finalised.
class EvidenceBaseline
{
public:
    QString evidenceId;
    // Stands for the left URL when no side is recorded: the mobile device or
    // the mail user of an acquisition without pages.
    QString fallbackUrl;
    // The controller's preparation counter; with evidenceId it tells whether
    // the baseline is still the current one.
    quint64 generation = 0;
    QList<BaselineSide> sides;
    Enums::SideTypes currentSide = Enums::SideTypes::NoSide;
    Enums::EvidenceType evidenceType = Enums::EvidenceType::Screenshot;
    bool imageCaptured = false;
    // A batch or crawler acquisition: navigating a side does not end the preparation.
    bool batchMode = false;
    bool consentWaitEnded = false;
    SocialMetadataRules socialRules;
    QList<SocialPostCapture::Evaluation> socialRecords;

    QString titleFor(const QString &side) const;
    // The side's URL as text; fallbackUrl for "left" when no side is recorded.
    QString urlFor(const QString &side) const;
    QString userAgentFor(const QString &side) const;

private:
    const BaselineSide *sideNamed(const QString &side) const;
};
