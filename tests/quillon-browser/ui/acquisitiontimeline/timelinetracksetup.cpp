// The set-up of the timeline's toolbar, track and cluster list cases, over the program's
// timeline model of acquisitions the real parts wrote:
// - `clusterTimelineModel`: the grouped evidences and recording of ClusterAcquisition, with
//   cookie and TLS certificate artifacts the real recorders sealed a little later; its times
//   as `clusterTimes`;
// - `shortTimelineModel`: an acquisition of two evidences 80 ms apart and nothing else, its
//   start as `shortStart`;
// - `damagedTimelineModel`: an evidence database that is no database, unavailable with its
//   error.
// The review video player plays over FFmpeg's media back end as the program chooses it, with
// the controller's members it calls published as `quillon`. A touchpad's pixel scroll, which
// Qt Quick Test cannot send, goes through `pixelWheel`.
#include "clusteracquisition.h"
#include "pixelwheel.h"
#include "quicktestsetup.h"
#include "reviewmediaquillon.h"
#include "testfiles.h"
#include "timelineartifacts.h"

#include "process/startup/mediabackend.h"
#include "review/models/acquisitiontimelinemodel.h"

#include <QDateTime>
#include <QDir>
#include <QQmlContext>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QVariantMap>

#include <memory>

namespace {

class TimelineTrackSetUp : public QuickTestSetUp
{
public:
    void beforeEngine() override
    {
        MediaBackend::choose();
        // A minute before now: the recorders' cookies and certificates come a little after.
        const qint64 base = QDateTime::currentMSecsSinceEpoch() / 1000 * 1000 - 60000;
        writeClustered(base);
        writeShort(base);
        const QString damaged = m_data.filePath(QStringLiteral("damaged.sqlite"));
        if (!putFile(damaged, QByteArray(4096, 'n')))
            qFatal("The damaged database could not be written");
        m_damaged.open(damaged, {}, {});
    }

    void engineAvailable(QQmlEngine *engine) override
    {
        QQmlContext *context = engine->rootContext();
        context->setContextProperty(QStringLiteral("clusterTimelineModel"), &m_clustered);
        context->setContextProperty(QStringLiteral("shortTimelineModel"), &m_short);
        context->setContextProperty(QStringLiteral("damagedTimelineModel"), &m_damaged);
        context->setContextProperty(QStringLiteral("clusterTimes"), m_times);
        context->setContextProperty(QStringLiteral("shortStart"), m_shortStart);
        context->setContextProperty(QStringLiteral("quillon"), &m_quillon);
        context->setContextProperty(QStringLiteral("pixelWheel"), &m_pixelWheel);
    }

    void afterTests() override
    {
        m_clustered.close();
        m_short.close();
        m_damaged.close();
    }

private:
    void writeClustered(qint64 base)
    {
        m_acquisition = std::make_unique<ClusterAcquisition>(m_data.filePath("clustered"), base);
        if (!m_acquisition->write()
            || !m_artifacts.record({{"https://a.localhost/", "alpha"},
                                    {"https://b.localhost/", "beta"}}))
            qFatal("The clustered acquisition or its artifacts could not be written");
        m_times = m_acquisition->times();
        if (!m_clustered.open(m_acquisition->databasePath(), m_artifacts.cookiePath(),
                              m_artifacts.certificatePath()))
            qFatal("The timeline model could not be opened: %s", qPrintable(m_clustered.error()));
    }

    void writeShort(qint64 base)
    {
        QDir().mkpath(m_data.filePath("short"));
        ReviewAcquisition acquisition(m_data.filePath("short"), QStringLiteral("C2"),
                                      QStringLiteral("A2"));
        m_shortStart = base;
        acquisition.addRecord({QStringLiteral("E1"), QStringLiteral("Screenshot"), {},
                               QStringLiteral("Evidences/E1/shot.png"),
                               QStringLiteral("https://short.test/"), base});
        acquisition.addRecord({QStringLiteral("E2"), QStringLiteral("PageSource"), {},
                               QStringLiteral("Evidences/E2/page.html"),
                               QStringLiteral("https://short.test/"), base + 80});
        const QString database = acquisition.path(QStringLiteral("A2-DB.sqlite"));
        if (!acquisition.writeDatabase(database, {}) || !m_short.open(database, {}, {}))
            qFatal("The short acquisition could not be written or opened");
    }

    QTemporaryDir m_data;
    std::unique_ptr<ClusterAcquisition> m_acquisition;
    TimelineArtifacts m_artifacts;
    AcquisitionTimelineModel m_clustered;
    AcquisitionTimelineModel m_short;
    AcquisitionTimelineModel m_damaged;
    ReviewMediaQuillon m_quillon;
    PixelWheel m_pixelWheel;
    QVariantMap m_times;
    qint64 m_shortStart = 0;
};

} // namespace

std::unique_ptr<QuickTestSetUp> makeQuickTestSetUp()
{
    return std::make_unique<TimelineTrackSetUp>();
}
