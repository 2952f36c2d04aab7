#pragma once

#include "norvalib_global.h"
#include "foundation/enums.h"

#include <QDateTime>
#include <QObject>
#include <QString>

class EvidenceFile;

// One entry of the chain of custody: what happened, when (UTC), on which page
// of which view, and the file it produced. A plain record: the members are read
// and written directly by the browser that creates events and by the acquisition
// database that stores them. Lives on the thread of its owner.
class NORVALIB_EXPORT Event : public QObject
{
    Q_OBJECT

public:
    explicit Event(QObject *parent = nullptr);
    Event(const Enums::EventType &eventType, const QString &description,
          const Enums::EvidenceType &evidenceType, QObject *parent = nullptr);
    Event(const Enums::EventType &eventType, const QString &description, EvidenceFile *file,
          const Enums::EvidenceType &evidenceType, QObject *parent = nullptr);
    // A non-empty url derives the domain, and the remote IP when the host is an
    // address; otherwise the remote IP stays null (not known). Nothing is looked up.
    Event(const Enums::EventType &eventType, const QString &description, const QString &url,
          const QString &url2, const QString &userAgent, const QString &userAgent2,
          const QString &pageTitle, const QString &pageTitle2,
          const Enums::EvidenceType &evidenceType, QObject *parent = nullptr);
    Event(const Enums::EventType &eventType, const QString &description, const QString &url,
          const QString &url2, const QString &userAgent, const QString &userAgent2,
          const QString &pageTitle, const QString &pageTitle2, EvidenceFile *file,
          const Enums::EvidenceType &evidenceType, QObject *parent = nullptr);
    // Only the evidence type; no time.
    Event(const Enums::EvidenceType &evidenceType, QObject *parent);

    Enums::EvidenceType evidenceType = Enums::EvidenceType::Unknown;
    // time as "yyyy-MM-dd HH:mm:ss.zzz UTC"
    QString timeStamp;
    QDateTime time;
    Enums::EventType eventType = Enums::EventType::System;
    QString description;
    QString remoteIP; // null when not known
    QString domain;
    // ID of the stored chain-of-custody row; 0 until stored.
    int chainOfCustodyId = 0;
    QString url;
    QString url2;
    QString userAgent;
    QString userAgent2;
    QString pageTitle;
    QString pageTitle2;
    // Not owned; null when the event produced no file.
    EvidenceFile *evidenceFile = nullptr;

private:
    void stampNow();
    void setPage(const QString &url, const QString &url2, const QString &userAgent,
                 const QString &userAgent2, const QString &pageTitle,
                 const QString &pageTitle2);
};
