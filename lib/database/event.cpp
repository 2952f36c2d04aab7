/*
 * Fills an event record in layers. The constructors delegate to one another, from the bare object
 * through type, description and time to page data and file, so each adds only its own part. The
 * time is that of construction, not of storing, and the page step also derives the domain and, for
 * a numeric host, the remote IP.
 */
#include "database/event.h"

#include "foundation/timestamp.h"
#include "foundation/util.h"

#include <QHostAddress>

Event::Event(QObject *parent)
    : QObject(parent)
{
}

Event::Event(const Enums::EventType &eventType, const QString &description,
             const Enums::EvidenceType &evidenceType, QObject *parent)
    : Event(parent)
{
    // The parameters hide members of the same name, so this-> is required; without it each
    // parameter would be assigned to itself.
    this->evidenceType = evidenceType;
    this->eventType = eventType;
    this->description = description;
    stampNow();
}

Event::Event(const Enums::EventType &eventType, const QString &description, EvidenceFile *file,
             const Enums::EvidenceType &evidenceType, QObject *parent)
    : Event(eventType, description, evidenceType, parent)
{
    evidenceFile = file;
}

Event::Event(const Enums::EventType &eventType, const QString &description, const QString &url,
             const QString &url2, const QString &userAgent, const QString &userAgent2,
             const QString &pageTitle, const QString &pageTitle2,
             const Enums::EvidenceType &evidenceType, QObject *parent)
    : Event(eventType, description, evidenceType, parent)
{
    setPage(url, url2, userAgent, userAgent2, pageTitle, pageTitle2);
}

Event::Event(const Enums::EventType &eventType, const QString &description, const QString &url,
             const QString &url2, const QString &userAgent, const QString &userAgent2,
             const QString &pageTitle, const QString &pageTitle2, EvidenceFile *file,
             const Enums::EvidenceType &evidenceType, QObject *parent)
    : Event(eventType, description, url, url2, userAgent, userAgent2, pageTitle, pageTitle2,
            evidenceType, parent)
{
    evidenceFile = file;
}

Event::Event(const Enums::EvidenceType &evidenceType, QObject *parent)
    : Event(parent)
{
    // Delegates to the bare constructor and so skips stampNow(): time stays invalid and timeStamp
    // empty.
    this->evidenceType = evidenceType;
}

void Event::stampNow()
{
    // The clock is read once and the text is made from that value, so the two members cannot
    // differ.
    time = QDateTime::currentDateTimeUtc();
    timeStamp = TimeStamp::ForGUIUTC(time, true);
}

void Event::setPage(const QString &url, const QString &url2, const QString &userAgent,
                    const QString &userAgent2, const QString &pageTitle,
                    const QString &pageTitle2)
{
    this->url = url;
    this->url2 = url2;
    this->userAgent = userAgent;
    this->userAgent2 = userAgent2;
    this->pageTitle = pageTitle;
    this->pageTitle2 = pageTitle2;
    // An event without a page address keeps domain and remoteIP null, though the other page fields
    // are already stored.
    if (url.isEmpty())
        return;
    domain = Util::getDomain(url);
    // Only an address the page names itself; looking a name up is the
    // route's business, not a record's.
    const QHostAddress literal(domain);
    if (!literal.isNull())
        remoteIP = literal.toString();
}
