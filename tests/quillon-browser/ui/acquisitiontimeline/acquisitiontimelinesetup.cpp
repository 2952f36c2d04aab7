// The set-up of the acquisition timeline's cases: an acquisition the real parts wrote, with
// its recording and a video evidence ffmpeg made five seconds into it, and cookie and TLS
// certificate artifacts the real recorders sealed. The program's timeline model opened over
// all three is published as `acquisitionTimelineModel`; a second one, left closed for the
// cases to open and close, as `spareTimelineModel`, with the three paths, the acquisition's
// start and the video evidence's file as `timelinePaths`. The review video player plays over
// FFmpeg's media back end as the program chooses it, with the controller's members it calls
// published as `quillon`.
#include "quicktestsetup.h"
#include "reviewmediaquillon.h"
#include "timelineacquisition.h"
#include "timelineartifacts.h"

#include "process/startup/mediabackend.h"
#include "review/models/acquisitiontimelinemodel.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QVariantMap>

#include <memory>

namespace {

class AcquisitionTimelineSetUp : public QuickTestSetUp
{
public:
    void beforeEngine() override
    {
        MediaBackend::choose();
        m_acquisition = std::make_unique<TimelineAcquisition>(m_data.path(), QStringLiteral("C1"),
                                                              QStringLiteral("A1"));
        m_acquisition->includeVideoEvidence();
        if (!m_acquisition->write()
            || !m_artifacts.record({{"https://a.localhost/", "alpha"},
                                    {"https://b.localhost/", "beta"}}))
            qFatal("The acquisition or its artifacts could not be written");
        m_paths = {{QStringLiteral("evidence"), m_acquisition->databasePath()},
                   {QStringLiteral("cookie"), m_artifacts.cookiePath()},
                   {QStringLiteral("certificate"), m_artifacts.certificatePath()},
                   {QStringLiteral("start"), TimelineAcquisition::T0},
                   {QStringLiteral("videoEvidence"), m_acquisition->videoEvidencePath()}};
        if (!m_model.open(m_acquisition->databasePath(), m_artifacts.cookiePath(),
                          m_artifacts.certificatePath()))
            qFatal("The timeline model could not be opened: %s", qPrintable(m_model.error()));
    }

    void engineAvailable(QQmlEngine *engine) override
    {
        QQmlContext *context = engine->rootContext();
        context->setContextProperty(QStringLiteral("acquisitionTimelineModel"), &m_model);
        context->setContextProperty(QStringLiteral("spareTimelineModel"), &m_spare);
        context->setContextProperty(QStringLiteral("timelinePaths"), m_paths);
        context->setContextProperty(QStringLiteral("quillon"), &m_quillon);
    }

    void afterTests() override
    {
        m_model.close();
        m_spare.close();
    }

private:
    QTemporaryDir m_data;
    std::unique_ptr<TimelineAcquisition> m_acquisition;
    TimelineArtifacts m_artifacts;
    AcquisitionTimelineModel m_model;
    AcquisitionTimelineModel m_spare;
    ReviewMediaQuillon m_quillon;
    QVariantMap m_paths;
};

} // namespace

std::unique_ptr<QuickTestSetUp> makeQuickTestSetUp()
{
    return std::make_unique<AcquisitionTimelineSetUp>();
}
