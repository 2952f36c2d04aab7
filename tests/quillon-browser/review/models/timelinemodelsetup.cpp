// The set-up of the timeline model's QML cases: an acquisition the real parts wrote, with its
// recording, and the program's timeline model opened over it without cookie and certificate
// artifacts, published as `acquisitionTimelineModel` with the paths as `timelinePaths`.
#include "quicktestsetup.h"
#include "timelineacquisition.h"

#include "review/models/acquisitiontimelinemodel.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QVariantMap>

#include <memory>

namespace {

class TimelineModelSetUp : public QuickTestSetUp
{
public:
    void beforeEngine() override
    {
        m_acquisition = std::make_unique<TimelineAcquisition>(m_data.path(), QStringLiteral("C1"),
                                                              QStringLiteral("A1"));
        const bool written = m_acquisition->write();
        m_paths = {{QStringLiteral("written"), written},
                   {QStringLiteral("evidence"), m_acquisition->databasePath()},
                   {QStringLiteral("cookie"), m_acquisition->path(QStringLiteral("none.sqlite"))},
                   {QStringLiteral("certificate"), QString()}};
        m_model.open(m_acquisition->databasePath(), m_paths.value("cookie").toString(), {});
    }

    void engineAvailable(QQmlEngine *engine) override
    {
        QQmlContext *context = engine->rootContext();
        context->setContextProperty(QStringLiteral("acquisitionTimelineModel"), &m_model);
        context->setContextProperty(QStringLiteral("timelinePaths"), m_paths);
    }

private:
    QTemporaryDir m_data;
    std::unique_ptr<TimelineAcquisition> m_acquisition;
    AcquisitionTimelineModel m_model;
    QVariantMap m_paths;
};

} // namespace

std::unique_ptr<QuickTestSetUp> makeQuickTestSetUp()
{
    return std::make_unique<TimelineModelSetUp>();
}
