#pragma once

#include "traffic/timelines/tlscertificaterecord.h"
#include "traffic/timelines/tlscertificatetimelinerecorder.h"
#include "traffic/timelines/tlscertificatetimelinerow.h"
#include "traffic/timelines/timelineeventcounts.h"
#include "traffic/timelines/timelinerows.h"
#include "traffic/timelines/timelinethreadcall.h"
#include "traffic/timelines/timelinewriterthread.h"
#include "traffic/timelines/tlsevidencewriter.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QThread>
#include <QUrl>

// The last fingerprints recorded for one endpoint.
struct EndpointFingerprint
{
    QString leafSha256;
    QString chainSha256;
};

// The counts of TlsCertificateTimelineRecorder::Private::counts besides the total.
enum class TlsEventCount { FirstObserved, Reobserved, Changed };

// The event types counted besides the total, by TlsEventCount (tlscertificatetimelinemodel.cpp).
QHash<QString, int> tlsEventCountIndexes();

// All state lives on the recorder's thread; the writer on the writer thread is reached
// only through its event queue.
class TlsCertificateTimelineRecorder::Private
{
public:
    Private(TlsCertificateTimelineRecorder *recorder, const QString &path, int viewLimit);
    ~Private();

    // The six members every record starts with; takes the next sequence number.
    QJsonObject baseRecord(const QString &recordType, const QDateTime &time);
    void appendControlRecord(const QString &controlType);
    // Queues the record for the writer; false (record dropped) without a running writer.
    // compactJson, when given, receives the text handed over.
    bool enqueueRecord(const QJsonObject &record, QByteArray *compactJson = nullptr);
    // Appends SESSION_END and sets finalized; once.
    void endRecording();
    // The writer's answer, waited for; from here when no writer thread runs to give one.
    TlsEvidenceWriter::FinalizationAnswer waitForFinalization();
    TlsEvidenceWriter::FinalizationAnswer stoppedWriterAnswer() const;
    // Takes the first answer only, and stops the writer.
    void takeAnswer(const TlsEvidenceWriter::FinalizationAnswer &answer);
    void stopWriter();

    // The refusal of an observation before anything is counted, or "".
    QString refusal(const TlsCertificateObservation &observation) const;
    // Classifies against the endpoint memory and counts the class.
    TlsCertificateRecord::Classification classify(const TlsCertificateObservation &observation);
    void addHost(const QString &host);

    static QString normalizedHost(const QUrl &url);
    static int effectivePort(const QUrl &url);
    static QString endpointKey(const QString &profileId, const QString &host, int port);
    static QString normalizedProfileId(const QString &profileId);
    static const QSslCertificate *leafOf(const TlsCertificateObservation &observation);

    TlsCertificateTimelineRecorder *q;
    QString sqlitePath;
    QString runId;
    QString status;
    QString lastError;
    QString sqliteStatus;
    QString sqliteLastError;
    TimelineRows<TlsCertificateTimelineRow, TlsCertificateTimelineRecorder> rows;
    QHash<QString, EndpointFingerprint> endpointFingerprints;
    QSet<QString> hosts;
    QElapsedTimer monotonic;
    TimelineWriterThread<TlsEvidenceWriter> writer{QStringLiteral("TlsCertificateTimelineWriter")};
    quint64 sequence = 0;
    TimelineEventCounts counts;
    bool finalized = false; // recording ended, the sealing asked for
    bool answered = false;
    bool finalizeResult = false;
    bool sqliteFinalized = false;
};
