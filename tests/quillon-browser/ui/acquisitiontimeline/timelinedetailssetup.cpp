// The set-up of the detail text cases: a finished acquisition the real parts wrote, with its
// recording, cookie events the real recorder sealed (one of them an update, so that it keeps
// the value it replaced) and certificate observations of chains openssl made, and the
// program's timeline model opened over the three, published as `acquisitionTimelineModel`;
// the certificate host as `certificateHost`, whether everything was written as
// `timelineWritten`, and a translation that marks every translatable text.
#include "cookiepanelhost.h"
#include "markingtranslator.h"
#include "pseudotranslationsetup.h"
#include "timelineacquisition.h"
#include "tlspanelhost.h"

#include "enginebridge/cookiechangeobserver.h"
#include "review/models/acquisitiontimelinemodel.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QTemporaryDir>

namespace {

using Cause = CookieChangeObserver::CookieChangeCause;

class TimelineDetailsSetUp : public PseudoTranslationSetUp
{
public:
    TimelineDetailsSetUp()
        : PseudoTranslationSetUp(std::make_unique<MarkingTranslator>())
    {
    }

    void beforeEngine() override
    {
        m_acquisition = std::make_unique<TimelineAcquisition>(m_data.path(), QStringLiteral("C1"),
                                                              QStringLiteral("A1"));
        m_written = m_acquisition->write() && m_cookies.start() && m_certificates.start()
                    && recordEvents() && m_cookies.finalize() && m_certificates.finalize()
                    && m_model.open(m_acquisition->databasePath(), m_cookies.artifactPath(),
                                    m_certificates.artifactPath());
    }

    void engineAvailable(QQmlEngine *engine) override
    {
        PseudoTranslationSetUp::engineAvailable(engine);
        QQmlContext *context = engine->rootContext();
        context->setContextProperty(QStringLiteral("acquisitionTimelineModel"), &m_model);
        context->setContextProperty(QStringLiteral("certificateHost"), &m_certificates);
        context->setContextProperty(QStringLiteral("timelineWritten"), m_written);
    }

private:
    // "session" is added with "one" and then overwritten with "two"; the engine reports an
    // overwrite as a removal followed by the addition.
    bool recordEvents()
    {
        const QString profile = QStringLiteral("main");
        const QString domain = QStringLiteral("shop.test");
        m_cookies.reportCookieChange(profile, "session", "one", domain, Cause::INSERTED);
        m_cookies.reportCookieChange(profile, "session", "one", domain, Cause::OVERWRITE);
        m_cookies.reportCookieChange(profile, "session", "two", domain, Cause::INSERTED);
        return m_certificates.observe(profile, QStringLiteral("https://a.localhost/"),
                                      QStringLiteral("alpha"));
    }

    QTemporaryDir m_data;
    std::unique_ptr<TimelineAcquisition> m_acquisition;
    CookiePanelHost m_cookies;
    TlsPanelHost m_certificates;
    AcquisitionTimelineModel m_model;
    bool m_written = false;
};

} // namespace

std::unique_ptr<QuickTestSetUp> makeQuickTestSetUp()
{
    return std::make_unique<TimelineDetailsSetUp>();
}
