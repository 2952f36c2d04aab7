#include "controller/quilloncontroller.h"

#include "settings/configuration.h"
#include "settings/configurationfile.h"

#include "foundation/proxy.h"
#include "session/sessioninfo.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonObject>
#include <QMetaObject>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QTimer>
#include <QUrl>

QuillonController::QuillonController(Telemetry *telemetry, QQmlApplicationEngine *engine,
                                     QSharedPointer<SessionInfo> session,
                                     Configuration *configuration, const QString &automate,
                                     QObject *parent)
    : QObject(parent), m_telemetry(telemetry), m_engine(engine), m_session(std::move(session)),
      m_configuration(configuration), m_automate(automate)
{
    QElapsedTimer started;
    started.start();
    m_configuration->loadProxy();
    QQmlContext *context = m_engine->rootContext();
    context->setContextProperty(QStringLiteral("configuration"), m_configuration);
    context->setContextProperty(QStringLiteral("proxy"), m_configuration->proxy());
    context->setContextProperty(QStringLiteral("controller"), this);
    holdSplash(started);
    m_engine->load(QUrl(QStringLiteral("qrc:/Welcome.qml")));
    m_wiresharkExist = m_configuration->checkWireshark();
}

QuillonController::~QuillonController() = default;

// The splash is the engine's first document; events go on meanwhile, so it
// keeps turning.
void QuillonController::holdSplash(const QElapsedTimer &started)
{
    // A precise timer: a coarse one may fire a little early.
    while (!started.hasExpired(SplashMinimumMs - 1)) {
        QEventLoop loop;
        QTimer::singleShot(int(SplashMinimumMs - started.elapsed()), Qt::PreciseTimer, &loop,
                           &QEventLoop::quit);
        loop.exec();
    }
    const QList<QObject *> roots = m_engine->rootObjects();
    if (!roots.isEmpty())
        QMetaObject::invokeMethod(roots.first(), "closeWindow");
}

void QuillonController::BrowserFinished()
{
    m_configuration->reloadAsk4Comment();
}

void QuillonController::saveProxy()
{
    const QJsonObject record = m_configuration->proxy() ? m_configuration->proxy()->Save()
                                                        : QJsonObject();
    ConfigurationFile::rewrite([&record](QJsonObject &root) {
        QJsonObject configuration = root.value(QLatin1String("configuration")).toObject();
        configuration.insert(QStringLiteral("proxy"), record);
        root.insert(QStringLiteral("configuration"), configuration);
    });
}
