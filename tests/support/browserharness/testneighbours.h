#pragma once

#include "controller/base/browserneighbours.h"
#include "controller/programneighbours.h"

#include <QFlags>

// The neighbours a test gives the browser session. By default the program's
// own, except the screen recorder's client and the mail and mobile
// controllers: their recording doubles start no recorder program and reach no
// mail server or device. The evidence review and summary preview models are
// always the program's: they only read the acquisition folder. A test picks otherwise before the session is made;
// every double records in BrowserHarness.
class TestNeighbours final : public BrowserNeighbours
{
public:
    enum class Neighbour {
        Recorder = 0x1,
        Mail = 0x2,
        Mobile = 0x4,
        Evidence = 0x8,
        Timelines = 0x10,
        ReviewModels = 0x20,
    };
    Q_DECLARE_FLAGS(Neighbours, Neighbour)

    // Starts with the doubles by default.
    TestNeighbours();

    // Doubles for these too in every TestNeighbours made from now on in the
    // process: for a test whose every case needs them, before its first one.
    static void useDoublesByDefault(Neighbours neighbours);

    void useDoubles(Neighbours neighbours);
    void useProgram(Neighbours neighbours);

    AcquisitionEvidence *evidenceRecorder(EvidenceController *controller) const override;
    RecorderClient *startRecorder(Storage *storage, Configuration *configuration,
                                  const QString &target, int x, int y, QScreen *screen,
                                  QWindow *window, QObject *parent) const override;
    MailController *mailController(QQmlApplicationEngine *engine, Configuration *configuration,
                                   SessionInfo *session, QObject *controller, Storage *storage,
                                   AcquisitionEvidence *evidence, QObject *parent) const override;
    DeviceMirror *mirrorDevice(QQmlEngine *engine, const QString &deviceSerial,
                               const QString &videoDevicePath, QObject *parent) const override;
    CookieTimeline *cookieTimeline(const QString &sqlitePath, QObject *parent,
                                   int rowCapacity) const override;
    TlsCertificateTimeline *tlsCertificateTimeline(const QString &sqlitePath, QObject *parent,
                                                   int viewLimit) const override;
    AcquisitionTimelineModel *acquisitionTimelineModel(QObject *parent) const override;
    CookieReviewModel *cookieReviewModel(const QString &path, QObject *parent) const override;
    TlsCertificateReviewModel *tlsCertificateReviewModel(const QString &path,
                                                         QObject *parent) const override;
    EvidenceReviewModel *evidenceReviewModel(QObject *parent) const override;
    SummaryTextPreviewModel *summaryTextPreviewModel(QObject *parent) const override;

private:
    ProgramNeighbours m_program;
    Neighbours m_doubles;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TestNeighbours::Neighbours)
