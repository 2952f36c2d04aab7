#pragma once

#include "foundation/filedigests.h"

#include <QObject>
#include <QString>

class Case;
class Configuration;
class SessionInfo;
class Storage;
class Telemetry;
struct ManagerServices;

// The closure of an open case: the state "Closed" stored, the case folder
// archived, sealed (report, summary, time-stamp) and packaged beside the
// folder. Every stop rolls the case's state back and leaves nothing of the
// seal. The storage's paths name the case being closed; the long steps run
// on the global pool while the events go on.
class CaseClosing : public QObject
{
    Q_OBJECT

public:
    enum class Outcome {
        Closed,
        NoRoom, // nothing was written: the volume lacks requiredMiB
        Failed, // the status text told why
    };
    struct Result
    {
        Outcome outcome = Outcome::Failed;
        // Closed, but the package's ZIP comment could not be added.
        QString warning;
        int requiredMiB = 0;
    };

    // The services' storage, session, configuration and telemetry; none owned.
    explicit CaseClosing(const ManagerServices &services, QObject *parent = nullptr);

    Result close(Case *item, const QString &password, bool addViewer);

signals:
    // A status text, from this thread or from the pool's: a receiver on this
    // thread gets the pool's ones queued.
    void status(const QString &text);

private:
    Outcome closeFromState(Case *item, const QString &password, bool addViewer, QString *warning);
    // Seal and package tasks; true when the package is published and validated.
    bool packageClosedCase(Case *item, const QString &innerArchive,
                           const FileDigests::Result &archiveDigests, const QString &password,
                           bool addViewer, const QString &workingFolder, QString *warning);

    Storage *m_storage;
    SessionInfo *m_session;
    const Configuration *m_configuration;
    Telemetry *m_telemetry;
};
