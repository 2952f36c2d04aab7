// The set-up of the artifact preview's cases: an acquisition the real parts wrote whose
// evidence shows every face of the preview (images, texts and videos, sound and broken), and
// the program's timeline model opened over it, published as `acquisitionTimelineModel`, with
// the WHOIS text as recorded as `whoisText`. The review video player plays over FFmpeg's media
// back end as the program chooses it, with the controller's members it calls published as
// `quillon`.
#include "previewacquisition.h"
#include "quicktestsetup.h"
#include "reviewmediaquillon.h"

#include "process/startup/mediabackend.h"
#include "review/models/acquisitiontimelinemodel.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QTemporaryDir>

#include <memory>

namespace {

class TimelinePreviewSetUp : public QuickTestSetUp
{
public:
    void beforeEngine() override
    {
        MediaBackend::choose();
        m_acquisition = std::make_unique<PreviewAcquisition>(m_data.path(), QStringLiteral("C1"),
                                                             QStringLiteral("A1"));
        if (!m_acquisition->write())
            qFatal("The acquisition could not be written");
        if (!m_model.open(m_acquisition->databasePath(), {}, {}))
            qFatal("The timeline model could not be opened: %s", qPrintable(m_model.error()));
    }

    void engineAvailable(QQmlEngine *engine) override
    {
        QQmlContext *context = engine->rootContext();
        context->setContextProperty(QStringLiteral("acquisitionTimelineModel"), &m_model);
        context->setContextProperty(QStringLiteral("whoisText"),
                                    QString::fromUtf8(PreviewAcquisition::whoisText()));
        context->setContextProperty(QStringLiteral("quillon"), &m_quillon);
    }

    void afterTests() override { m_model.close(); }

private:
    QTemporaryDir m_data;
    std::unique_ptr<PreviewAcquisition> m_acquisition;
    AcquisitionTimelineModel m_model;
    ReviewMediaQuillon m_quillon;
};

} // namespace

std::unique_ptr<QuickTestSetUp> makeQuickTestSetUp()
{
    return std::make_unique<TimelinePreviewSetUp>();
}
