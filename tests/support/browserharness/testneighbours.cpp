/*
 * Decides, each time the session asks for a neighbour, whether it gets a recording double or the
 * object ProgramNeighbours would make. The choice is a set of flags in m_doubles, copied from a
 * process-wide default at construction and then changed by useDoubles() and useProgram(). Each
 * factory with a flag tests it and otherwise forwards its arguments unchanged to m_program. A
 * change of flags affects later calls and leaves objects already handed out as they are.
 */
#include "testneighbours.h"

#include "recordingcookietimeline.h"
#include "recordingdevicemirror.h"
#include "recordingevidence.h"
#include "recordingmailcontroller.h"
#include "recordingrecorderclient.h"
#include "recordingreviewmodel.h"
#include "recordingtimelinemodel.h"
#include "recordingtlstimeline.h"

#include "review/models/cookiereviewmodel.h"
#include "review/models/tlscertificatereviewmodel.h"

namespace {

// Returns a reference so that useDoublesByDefault() can change the set in place. As a
// function-local static it is built on first use, whatever the order in which the process
// initialises its globals.
TestNeighbours::Neighbours &defaultDoubles()
{
    // Starts as 0x1 | 0x2 | 0x4 = 0x7; adding Timelines (0x10) by default makes it 0x17 for the
    // objects constructed afterwards.
    static TestNeighbours::Neighbours doubles = TestNeighbours::Neighbour::Recorder
                                                | TestNeighbours::Neighbour::Mail
                                                | TestNeighbours::Neighbour::Mobile;
    return doubles;
}

} // namespace

// Takes a copy, so a later useDoublesByDefault() does not reach this object, and this object's own
// changes do not reach the next one.
TestNeighbours::TestNeighbours()
    : m_doubles(defaultDoubles())
{
}

void TestNeighbours::useDoublesByDefault(Neighbours neighbours)
{
    // Flags are added and not taken out again, so a default set by one test holds for the rest of
    // the process.
    defaultDoubles() |= neighbours;
}

void TestNeighbours::useDoubles(Neighbours neighbours)
{
    m_doubles |= neighbours;
}

void TestNeighbours::useProgram(Neighbours neighbours)
{
    // Clears the named flags and keeps the others: 0x7 without Mail (0x2) leaves 0x5, so the
    // recorder and mobile doubles stay. Clearing a flag that is not set changes nothing.
    m_doubles &= ~neighbours;
}

AcquisitionEvidence *TestNeighbours::evidenceRecorder(EvidenceController *controller) const
{
    if (m_doubles.testFlag(Neighbour::Evidence))
        return new RecordingEvidence(controller);
    return m_program.evidenceRecorder(controller);
}

RecorderClient *TestNeighbours::startRecorder(Storage *storage, Configuration *configuration,
                                              const QString &target, int x, int y, QScreen *screen,
                                              QWindow *window, QObject *parent) const
{
    // The double is given the target, the position and the parent; storage, configuration, screen
    // and window matter to the program's client alone.
    if (m_doubles.testFlag(Neighbour::Recorder))
        return new RecordingRecorderClient(target, x, y, parent);
    return m_program.startRecorder(storage, configuration, target, x, y, screen, window, parent);
}

MailController *TestNeighbours::mailController(
    QQmlApplicationEngine *engine, Configuration *configuration, SessionInfo *session,
    QObject *controller, Storage *storage, AcquisitionEvidence *evidence, QObject *parent) const
{
    if (m_doubles.testFlag(Neighbour::Mail))
        return new RecordingMailController(engine, configuration, session, controller, storage,
                                           evidence, parent);
    return m_program.mailController(engine, configuration, session, controller, storage, evidence,
                                    parent);
}

DeviceMirror *TestNeighbours::mirrorDevice(QQmlEngine *engine, const QString &deviceSerial,
                                           const QString &videoDevicePath, QObject *parent) const
{
    if (m_doubles.testFlag(Neighbour::Mobile))
        return new RecordingDeviceMirror(engine, deviceSerial, videoDevicePath, parent);
    return m_program.mirrorDevice(engine, deviceSerial, videoDevicePath, parent);
}

CookieTimeline *TestNeighbours::cookieTimeline(const QString &sqlitePath, QObject *parent,
                                               int rowCapacity) const
{
    // The Timelines flag switches this timeline and the TLS one together. The double takes no
    // rowCapacity, as it shows no rows.
    if (m_doubles.testFlag(Neighbour::Timelines))
        return new RecordingCookieTimeline(sqlitePath, parent);
    return m_program.cookieTimeline(sqlitePath, parent, rowCapacity);
}

TlsCertificateTimeline *TestNeighbours::tlsCertificateTimeline(const QString &sqlitePath,
                                                               QObject *parent,
                                                               int viewLimit) const
{
    if (m_doubles.testFlag(Neighbour::Timelines))
        return new RecordingTlsTimeline(sqlitePath, parent);
    return m_program.tlsCertificateTimeline(sqlitePath, parent, viewLimit);
}

AcquisitionTimelineModel *TestNeighbours::acquisitionTimelineModel(QObject *parent) const
{
    if (m_doubles.testFlag(Neighbour::ReviewModels))
        return new RecordingTimelineModel(parent);
    return m_program.acquisitionTimelineModel(parent);
}

CookieReviewModel *TestNeighbours::cookieReviewModel(const QString &path, QObject *parent) const
{
    // One flag covers the acquisition timeline, cookie and certificate models. The string passed
    // here is the name given to the double, while the template argument keeps it a
    // CookieReviewModel for the caller.
    if (m_doubles.testFlag(Neighbour::ReviewModels))
        return new RecordingReviewModel<CookieReviewModel>(QStringLiteral("CookieReviewModel"),
                                                           path, parent);
    return m_program.cookieReviewModel(path, parent);
}

TlsCertificateReviewModel *TestNeighbours::tlsCertificateReviewModel(const QString &path,
                                                                     QObject *parent) const
{
    if (m_doubles.testFlag(Neighbour::ReviewModels))
        return new RecordingReviewModel<TlsCertificateReviewModel>(
            QStringLiteral("TlsCertificateReviewModel"), path, parent);
    return m_program.tlsCertificateReviewModel(path, parent);
}

EvidenceReviewModel *TestNeighbours::evidenceReviewModel(QObject *parent) const
{
    return m_program.evidenceReviewModel(parent);
}

SummaryTextPreviewModel *TestNeighbours::summaryTextPreviewModel(QObject *parent) const
{
    return m_program.summaryTextPreviewModel(parent);
}
