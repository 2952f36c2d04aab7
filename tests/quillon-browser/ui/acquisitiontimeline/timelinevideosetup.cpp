// The set-up of the details panel's and the clip dialog's cases: acquisitions the real parts
// wrote with a 10-second recording in the recorder's own format and page sources in it, each
// opened in the program's timeline model. In `recordedTimelineModel` the stored duration is a
// little shorter than the file, so the recording's start, end and middle all have a clip; in
// `overlongTimelineModel` it is 15 s, with a page source at 12 s, after the file's end; in
// `removedTimelineModel` the recording is deleted once the model has found it. Their
// recordings' paths as `recordingPaths`, the review video player's controller members as
// `quillon`, over FFmpeg's media back end as the program chooses it.
#include "quicktestsetup.h"
#include "recordingacquisition.h"
#include "reviewmediaquillon.h"

#include "process/startup/mediabackend.h"
#include "review/models/acquisitiontimelinemodel.h"

#include <QFile>
#include <QQmlContext>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QVariantMap>

#include <memory>
#include <vector>

namespace {

constexpr double FileSeconds = 10.0;

class TimelineVideoSetUp : public QuickTestSetUp
{
public:
    void beforeEngine() override
    {
        MediaBackend::choose();
        open(m_recorded, QStringLiteral("A1"), {5000}, 9800);
        open(m_overlong, QStringLiteral("A2"), {12000}, 15000);
        const QString removed = open(m_removed, QStringLiteral("A3"), {5000}, 9800);
        if (!QFile::remove(removed))
            qFatal("The recording %s could not be removed", qPrintable(removed));
    }

    void engineAvailable(QQmlEngine *engine) override
    {
        QQmlContext *context = engine->rootContext();
        context->setContextProperty(QStringLiteral("recordedTimelineModel"), &m_recorded);
        context->setContextProperty(QStringLiteral("overlongTimelineModel"), &m_overlong);
        context->setContextProperty(QStringLiteral("removedTimelineModel"), &m_removed);
        context->setContextProperty(QStringLiteral("recordingPaths"), m_paths);
        context->setContextProperty(QStringLiteral("quillon"), &m_quillon);
    }

    void afterTests() override
    {
        m_recorded.close();
        m_overlong.close();
        m_removed.close();
    }

private:
    // The acquisition's recording path, published under its id.
    QString open(AcquisitionTimelineModel &model, const QString &id,
                 const QList<qint64> &pageOffsetsMs, quint32 storedMs)
    {
        auto acquisition =
            std::make_unique<RecordingAcquisition>(m_data.path(), QStringLiteral("C1"), id);
        bool written = true;
        for (const qint64 offset : pageOffsetsMs)
            written = written && acquisition->addPageSourceAt(offset);
        if (!written || !acquisition->write(FileSeconds, storedMs))
            qFatal("The acquisition %s could not be written", qPrintable(id));
        if (!model.open(acquisition->databasePath(), {}, {}))
            qFatal("The timeline model could not be opened: %s", qPrintable(model.error()));
        const QString recording = acquisition->recordingPath();
        m_paths.insert(id, recording);
        m_acquisitions.push_back(std::move(acquisition));
        return recording;
    }

    QTemporaryDir m_data;
    std::vector<std::unique_ptr<RecordingAcquisition>> m_acquisitions;
    AcquisitionTimelineModel m_recorded;
    AcquisitionTimelineModel m_overlong;
    AcquisitionTimelineModel m_removed;
    ReviewMediaQuillon m_quillon;
    QVariantMap m_paths;
};

} // namespace

std::unique_ptr<QuickTestSetUp> makeQuickTestSetUp()
{
    return std::make_unique<TimelineVideoSetUp>();
}
