#pragma once

#include "review/models/timelineevent.h"

#include <QList>
#include <QSet>
#include <QString>

class QSqlDatabase;

// The readers that turn the rows of a timeline file, already opened read-only and checked,
// into events. Each runs one fixed statement, appends its rows' events in the statement's
// order and returns true; a row without identity or valid UTC time, or an identity met twice,
// fails the whole reader with one message in error, and the caller drops what it appended.
// path is the file's absolute path as the messages name it. Nothing is logged. The thread
// that owns the connection.

bool readEvidenceEvents(const QSqlDatabase &database, const QString &path,
                        QList<TimelineEvent> *events, QString *error);
// The starts and ends of the desktop recording: the chain-of-custody rows whose whole
// description is one of the marker texts; other rows are not examined.
bool readVideoLifecycleEvents(const QSqlDatabase &database, const QString &path,
                              QList<TimelineEvent> *events, QString *error);
bool readCookieEvents(const QSqlDatabase &database, const QString &path,
                      QList<TimelineEvent> *events, QString *error);
bool readCertificateEvents(const QSqlDatabase &database, const QString &path,
                           QList<TimelineEvent> *events, QString *error);
// The acquisition's creation and closure times, exchanged when reversed; 0 for what is
// absent or unreadable. Never fails.
void readAcquisitionBounds(const QSqlDatabase &database, qint64 *startUtcMs, qint64 *endUtcMs);

// A stored time text that states its offset ("Z" or numeric): its UTC milliseconds and
// text. A time without offset is local time and refused.
bool parseUtcTimestamp(const QString &text, qint64 *utcMs, QString *utcText);
// The icon of an evidence type ("screenshot", "page-source", ..., "evidence").
QString evidenceIconKey(const QString &type);
// One "?" per evidence type the timeline shows, joined by ",".
QString evidenceTypePlaceholders();
// The marker texts of every interface language, trimmed and case-folded.
QSet<QString> recordingStartedMarkers();
QSet<QString> recordingEndedMarkers();
