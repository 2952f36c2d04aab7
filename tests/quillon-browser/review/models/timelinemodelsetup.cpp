// The set-up of the timeline model's QML cases: an acquisition the real parts wrote, with its
// recording, and the program's timeline model opened over it without cookie and certificate
// artifacts, published as `acquisitionTimelineModel` with the paths as `timelinePaths`; beside
// it a copy of the database without the second page title, the first row's image and second
// URL NULL.
#include "quicktestsetup.h"
#include "reviewartifactcopy.h"
#include "timelineacquisition.h"

#include "review/models/acquisitiontimelinemodel.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QUrl>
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
        const QString reduced = m_acquisition->path(QStringLiteral("reduced.sqlite"));
        const bool written =
            m_acquisition->write()
            && ReviewArtifactCopy::make(m_acquisition->databasePath(), reduced,
                                        QStringLiteral("ALTER TABLE Evidence DROP COLUMN "
                                                       "Page_Title2; UPDATE Evidence SET "
                                                       "Image=NULL, URL2=NULL WHERE ID=1;"));
        m_paths = {{QStringLiteral("written"), written},
                   {QStringLiteral("evidence"), m_acquisition->databasePath()},
                   {QStringLiteral("reduced"), reduced},
                   {QStringLiteral("shotUrl"), QUrl::fromLocalFile(m_acquisition->shotPath())},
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
