// The start of a session: the context properties QML relies on, the objects
// of the session's kind, the opening chain-of-custody events and the
// container window; for a review the finished acquisition and its close channel.
#include "controller/quillon.h"
#include "controller/profiles/webprofiles.h"
#include "controller/review/acquisitionreview.h"
#include "controller/base/browserneighbours.h"
#include "controller/base/controllerlog.h"

#include "controller/reviewclosechannel.h"
#include "review/acquisitioninfo/acquisitioninformationmodel.h"
#include "review/acquisitioninfo/webarchivemodel.h"
#include "acquisitionkinds/devicemirror.h"
#include "acquisitionkinds/mailcontroller.h"
#include "capture/cookieconsent/cookieconsentcontroller.h"
#include "custody/eventlist/eventmodel.h"
#include "evidence/recorder/acquisitionevidence.h"
#include "traffic/interception/rrtablemodel.h"
#include "traffic/interception/tableviewmodel.h"
#include "traffic/interception/weburlrequestinterceptor.h"
#include "review/models/acquisitiontimelinemodel.h"
#include "review/reviewweb/reviewwebmode.h"
#include "capture/social/socialinfomodel.h"
#include "capture/social/socialmetadatareader.h"
#include "process/startup/browserstartup.h"
#include "process/startup/configuration.h"
#include "process/startup/startupwindow.h"
#include "traffic/timelines/cookietimeline.h"
#include "traffic/timelines/tlscertificatetimeline.h"

#include "database/acquisitiondatabase.h"
#include "database/event.h"
#include "database/tablechainofcustody.h"
#include "foundation/filesystemutil.h"
#include "foundation/proxy.h"
#include "rulepackage/zipextraction.h"
#include "session/acquisition.h"
#include "session/sessioninfo.h"
#include "session/storage.h"

#include <QAbstractListModel>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QTimer>
#include <QWindow>

#include <stdexcept>

namespace {

// The qrc scheme makes these documents local to QQmlApplicationEngine, so load() has succeeded or
// failed by the time it returns. loadContainer() and startWebAcquisition() count on that when they
// inspect the root objects straight afterwards.
const QUrl ReviewDocument(QStringLiteral("qrc:/EvidenceReview.qml"));
const QUrl WebDocument(QStringLiteral("qrc:/Container.qml"));
const QUrl MailDocument(QStringLiteral("qrc:/ContainerMail.qml"));
const QUrl MobileDocument(QStringLiteral("qrc:/ContainerMobile.qml"));
const QUrl ScreenDocument(QStringLiteral("qrc:/ContainerScreen.qml"));

// The live panel's model of a timeline; null when it is not collected.
QObject *panelModel(SealedTimeline *timeline)
{
    // Null is a normal result: startWebAcquisition() still publishes the property, so QML finds a
    // defined null and not an unknown name.
    return timeline ? timeline->model() : nullptr;
}

// Resolves against the executable's folder, not the working directory, so the result does not
// depend on where the program was started: with the executable in /opt/app, "qml" becomes
// /opt/app/qml. The application object must exist by then.
QString applicationFolder(const QString &name)
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(name);
}

// The wording ends up in the acquisition's opening events. Only 1 and 2 have their own text; 0 and
// any unlisted number read as Disabled.
QString consentActionText(int action)
{
    switch (action) {
    case 1:
        return Quillon::tr("Accept all");
    case 2:
        return Quillon::tr("Reject all");
    default:
        return Quillon::tr("Disabled");
    }
}

} // namespace

// The import path and ZKQ_VIEWER have to be in place before startBrowser(), because the session's
// QML document is loaded inside that call and resolves its imports and names during the load.
void Quillon::openQml(const bool &debug)
{
    m_windowState.setDebug(debug);
    m_qml.engine()->addImportPath(applicationFolder(QStringLiteral("qml")));
    m_qml.rootContext()->setContextProperty(QStringLiteral("ZKQ_VIEWER"), false);
    startBrowser();
}

// Publishes the three objects both kinds of session share, then branches once: startReview() for a
// finished acquisition, startAcquisition() for a new one. The properties come first because the
// branches load their documents before they return, and bindings are evaluated during the load.
void Quillon::startBrowser()
{
    m_models.createEventModel();
    m_qml.rootContext()->setContextProperty(QStringLiteral("quillon"), QVariant::fromValue(this));
    m_qml.rootContext()->setContextProperty(
        QStringLiteral("config"), QVariant::fromValue(m_services.configuration().data()));
    m_qml.rootContext()->setContextProperty(QStringLiteral("session"),
                                            QVariant::fromValue(m_services.session().data()));
    if (m_services.session()->isAcquisitionReview())
        startReview();
    else
        startAcquisition();
}

// Opens the stored acquisition, publishes what the review document binds to, restricts web access
// and only then loads the window. The close channel is connected last, so it exists only for a
// review whose window did load; loadContainer() throws otherwise.
void Quillon::startReview()
{
    const bool opened =
        m_review.review().open(m_services.database(), m_services.configuration()->isVideoEnabled);
    setRrModel(new TableViewModel(m_review.review().requestResponseTable(), this));
    if (!opened) {
        // QCoreApplication::exit() does nothing while no event loop is running. The zero timer
        // puts the call off until the loop turns, so a review that cannot be opened still ends the
        // process, with code 1.
        QTimer::singleShot(0, QCoreApplication::instance(), [] { QCoreApplication::exit(1); });
        return;
    }
    m_qml.rootContext()->setContextProperty(
        QStringLiteral("acquisitionTimelineModel"),
        QVariant::fromValue(m_review.review().timelineModel()));
    const Acquisition *acquisition = m_review.review().acquisition();
    m_qml.rootContext()->setContextProperty(
        QStringLiteral("timestamp"),
        tr("Start: %1 End: %2").arg(acquisition->startedAtString(), acquisition->endedAtString()));
    m_qml.rootContext()->setContextProperty(QStringLiteral("logHtml"),
                                            m_services.storage()->ActivityHtmlFile());
    m_qml.rootContext()->setContextProperty(QStringLiteral("allFiles"),
                                            QVariant::fromValue(m_review.review().allFiles()));
    // Must precede the policy below, which is built from report() as well as from the acquisition
    // and temporary folders.
    setReport(m_services.storage()->AcquisitionReport(QStringLiteral("pdf")));
    // Before the window: its web views and the engine's own network access
    // keep to the acquisition from their first request.
    ReviewWebMode::install(m_qml.engine(),
                           ReviewUrlPolicy(m_review.review().acquisitionPath(), report(),
                                           m_services.storage()->TempDirectory()));
    loadContainer(ReviewDocument);
    connectReviewCloseChannel(true, this, [this] { endSession(0); });
}

void Quillon::connectReviewCloseChannel(bool enabled, QObject *owner,
                                        std::function<void()> onClose)
{
    ReviewCloseChannel::connect(enabled, owner, std::move(onClose));
}

// Sets up a recording session: shared services, opening events, then the one container that fits
// the configuration. The kinds are tested in a fixed order, mobile, screen, web, with mail as the
// remainder, so a configuration with both isMobile and isScreenCapture set starts as mobile. If a
// container fails to load, the exception leaves this method before the real event model is
// published.
void Quillon::startAcquisition()
{
    m_guard.enable(tr("An acquisition is in progress. Finish it in Sablonet before shutting "
                      "down, restarting or signing out."));
    // The rules read in the next call come from acquisitionEvidence(), so the recorder must be
    // adopted first. The mail controller is later given the same object.
    m_services.adoptAcquisitionEvidence(m_neighbours.evidenceRecorder(this));
    // Without an interceptor, a default-constructed reader takes its place, so the model gets its
    // rules in such sessions too.
    m_models.socialInfoModel()->setRules(
        m_services.acquisitionEvidence()->socialMetadataRules(),
        m_services.interceptor() ? m_services.interceptor()->createSocialMetadataReader()
                                 : SocialMetadataReader(),
        m_services.configuration()->isWeb());
    m_models.createAcquisitionInformationModel(m_services.session()->acquisitionId(),
                                               m_services.storage()->AcquisitionDirecotry(),
                                               m_services.storage()->EvidenceRootDirectory(),
                                               m_services.storage()->AcquisitionDbFile());
    // While the container loads, the name is defined but null, so bindings on eventModel do not
    // fail on an unknown name. The last statement of this method sets the real model, which makes
    // those bindings evaluate again. The explicit QObject * is needed because a bare nullptr would
    // give the variant a different type.
    m_qml.rootContext()->setContextProperty(QStringLiteral("eventModel"),
                                            QVariant::fromValue<QObject *>(nullptr));
    // Recorded before a container is chosen, so these entries come ahead of the consent and body
    // capture events that startWebAcquisition() adds.
    recordOpeningEvents();
    if (m_services.configuration()->isMobile) {
        m_windowControllers.setMobile(m_neighbours.mirrorDevice(
            m_qml.engine(), m_services.configuration()->mobileDevice,
            m_services.configuration()->isVideoEnabled ? m_services.storage()->VideoDevicePath()
                                                       : QString(),
            this));
        loadContainer(MobileDocument);
    } else if (m_services.configuration()->isScreenCapture) {
        loadContainer(ScreenDocument);
    } else if (m_services.configuration()->isWeb()) {
        startWebAcquisition();
    } else {
        // The CA file is set through the stored controller and ahead of the load, so the mail
        // document starts with that setting in place.
        m_windowControllers.setMail(m_neighbours.mailController(
            m_qml.engine(), m_services.configuration().data(), m_services.session().data(), this,
            m_services.storage().data(), m_services.acquisitionEvidence().data(), this));
        m_windowControllers.mail()->setCaFile(m_services.configuration()->mailCaFile);
        loadContainer(MailDocument);
    }
    m_qml.rootContext()->setContextProperty(QStringLiteral("eventModel"),
                                            QVariant::fromValue(m_models.eventModel()));
}

// The exit country is added only when there is a proxy that already holds an exit node; a session
// without a proxy gets just the greeting and the version.
void Quillon::recordOpeningEvents()
{
    recordEvent(Enums::EventType::System,
                tr("Welcome %1!").arg(m_services.session()->investigatorName()));
    recordEvent(Enums::EventType::System,
                tr("Sablonet Version: %1").arg(QString::fromLatin1(BrowserStartup::Version)));
    qDebug() << "exitNodeAcquired";
    if (m_services.proxy() && m_services.proxy()->hasAcquiredExitNode())
        recordExitCountry();
}

// The capture goes on without its body store; the record and the window say
// what it lacks and why.
void Quillon::recordBodyCaptureFailure()
{
    // An empty text is the case without a failure: it leaves neither a notice nor an event.
    const QString failure = m_services.database()->bodyCaptureFailure();
    if (failure.isEmpty())
        return;
    // The notice is stored first and the event reads its text back from the window state, so the
    // window and the record carry the same words.
    m_windowState.setBodyCaptureNotice(
        tr("Request and response bodies are not captured: %1").arg(failure));
    auto *event = new Event(Enums::EventType::Exception, m_windowState.bodyCaptureNotice(),
                            Enums::EvidenceType::Unknown);
    event->url = TableChainOfCustody::bodiesNotCapturedUrl();
    recordEvent(event);
}

QString Quillon::bodyCaptureNotice() const
{
    return m_windowState.bodyCaptureNotice();
}

// Prepares consent handling, the body notice and the timelines before any web content exists. The
// window is created ahead of its content: the document receives it as hostWindow and has to attach
// itself, which the last test confirms.
void Quillon::startWebAcquisition()
{
    m_models.createWebArchiveModel();
    const ConsentRulePackage::Locations locations{
        FileSystemUtil::AppDataDir + QStringLiteral("/cookie-consent"),
        FileSystemUtil::InstallDataDir + QStringLiteral("/cookie-consent"),
        sevenZipLibraryPath(QCoreApplication::applicationDirPath())};
    m_captureParts.createCookieConsent(m_services.configuration()->cookieConsentAction, locations,
                                       this);
    // Connected before the window and its content are loaded, so that even the first consent click
    // is recorded.
    connect(m_captureParts.cookieConsent(), &CookieConsentController::clicked, this,
            &Quillon::recordConsentClick);
    // Recorded for every setting, Disabled included, so the record states the choice instead of
    // leaving it to be inferred. With cookieConsentAction at 2 the entry opens with "Automatic
    // cookie consent: Reject all".
    recordEvent(Enums::EventType::System,
                tr("Automatic cookie consent: %1; search timeout: 5 seconds; scope: acquisition "
                   "domain")
                    .arg(consentActionText(m_services.configuration()->cookieConsentAction)));
    recordBodyCaptureFailure();
    // The timelines must be created before their models are published below; one that is not
    // collected leaves its property null.
    m_webProfiles->createTimelines();
    m_qml.rootContext()->setContextProperty(
        QStringLiteral("cookieTimeline"),
        QVariant::fromValue<QObject *>(panelModel(m_webProfiles->cookieTimeline())));
    m_qml.rootContext()->setContextProperty(
        QStringLiteral("tlsCertificateTimeline"),
        QVariant::fromValue<QObject *>(panelModel(m_webProfiles->tlsTimeline())));
    m_qml.rootContext()->setContextProperty(
        QStringLiteral("webArchiveModel"),
        QVariant::fromValue<QObject *>(m_models.webArchiveModel()));
    QWindow *window = StartupWindow::findOrCreateWebAcquisitionWindow(
        m_qml.engine(), m_services.configuration()->screenIndex, QString());
    if (!window)
        throw std::runtime_error("Cannot initialize the web acquisition window");
    // Initial properties are applied while the root object is being created, so hostWindow is
    // already set when the document's completion handlers run.
    m_qml.engine()->setInitialProperties({{QStringLiteral("hostWindow"),
                                           QVariant::fromValue(window)}});
    m_qml.engine()->load(WebDocument);
    // A document can load and still not attach itself, so the window's sessionContent is tested
    // too. If that property is missing or holds no object, the cast gives null and the start-up
    // ends here.
    if (m_qml.engine()->rootObjects().isEmpty()
        || !qvariant_cast<QObject *>(window->property("sessionContent")))
        throw std::runtime_error("Cannot attach web acquisition content to the browser window");
}

// The three texts go into one arg() call, which substitutes them in a single pass. With chained
// calls, a "%3" inside a rule name would be taken for a placeholder and garble the entry.
void Quillon::recordConsentClick(const QUrl &url, const QString &rule, const QString &action,
                                 const QString &selector, const QString &userAgent)
{
    recordEvent(new Event(Enums::EventType::Browser,
                          tr("Automatic cookie consent click; requested action: %1; rule: %2; "
                             "control: %3")
                              .arg(action, rule, selector),
                          url.toString(), QString(), userAgent, QString(), QString(), QString(),
                          nullptr, Enums::EvidenceType::Unknown, nullptr));
}

// A session without its window could neither be used nor stopped: a
// container that does not load ends the start-up.
void Quillon::loadContainer(const QUrl &document)
{
    // load() returns no result; success shows as an additional root object. The count is taken
    // first because the engine may already hold others: with one present, a good load goes from 1
    // to 2 and a failed one stays at 1.
    const qsizetype before = m_qml.engine()->rootObjects().size();
    m_qml.engine()->load(document);
    if (m_qml.engine()->rootObjects().size() == before)
        throw std::runtime_error(QStringLiteral("Cannot load the session window %1")
                                     .arg(document.toString())
                                     .toStdString());
    qCInfo(lcController).noquote() << "Session window loaded:" << document.toString();
}
