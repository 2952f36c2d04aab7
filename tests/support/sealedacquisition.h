#pragma once

#include "acquisitionfixture.h"

#include "session/acquisition.h"

#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

class AcquisitionDatabase;

// A finished web acquisition as the browser leaves it, in an
// AcquisitionFixture of its own: its database with the start, a screenshot
// and its package for each evidence (the evidence archive holding the shot
// and its hash list), the browser's end rows, the network and page artifacts
// and a domain cache. Each evidence package's summary is stamped by the
// default authority; the second package holds only its required members, so
// its stamps stay beside it. package() and seal() then run the case
// manager's packaging steps on it, the receipt and stamps coming from the
// process's default services (TimestampServers).
class SealedAcquisition
{
public:
    static const QStringList EvidenceIds;

    SealedAcquisition();

    // Empty when the acquisition was written; else the step that failed.
    QString failure() const { return m_failure; }
    // SHA-256 of each evidence's "-archive.zip", by evidence id.
    QMap<QString, QString> packageDigests() const { return m_packageDigests; }

    // The packaging task (hash list, then the archive) on the global pool,
    // this thread turning events meanwhile; the timer ticks it handled go to
    // mainThreadTicks when given.
    bool package(Acquisition::ArchiveValidationToken *token,
                 const Acquisition::ArchiveProgress &progress, int *mainThreadTicks = nullptr);
    // Packaged, then finalised and stamped as the case manager loads it; a
    // packaging warning keeps every source in the folder, as a packaging that
    // met issues leaves it.
    bool seal(const QString &packagingWarning = QString());

    AcquisitionFixture fixture;

private:
    bool build();
    bool recordEvidence(AcquisitionDatabase &database, const QString &id);

    QObject m_records; // parent of the evidence files the events name
    QMap<QString, QString> m_packageDigests;
    QString m_failure;
};
